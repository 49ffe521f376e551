// The phone's folders page, the level above the note list: a bar with the sensitive eye and "New
// folder", the title "Folders", Home and the folder tree (expandable levels, note counts), the
// recently opened notes, and a bar of destinations (Tasks, Calendar, Settings) at the bottom.
// Choosing Home or a folder selects it; choosing a recent note opens it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "db/tables/rivers.h"
#include "features/home_screen/logic/folder_arrival_motion.h"
#include "features/home_screen/widgets/recent_notes_drawer.h"
#include "features/home_screen/widgets/river_list_row.h"

namespace kestrova::home {

struct PhoneFolderDestination {
    std::string icon;
    std::string label;
    std::function<void()> tap;
};

struct PhoneFoldersActions {
    std::function<void(std::optional<std::int64_t> riverId)> openFolder;  // none: Home
    std::function<void(std::int64_t thoughtId)> openNote;
    std::function<void()> newFolder;  // a top-level folder
};

class PhoneFoldersPage : public Gtk::Box {
  public:
    static constexpr const char* kName = "phone-folders-page";
    PhoneFoldersPage(ProviderContainer& container, PhoneFoldersActions actions);
    ~PhoneFoldersPage() override;

    // The visible folders (none while they load) and the selection.
    void setFolders(const std::vector<db::River>* folders, std::optional<std::int64_t> selected);
    void setDestinations(std::vector<PhoneFolderDestination> destinations);
    // The page was closed: the next opening expands the way to the selection afresh.
    void forgetExpanded();

    // The row of a folder ("phone-folders-folder-<id>") or Home; null when not shown.
    Gtk::Button* rowFor(std::optional<std::int64_t> riverId);
    // The whole row of a folder or Home; null when not shown.
    RiverListRow* riverRowFor(std::optional<std::int64_t> riverId);
    // A folder's expand button ("phone-folders-expand-<id>"); null when it has no sub-folders.
    Gtk::Button* expandButtonFor(std::int64_t riverId);
    Gtk::Button* destination(const std::string& label);
    Gtk::Button& newFolderButton() { return newFolder_; }
    // The recent notes shown, newest first, or the quiet line in their place.
    std::vector<std::int64_t> recentIds() const { return recentIds_; }
    std::string recentLine() const { return quiet_.get_visible() ? quiet_.get_text() : ""; }

  private:
    void rebuildTree();
    void showRecent(const AsyncValue<std::vector<notes::RecentThought>>& value);
    void refreshSensitiveFolders();

    ProviderContainer& container_;
    PhoneFoldersActions actions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button newFolder_;
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box tree_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box recent_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label quiet_;
    Gtk::Box destinations_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::vector<std::unique_ptr<Gtk::Widget>> rows_;
    std::map<std::optional<std::int64_t>, Gtk::Button*> rowButtons_;
    std::map<std::optional<std::int64_t>, RiverListRow*> riverRows_;
    // The folders' arrival cues, kept across rebuilds of the tree.
    std::shared_ptr<FolderArrivalClock> arrivals_ = std::make_shared<FolderArrivalClock>();
    std::set<std::int64_t> sensitiveFolders_;  // their dot is due
    std::map<std::int64_t, Gtk::Button*> expandButtons_;
    std::vector<std::unique_ptr<Gtk::Widget>> recentRows_;
    std::vector<std::unique_ptr<Gtk::Button>> destinationButtons_;
    std::vector<std::int64_t> recentIds_;
    std::optional<std::vector<db::River>> folders_;
    std::optional<std::int64_t> selected_;
    std::map<std::int64_t, std::int64_t> counts_;
    // Unset until the folders first arrive; then only the expand buttons change it.
    std::optional<std::set<std::int64_t>> expanded_;
    ProviderSubscription recentSubscription_;
    ProviderSubscription countsSubscription_;
    ProviderSubscription arrivalSubscription_;
    ProviderSubscription scopeSubscription_;
    ProviderSubscription accessSubscription_;
};

}  // namespace kestrova::home
