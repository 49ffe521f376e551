// The "Note actions" popover of the editor's header: the backlinks row (its own popover lists the
// linking notes and opens one in place), the grid of actions on the note and the dates footer.
// The menu reads the note each time it opens; the actions run through the page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/timer_source.h"
#include "features/thought_editor/state/note_actions.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor::view {

struct NoteActionsMenuHost {
    notes::ThoughtsRepository* thoughts = nullptr;
    std::function<std::optional<db::Thought>()> note;
    std::function<std::set<std::int64_t>()> sensitiveFolders;
    std::function<bool()> includeSensitive;
    // The clock of the backlinks reload after a change of the note (the main loop's when unset).
    std::shared_ptr<TimerSource> timers;
    bool isSourcePane = false;
    bool showStarMap = false;
    // The "Star map" tile's painted icon (a managed widget of a size); a stock icon when unset.
    std::function<Gtk::Widget*(int size)> starMapIcon;
    // The actions this editor can run, and running one for the note as the menu read it.
    std::set<NoteAction> wired;
    // What the page adds to the facts the menu reads (its AI entries).
    std::function<void(NoteActionsFacts&)> adjustFacts;
    std::function<void(NoteAction, const db::Thought&)> run;
    // A backlink was chosen: the page opens that note in place.
    std::function<void(std::int64_t)> openNote;
    // The editor pane's size, for the panel's width.
    std::function<std::optional<std::pair<double, double>>()> paneSize;
};

class NoteActionsMenu {
  public:
    NoteActionsMenu(Gtk::Button& anchor, NoteActionsMenuHost host);
    ~NoteActionsMenu();
    NoteActionsMenu(const NoteActionsMenu&) = delete;
    NoteActionsMenu& operator=(const NoteActionsMenu&) = delete;

    // The header button's tap: shows the menu (hiding the backlinks) or hides it.
    void toggle();
    void openBacklinks();
    // The open note changed (its title may be what other notes link by): the backlinks are read
    // again 3 s after the last such change, while the menu or the list shows them.
    void scheduleBacklinksReload();
    static constexpr std::chrono::seconds kBacklinksReloadDelay{3};
    bool menuShown() const { return menu_.get_visible(); }
    bool backlinksShown() const { return backlinks_.get_visible(); }
    // The grid's buttons as last built, for tests.
    const std::vector<std::pair<NoteActionButton, Gtk::Button*>>& buttons() const {
        return buttons_;
    }
    const std::vector<db::Thought>& backlinkRows() const { return backlinkRows_; }
    bool backlinksLoading() const { return loading_; }
    const Gtk::Label& backlinksSummaryLabel() const { return summary_; }

  private:
    void rebuildMenu();
    void rebuildBacklinks();
    void loadBacklinks();
    Task<void> runBacklinkLoad(std::uint64_t generation, std::shared_ptr<bool> alive);

    Gtk::Button& anchor_;
    NoteActionsMenuHost host_;
    Gtk::Popover menu_;
    Gtk::Box menuColumn_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button backlinksRow_;
    Gtk::Label summary_;
    Gtk::Label badge_;
    Gtk::Spinner spinner_;
    Gtk::FlowBox grid_;
    Gtk::Box dates_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Popover backlinks_;
    Gtk::Box backlinksColumn_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label backlinksCount_;
    Gtk::Spinner backlinksSpinner_;
    Gtk::ListBox backlinkList_;
    std::vector<std::pair<NoteActionButton, Gtk::Button*>> buttons_;
    std::vector<db::Thought> backlinkRows_;
    bool loading_ = false;
    std::uint64_t loadGeneration_ = 0;
    TimerSlot reload_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
