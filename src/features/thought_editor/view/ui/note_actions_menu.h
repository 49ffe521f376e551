// The "Note actions" popover of the editor's header: the backlinks row (its own popover lists the
// linking notes and opens one in place), the grid of round labelled actions on the note and the
// dates footer, in the app's menu panel.
// The menu reads the note each time it opens; the actions run through the page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/timer_source.h"
#include "design/widgets/chrome_widgets.h"
#include "design/widgets/contextual_action_widgets.h"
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
    // Paints the "Star map" tile's glyph; a stock icon when unset.
    design::AppContextualActionButton::GlyphPainter starMapGlyph;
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
    // The anchor looks selected while either popover shows.
    NoteActionsMenu(design::AppTransparentIconButton& anchor, NoteActionsMenuHost host);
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
    const std::vector<std::pair<NoteActionButton, design::AppContextualActionButton*>>& buttons()
        const {
        return buttons_;
    }
    const std::vector<db::Thought>& backlinkRows() const { return backlinkRows_; }
    bool backlinksLoading() const { return loading_; }
    const Gtk::Label& backlinksSummaryLabel() const { return summary_; }

  private:
    void rebuildMenu();
    design::AppContextualActionButton& tileFor(const NoteActionButton& button,
                                               const NoteActionsFacts& facts);
    void showAnchorState();
    void rebuildBacklinks();
    void loadBacklinks();
    Task<void> runBacklinkLoad(std::uint64_t generation, std::shared_ptr<bool> alive);

    design::AppTransparentIconButton& anchor_;
    NoteActionsMenuHost host_;
    Gtk::Popover menu_;
    Gtk::Button backlinksRow_;
    Gtk::Label summary_;
    Gtk::Label badge_;
    Gtk::Spinner spinner_;
    design::AppContextualActionGrid grid_;
    // The tiles live across openings, so a toggle that turned on since the last one (a pin) fills
    // its ring as the menu shows; the grid only places them (they go before it).
    std::map<NoteAction, std::unique_ptr<design::AppContextualActionButton>> tiles_;
    Gtk::Box dates_{Gtk::ORIENTATION_VERTICAL, 6};
    std::unique_ptr<design::AppContextualMenuPanel> panel_;
    Gtk::Popover backlinks_;
    Gtk::Box backlinksColumn_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label backlinksCount_;
    Gtk::Spinner backlinksSpinner_;
    Gtk::ListBox backlinkList_;
    std::vector<std::pair<NoteActionButton, design::AppContextualActionButton*>> buttons_;
    std::vector<db::Thought> backlinkRows_;
    bool loading_ = false;
    std::uint64_t loadGeneration_ = 0;
    TimerSlot reload_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
