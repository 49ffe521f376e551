// The desktop folder sidebar: the app name with the compose button, the search launcher, Recent
// notes, Star map, Tasks, Calendar and AI chat (each while present), the "Folders" header with
// its new-folder button, the tree of Home and the folders (each folder a drop target for dragged
// notes; its settings button on hover or a right click opens the folder's details) and Settings
// at the bottom.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/timer_source.h"
#include "db/gen/rivers.h"
#include "design/color.h"
#include "features/home_screen/logic/folder_arrival_motion.h"

namespace kestrova::home {

struct FolderSidebarActions {
    std::function<void()> newNote;
    std::function<void()> search;
    std::function<void()> newFolder;
    std::function<void()> recentNotes;
    // The docked chat column; unset: no "AI chat" entry.
    std::function<void()> aiChat;
    // The "Star map" entry: its painted icon of a size, and a tap with the icon's box; unset:
    // no entry.
    std::function<std::unique_ptr<Gtk::Widget>(double size)> starMapIcon;
    std::function<void(Gtk::Widget& icon)> starMap;
    // The "Tasks" and "Calendar" entries, shown while their views are switched on.
    std::function<void()> tasks;
    std::function<void()> calendar;
    std::function<void()> settings;
    // none: the "Home" entry, which leads to the saved desktop home folder (none: Home itself).
    std::function<void(std::optional<std::int64_t> riverId)> select;
    std::function<void(std::int64_t riverId)> toggle;
    std::function<void(std::int64_t riverId, Gtk::Widget& anchor)> folderMenu;
    std::function<void(std::vector<std::int64_t> thoughtIds, std::optional<std::int64_t> riverId)>
        notesDropped;
    // A folder row dropped on another row (none: Home, the top level).
    std::function<void(std::int64_t folderId, std::optional<std::int64_t> target)> folderDropped;
    // The folder of a carried note (none: Home); nothing for a note it does not know.
    std::function<std::optional<std::optional<std::int64_t>>(std::int64_t thoughtId)> noteFolder;
};

class FolderSidebar : public Gtk::Box {
  public:
    static constexpr const char* kName = "desktop-sidebar";
    static constexpr int kWidth = 240;

    FolderSidebar(FolderSidebarActions actions, std::string newNoteTooltip,
                  std::string searchShortcut);
    ~FolderSidebar() override;

    void setFolders(const std::vector<db::River>& folders, const std::set<std::int64_t>& expanded,
                    std::optional<std::int64_t> selected);

    // The "Home" entry's selected look: on while the shown folder is the saved desktop home
    // folder (no folder and none saved count as equal). The list box selects one row, the shown
    // folder's, so Home's look is its own and may stand beside that selection.
    void setHomeSelected(bool selected);
    // The clock of the hover that opens a folder under a carried note (tests hold it).
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    bool homeSelected() const { return homeSelected_; }

    // The row of a folder ("desktop-sidebar-folder-<id>"), or Home's ("desktop-sidebar-home"); null
    // when absent.
    Gtk::Widget* rowFor(std::optional<std::int64_t> riverId);
    // Plays the arrival cue on a folder's icon (notes were just moved into it).
    // `serial`: the announcement's number (each one settles the folder's title once more).
    void playArrival(std::int64_t riverId, std::int64_t serial = 0);
    bool titleSettling(std::int64_t riverId);
    bool arrivalPlaying(std::int64_t riverId);
    // The "AI chat" entry: shown or not, and whether the chat column is open ("Hide AI chat").
    void setAiChat(bool shown, bool open);
    Gtk::Button& aiChatEntry() { return aiChat_; }
    // The "Star map" entry, shown while the star map view is switched on.
    void setStarMap(bool shown);
    Gtk::Button& starMapEntry() { return starMap_; }
    // The "Tasks" and "Calendar" entries, shown while their views are on.
    void setViews(bool tasks, bool calendar);

    // Rows still to be made after the first frame (a long tree builds in steps).
    std::size_t pendingRows() const { return pending_.size() - pendingAt_; }

  private:
    class Row;
    class ButtonSpace;
    void resizeSpaces();
    // A collapsed folder that something dragged rests on opens after a while; leaving it or
    // dropping on it cancels that. One folder at a time.
    void scheduleHoverExpand(std::int64_t riverId);
    void cancelHoverExpand(std::int64_t riverId);
    // Whether the row of `riverId` (none: Home) takes what is carried: notes when one of them
    // would move there, a folder that may go inside it (Home: one nested or kept out of Home).
    bool takes(std::optional<std::int64_t> riverId, const std::vector<std::int64_t>& noteIds,
               std::int64_t folderId) const;
    // What one row shows; the rows past the first screenful are made from these when idle.
    struct RowSpec {
        std::optional<std::int64_t> riverId;
        std::string name;
        design::Argb color = 0;
        int depth = 0;
        bool hasChildren = false;
        bool expanded = false;
    };
    void addRow(std::unique_ptr<Row> row);
    void clearRows();
    void makeRows(std::size_t count);
    void applyHomeLook();
    // How many rows the tree shows now, at most a batch: none while the sidebar is hidden.
    std::size_t rowsShown();

    FolderSidebarActions actions_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label appName_;
    Gtk::Button compose_;
    Gtk::Button search_;
    Gtk::Button recent_;
    Gtk::Button aiChat_;
    Gtk::Label aiChatLabel_{"AI chat"};
    Gtk::Button starMap_;
    Gtk::Button tasks_;
    Gtk::Button calendar_;
    Gtk::Box foldersHeader_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label foldersLabel_;
    Gtk::Button newFolder_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    Gtk::Button settings_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::shared_ptr<FolderArrivalClock> arrivals_ = std::make_shared<FolderArrivalClock>();
    // What the rows were last built from.
    std::optional<std::vector<db::River>> shownFolders_;
    std::set<std::int64_t> shownExpanded_;
    std::optional<std::int64_t> shownSelected_;
    bool homeSelected_ = true;
    // The folder rows' unmade buttons' spaces, at the size of the first folder row's button.
    // The first folder row's settings button, whose size the other rows' empty spaces take.
    Gtk::Widget* measureButton_ = nullptr;
    bool measureMade_ = false;
    std::vector<RowSpec> pending_;
    std::size_t pendingAt_ = 0;
    sigc::connection pendingIdle_;
    std::shared_ptr<TimerSource> timers_ = mainLoopTimerSource();
    TimerSlot hoverExpand_;
    std::optional<std::int64_t> hoverExpandId_;
};

}  // namespace kestrova::home
