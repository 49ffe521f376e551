// The home screen's editor area: up to six panes side by side, each with a row of tabs over the
// editor of its active tab, or the start pane while nothing is open. All changes go through the
// workspace holder, which keeps the arrangement across starts; this view only mirrors it.
#pragma once

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "design/widgets/layer_overlay.h"
#include "features/home_screen/logic/editor_tab_strip_rules.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/home_screen/widgets/editor_drop_highlight.h"
#include "features/home_screen/widgets/editor_pane.h"
#include "notes/providers/thought_labels.h"

namespace kestrova::home {

inline constexpr int kMaxEditorPanes = 6;
inline constexpr int kMinEditorPaneWidth = 320;
inline constexpr const char* kEditorTabTarget = "application/x-kestrova-editor-tab";

struct EditorWorkspaceViewPorts {
    EditorFactory factory;
    std::function<void()> newNote;
    std::function<std::string(std::int64_t thoughtId)> titleOf;
    // A note's label for tabs and the recently closed list; none when the note is not known.
    std::function<std::optional<std::string>(std::int64_t thoughtId)> labelOf;
    // The start pane's "Search notes".
    std::function<void()> searchNotes;

    // After the panes follow a change of the workspace (the context card follows the open note).
    std::function<void()> changed;
};

class EditorWorkspaceView : public Gtk::Box {
  public:
    EditorWorkspaceView(ProviderContainer& container, EditorWorkspaceViewPorts ports,
                        std::shared_ptr<EditorWorkspaceNotifier> workspace);
    ~EditorWorkspaceView() override;

    EditorWorkspaceNotifier& workspace() { return *workspace_; }
    // The editor of the focused pane, or the start pane while nothing is open.
    EditorPaneView& focusedEditor();
    int paneCount() const { return static_cast<int>(panes_.size()); }
    // How many panes fit the area, 1 to 6.
    int paneLimit() const;

    // A list click: selects the note's tab, or shows it in the focused pane's active tab.
    // `title`: a blank note made for typing, whose title takes the keyboard.
    void showThought(std::int64_t thoughtId, bool focus, bool title = false);
    // A note dropped on a pane: beside it when there is room, else a tab of that pane.
    void dropNote(std::int64_t thoughtId, std::optional<std::int64_t> paneId);
    // A tab dropped on a pane at a fraction of its width: the outer 30 % split a new pane off.
    void dropTab(std::int64_t fromPaneId, std::int64_t tabId, std::int64_t targetPaneId,
                 double xFraction);
    // A tab or note dropped on a pane's tab strip at `x` in its row of tabs.
    void dropTabOnStrip(std::int64_t paneId, std::int64_t fromPaneId, std::int64_t tabId, double x);
    void dropNoteOnStrip(std::int64_t paneId, std::int64_t thoughtId, double x);
    // Where a tab dragged over a pane at a fraction of its width would land (the highlight).
    std::optional<EditorPaneDropZone> tabZone(std::int64_t paneId, std::int64_t fromPaneId,
                                              std::int64_t tabId, double xFraction) const;
    // The strip of a pane, for tests and the window's key handling.
    class EditorTabStrip* stripOf(std::int64_t paneId);
    std::optional<EditorPaneDropZone> highlightOf(std::int64_t paneId) const;
    // The whole area's highlight while a note hovers the start pane.
    const EditorDropHighlight& startHighlight() const { return startHighlight_; }
    // While a note is dragged from the list, every strip shows its drop outline faintly.
    void setNoteDragInProgress(bool dragging);
    // Mirrors the holder's workspace.
    void sync();

  private:
    struct PaneView;
    EditorPaneView& startPane();
    void lightStartAreaWhileOver(Gtk::Widget& target);
    PaneView& paneViewFor(std::int64_t paneId);
    void setHighlight(PaneView& view, std::optional<EditorPaneDropZone> zone);
    // The highlights take drags only while a note or a tab is being dragged in the app.
    void highlightsTakeDrags();
    void listenToLabels();
    // The tab strips again (new labels or sensitive folders); the editors stay as they are.
    void refreshTabFaces();

    ProviderContainer& container_;
    EditorWorkspaceViewPorts ports_;
    // The app-wide holder; this view only mirrors it while it exists.
    std::shared_ptr<EditorWorkspaceNotifier> workspace_;
    std::vector<std::unique_ptr<PaneView>> panes_;
    // Made when the area first shows it: its page of start actions is costly and comes after
    // the first frame.
    std::unique_ptr<EditorPaneView> start_;
    // The start pane with the drop highlight over it.
    design::LayerOverlay startArea_;
    EditorDropHighlight startHighlight_;
    std::shared_ptr<struct TabDragRecord> tabDrag_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    bool focusNext_ = false;
    bool titleNext_ = false;
    bool noteDragging_ = false;
    sigc::connection pendingSync_;
    std::uint64_t workspaceListener_ = 0;
    sigc::connection pendingFaces_;
    sigc::connection pendingFold_;
    // The open notes' labels (glyph, title, sensitive flag) and the sensitive folders.
    notes::ThoughtLabelMap labels_;
    std::set<std::int64_t> sensitiveFolders_;
    std::optional<std::string> festiveEvent_;
    ProviderSubscription labelsListener_;
    ProviderSubscription foldersListener_;
    ProviderSubscription festiveListener_;
};

}  // namespace kestrova::home
