#include "features/home_screen/widgets/editor_workspace_view.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <charconv>

#include "design/widgets/drawing_layer.h"
#include "features/festive/festive_providers.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/editor_drop_highlight.h"
#include "features/home_screen/widgets/editor_tab_strip.h"
#include "features/home_screen/widgets/note_drag.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::home {

struct EditorWorkspaceView::PaneView {
    std::int64_t paneId = 0;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<EditorTabStrip> strip;
    // The editor with the drop highlight over it.
    design::LayerOverlay editorArea;
    EditorDropHighlight highlight;
    std::unique_ptr<EditorPaneView> editor;

    // Children leave their parents before anything is destroyed, innermost first.
    ~PaneView() {
        if (editor)
            editorArea.remove();
        column.remove(editorArea);
        if (strip)
            column.remove(*strip);
    }
};

namespace {

std::optional<std::pair<std::int64_t, std::int64_t>> parseTabPayload(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::int64_t pane = 0, tab = 0;
    if (std::from_chars(text.data(), text.data() + comma, pane).ec != std::errc() ||
        std::from_chars(text.data() + comma + 1, text.data() + text.size(), tab).ec !=
            std::errc()) {
        return std::nullopt;
    }
    return std::make_pair(pane, tab);
}

std::vector<Gtk::TargetEntry> paneTargets() {
    auto targets = noteDragTargets();
    targets.emplace_back(kEditorTabTarget, Gtk::TARGET_SAME_APP);
    return targets;
}

constexpr const char* kEditorAreaCss = R"(
.editor-tab { border-radius: 8px 8px 0 0; }
.editor-tab:hover { background-color: alpha(currentColor, 0.05); }
.editor-tab .tab-title { font-size: 13px; font-weight: 500; opacity: 0.7; }
.editor-tab:hover .tab-title { opacity: 0.85; }
.editor-tab .tab-title-emphasised { font-size: 13px; font-weight: 600; }
#editor-tab-select { padding: 0; border-width: 0; }
#editor-tab-close { border-radius: 50%; padding: 0; min-width: 20px; min-height: 20px;
  transition: background-color 100ms ease-out; }
#editor-tab-close:hover { background-color: alpha(currentColor, 0.1); }
.editor-tab.active-tab { box-shadow: inset 0 -2px alpha(currentColor, 0.3); }
.editor-tab.active-tab-focused { box-shadow: inset 0 -2px @theme_selected_bg_color; }
#editor-tab-options.menu-open { background-color: alpha(@theme_selected_bg_color, 0.14); }
.start-action, .start-action-primary { border-radius: 12px; padding: 6px 12px; }
.start-action-primary { background-image: none;
  background-color: alpha(@theme_selected_bg_color, 0.12);
  border: 1px solid alpha(@theme_selected_bg_color, 0.5); }
.start-action-primary image { color: @theme_selected_bg_color; }
.keycap { border-radius: 6px; padding: 2px 6px; font-weight: 600; font-size: inherit;
  min-height: 0; margin-top: 0; box-shadow: none; color: inherit;
  background-color: alpha(currentColor, 0.06); border: 1px solid alpha(currentColor, 0.15); }
)";

}  // namespace

EditorWorkspaceView::EditorWorkspaceView(ProviderContainer& container,
                                         EditorWorkspaceViewPorts ports,
                                         std::shared_ptr<EditorWorkspaceNotifier> workspace)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 1),
      container_(container),
      ports_(std::move(ports)),
      workspace_(std::move(workspace)),
      tabDrag_(std::make_shared<TabDragRecord>()) {
    set_name("editor-workspace");
    tabDrag_->changed = [this] { highlightsTakeDrags(); };
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kEditorAreaCss);
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    set_hexpand(true);
    set_vexpand(true);
    set_homogeneous(true);
    // A note dragged over the start pane lands in a new first pane: the whole area lights up.
    design::addDrawingLayer(startArea_, startHighlight_);
    startArea_.set_hexpand(true);
    startArea_.set_vexpand(true);
    startHighlight_.show();
    // The pointer finds the highlight's window over the start pane: the area takes the note.
    startArea_.drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    lightStartAreaWhileOver(startArea_);
    startArea_.signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&,
                                                          int, int, const Gtk::SelectionData& data,
                                                          guint, guint) {
        startHighlight_.setZone(std::nullopt);
        const auto ids = noteDragIds(data);
        if (!ids.empty()) {
            Glib::signal_idle().connect_once(
                [this, id = ids.front()] { dropNote(id, std::nullopt); });
        }
    });
    // Deferred: a change may come from a tab button that the rebuild destroys.
    workspaceListener_ = workspace_->setListener([this](const EditorWorkspace&) {
        if (!pendingSync_.connected()) {
            pendingSync_ = Glib::signal_idle().connect([this] {
                sync();
                return false;
            });
        }
    });
    listenToLabels();
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        workspace_->setPaneLimit(paneLimit());
        if (static_cast<int>(workspace_->state().panes().size()) > paneLimit() &&
            !pendingFold_.connected()) {
            // Panes restored or left from a wider window would be squeezed and clipped: after
            // this frame they fold into the last one that fits. The limit is read again then, so
            // a passing allocation of a window still growing to its size folds nothing.
            pendingFold_ = Glib::signal_idle().connect([this] {
                if (get_mapped()) {
                    const int limit = paneLimit();
                    workspace_->apply(
                        [limit](const EditorWorkspace& w) { return w.collapsePane(limit); });
                }
                return false;
            });
        }
    });
    // The first mirror waits for the main loop too: the owner may still be under construction
    // (the tab titles come from it).
    pendingSync_ = Glib::signal_idle().connect([this] {
        sync();
        return false;
    });
}

void EditorWorkspaceView::listenToLabels() {
    // Labels and folders change the tab faces only; a failed read leaves the titles alone.
    const auto refresh = [this] {
        if (!pendingFaces_.connected()) {
            pendingFaces_ = Glib::signal_idle().connect([this] {
                refreshTabFaces();
                return false;
            });
        }
    };
    try {
        labelsListener_ = container_.listen(
            notes::editorTabLabelsProvider,
            [this, refresh](const AsyncValue<notes::ThoughtLabelMap>& value) {
                if (const auto* labels = value.valueOrNull(); labels && *labels != labels_) {
                    labels_ = *labels;
                    refresh();
                }
            },
            true, [](std::exception_ptr) {});
        foldersListener_ = container_.listen(
            notes::sensitiveRiverIdsProvider,
            [this, refresh](const AsyncValue<std::set<std::int64_t>>& value) {
                if (const auto* ids = value.valueOrNull(); ids && *ids != sensitiveFolders_) {
                    sensitiveFolders_ = *ids;
                    refresh();
                }
            },
            true, [](std::exception_ptr) {});
        festiveListener_ = container_.listen(
            festive::festiveProvider,
            [this, refresh](const festive::Festive& season) {
                if (season.eventId != festiveEvent_) {
                    festiveEvent_ = season.eventId;
                    refresh();
                }
            },
            true);
    } catch (const std::exception& error) {
        g_warning("tab labels unavailable: %s", error.what());
    }
}

void EditorWorkspaceView::refreshTabFaces() {
    const EditorWorkspace& w = workspace_->state();
    const auto* focused = w.focusedPane();
    for (auto& view : panes_) {
        if (const auto* pane = w.find(view->paneId)) {
            view->strip->showPane(*pane, focused && focused->id == pane->id, w.panes().size() > 1);
        }
    }
}

EditorWorkspaceView::~EditorWorkspaceView() {
    tabDrag_->changed = nullptr;  // a tab face's drag may end after this view
    labelsListener_.close();
    foldersListener_.close();
    pendingFaces_.disconnect();
    pendingFold_.disconnect();
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
    workspace_->removeListener(workspaceListener_);
    pendingSync_.disconnect();
    for (auto& view : panes_) {
        if (view->column.get_parent() == this)
            remove(view->column);
    }
    if (startArea_.get_parent() == this)
        remove(startArea_);
    static_cast<Gtk::Container&>(startArea_).remove(startHighlight_);
    startArea_.remove();
}

EditorPaneView& EditorWorkspaceView::focusedEditor() {
    const auto* pane = workspace_->state().focusedPane();
    if (pane) {
        for (auto& view : panes_) {
            if (view->paneId == pane->id)
                return *view->editor;
        }
    }
    return startPane();
}

EditorPaneView& EditorWorkspaceView::startPane() {
    if (!start_) {
        start_ = std::make_unique<EditorPaneView>(
            container_, ports_.factory, ports_.newNote,
            [this](std::int64_t id) { dropNote(id, std::nullopt); }, ports_.searchNotes);
        lightStartAreaWhileOver(*start_);
        startArea_.add(*start_);
    }
    return *start_;
}

void EditorWorkspaceView::lightStartAreaWhileOver(Gtk::Widget& target) {
    target.signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
            startHighlight_.setZone(EditorPaneDropZone::center);
            return false;
        });
    target.signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
        startHighlight_.setZone(std::nullopt);
    });
}

int EditorWorkspaceView::paneLimit() const {
    const int width = get_allocated_width();
    return std::clamp(width / kMinEditorPaneWidth, 1, kMaxEditorPanes);
}

void EditorWorkspaceView::showThought(std::int64_t thoughtId, bool focus, bool title) {
    focusNext_ = focus;
    titleNext_ = focus && title;
    workspace_->apply([&](const EditorWorkspace& w) {
        if (const auto open = w.findThoughtTab(thoughtId))
            return w.selectTab(open->paneId, open->tabId);
        if (const auto* pane = w.focusedPane())
            return w.showThoughtInActiveTab(pane->id, thoughtId);
        return w.openThought(thoughtId);
    });
    sync();
}

void EditorWorkspaceView::dropNote(std::int64_t thoughtId, std::optional<std::int64_t> paneId) {
    const int limit = paneLimit();
    workspace_->apply([&](const EditorWorkspace& w) {
        if (auto beside = w.openBeside(thoughtId, limit))
            return *beside;
        return w.openThought(thoughtId, paneId);
    });
}

void EditorWorkspaceView::dropTab(std::int64_t fromPaneId, std::int64_t tabId,
                                  std::int64_t targetPaneId, double xFraction) {
    const int limit = paneLimit();
    const auto zone = tabZone(targetPaneId, fromPaneId, tabId, xFraction);
    if (!zone)
        return;  // a tab over the middle of its own pane
    workspace_->apply([&](const EditorWorkspace& w) {
        if (*zone == EditorPaneDropZone::center)
            return w.moveTab(fromPaneId, tabId, targetPaneId);
        const auto side = *zone == EditorPaneDropZone::before ? PaneSide::before : PaneSide::after;
        return w.moveTabToNewPane(side, targetPaneId, fromPaneId, limit, tabId).value_or(w);
    });
}

std::optional<EditorPaneDropZone> EditorWorkspaceView::tabZone(std::int64_t paneId,
                                                               std::int64_t fromPaneId,
                                                               std::int64_t tabId,
                                                               double xFraction) const {
    const EditorWorkspace& w = workspace_->state();
    const bool canSplit =
        w.moveTabToNewPane(PaneSide::after, paneId, fromPaneId, paneLimit(), tabId).has_value();
    return paneDropZone(PaneDragKind::tab, xFraction, canSplit, fromPaneId == paneId);
}

void EditorWorkspaceView::dropTabOnStrip(std::int64_t paneId, std::int64_t fromPaneId,
                                         std::int64_t tabId, double x) {
    if (auto* strip = stripOf(paneId))
        strip->dropTabAt(fromPaneId, tabId, x);
}

void EditorWorkspaceView::dropNoteOnStrip(std::int64_t paneId, std::int64_t thoughtId, double x) {
    if (auto* strip = stripOf(paneId))
        strip->dropNoteAt(thoughtId, x);
}

EditorTabStrip* EditorWorkspaceView::stripOf(std::int64_t paneId) {
    for (auto& view : panes_) {
        if (view->paneId == paneId)
            return view->strip.get();
    }
    return nullptr;
}

std::optional<EditorPaneDropZone> EditorWorkspaceView::highlightOf(std::int64_t paneId) const {
    for (const auto& view : panes_) {
        if (view->paneId == paneId)
            return view->highlight.zone();
    }
    return std::nullopt;
}

void EditorWorkspaceView::setNoteDragInProgress(bool dragging) {
    noteDragging_ = dragging;
    for (auto& view : panes_)
        view->strip->setNoteDragInProgress(dragging);
    highlightsTakeDrags();
}

void EditorWorkspaceView::highlightsTakeDrags() {
    const bool inApp = noteDragging_ || tabDrag_->paneAndTab.has_value();
    for (auto& view : panes_)
        view->highlight.setTakesDrags(inApp);
}

void EditorWorkspaceView::setHighlight(PaneView& view, std::optional<EditorPaneDropZone> zone) {
    view.highlight.setZone(zone);
}

EditorWorkspaceView::PaneView& EditorWorkspaceView::paneViewFor(std::int64_t paneId) {
    for (auto& view : panes_) {
        if (view->paneId == paneId)
            return *view;
    }
    auto view = std::make_unique<PaneView>();
    view->paneId = paneId;
    view->column.set_name("editor-pane-column");
    EditorTabStripCallbacks callbacks;
    callbacks.select = [this, paneId](std::int64_t tabId) {
        workspace_->apply([&](const EditorWorkspace& w) { return w.selectTab(paneId, tabId); });
        // The clicked tab's note takes the keyboard now, not at the deferred sync: the keys
        // typed right after the click go to it (the tab itself, which the press gave the focus,
        // does nothing with them). The strip is rebuilt later, as the click may come from it.
        const auto* pane = workspace_->state().find(paneId);
        if (pane == nullptr || pane->activeTabId != tabId || pane->activeTab() == nullptr)
            return;
        for (auto& view : panes_) {
            if (view->paneId == paneId && view->column.get_parent() == this)
                view->editor->open(pane->activeTab()->thoughtId, true);
        }
    };
    callbacks.close = [this, paneId](std::int64_t tabId) {
        // The × of the tab being read: the note shown next takes the keyboard (the pressed
        // button had it and goes with the strip's rebuild).
        if (const auto* pane = workspace_->state().find(paneId); pane && pane->activeTabId == tabId)
            focusNext_ = true;
        workspace_->closeTab(paneId, tabId);
    };
    callbacks.tabDropped = [this, paneId](std::int64_t from, std::int64_t tabId, int index) {
        workspace_->apply(
            [&](const EditorWorkspace& w) { return w.moveTab(from, tabId, paneId, index); });
    };
    callbacks.noteDropped = [this, paneId](std::int64_t thoughtId, int index) {
        workspace_->apply(
            [&](const EditorWorkspace& w) { return w.openThought(thoughtId, paneId, index); });
    };
    callbacks.newTab = [this, paneId] { spawn(workspace_->openBlankNote(paneId), "new tab"); };
    callbacks.closeActiveTab = [this, paneId] {
        if (const auto* pane = workspace_->state().find(paneId); pane && pane->activeTab())
            workspace_->closeTab(paneId, pane->activeTab()->id);
    };
    callbacks.reopenClosedTab = [this] { workspace_->reopenClosedTab(); };
    callbacks.reopenClosedNote = [this](std::int64_t id) { workspace_->reopenClosedNote(id); };
    callbacks.recentlyClosed = [this] { return workspace_->recentlyClosed().ids(); };
    callbacks.labelOf = ports_.labelOf;
    callbacks.thoughtLabelOf = [this](std::int64_t id) -> std::optional<notes::ThoughtLabel> {
        const auto it = labels_.find(id);
        if (it == labels_.end())
            return std::nullopt;
        return it->second;
    };
    callbacks.festiveEvent = [this] { return festiveEvent_; };
    callbacks.sensitiveMark = [this](const notes::ThoughtLabel& label) {
        return label.isSensitive || (label.riverId && sensitiveFolders_.contains(*label.riverId));
    };
    view->strip = std::make_unique<EditorTabStrip>(paneId, tabDrag_, std::move(callbacks));
    view->strip->setNoteDragInProgress(noteDragging_);
    view->editor =
        std::make_unique<EditorPaneView>(container_, ports_.factory, ports_.newNote,
                                         [this, paneId](std::int64_t id) { dropNote(id, paneId); });
    // An editor that opened another note in place: its tab shows that note now (the note's own
    // tab in this pane is selected instead when it has one).
    view->editor->setNavigated([this, paneId](std::int64_t id) {
        workspace_->apply([&](const EditorWorkspace& w) {
            if (const auto open = w.findThoughtTab(id, paneId); open && open->paneId == paneId)
                return w.selectTab(paneId, open->tabId);
            return w.showThoughtInActiveTab(paneId, id);
        });
    });
    PaneView* raw = view.get();
    view->editorArea.add(*view->editor);
    design::addDrawingLayer(view->editorArea, view->highlight);
    view->column.pack_start(*view->strip, Gtk::PACK_SHRINK);
    view->column.pack_start(view->editorArea, Gtk::PACK_EXPAND_WIDGET);
    view->strip->show();
    view->editorArea.show();
    view->editor->show();
    view->highlight.setTakesDrags(noteDragging_ || tabDrag_->paneAndTab.has_value());

    // Tabs dropped on the pane: the outer 30 % split a new pane off when there is room.
    // Notes too: during the app's own drags the pointer finds the highlight's window over the
    // editor, and the drop goes to the nearest target above it, which is this one. Files from
    // other programs find the editor itself, the highlight being hidden then.
    view->editorArea.drag_dest_set(paneTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    view->editorArea.signal_drag_motion().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, int x, int, guint) {
            std::optional<EditorPaneDropZone> zone = EditorPaneDropZone::center;  // a note
            if (tabDrag_->paneAndTab) {
                const double width = std::max(1, raw->editorArea.get_allocated_width());
                zone = tabZone(raw->paneId, tabDrag_->paneAndTab->first,
                               tabDrag_->paneAndTab->second, x / width);
            }
            setHighlight(*raw, zone);
            return false;
        });
    view->editorArea.signal_drag_leave().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, guint) {
            setHighlight(*raw, std::nullopt);
        });
    view->editorArea.signal_drag_data_received().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, int x, int,
                    const Gtk::SelectionData& data, guint, guint) {
            setHighlight(*raw, std::nullopt);
            const std::int64_t paneId = raw->paneId;
            if (data.get_target() != kEditorTabTarget) {
                const auto ids = noteDragIds(data);
                if (!ids.empty()) {
                    // The first note of a group; after the drag has ended.
                    Glib::signal_idle().connect_once(
                        [this, id = ids.front(), paneId] { dropNote(id, paneId); });
                }
                return;
            }
            const auto payload = parseTabPayload(data.get_data_as_string());
            const int width = std::max(1, raw->editorArea.get_allocated_width());
            if (!payload)
                return;
            const double fraction = static_cast<double>(x) / width;
            const std::int64_t target = raw->paneId;
            // Applied after the drag ends: the dragged tab's widget may go away with the change.
            Glib::signal_idle().connect_once([this, payload, target, fraction] {
                dropTab(payload->first, payload->second, target, fraction);
            });
        });
    // Notes dragged over the editor land in this pane as a whole.
    view->editor->signal_drag_motion().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
            setHighlight(*raw, EditorPaneDropZone::center);
            return false;
        });
    view->editor->signal_drag_leave().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, guint) {
            setHighlight(*raw, std::nullopt);
        });
    panes_.push_back(std::move(view));
    return *panes_.back();
}

void EditorWorkspaceView::sync() {
    const EditorWorkspace& w = workspace_->state();
    // Columns of panes that are gone leave first, so their editors save and go.
    std::erase_if(panes_, [&](const std::unique_ptr<PaneView>& view) {
        if (w.find(view->paneId))
            return false;
        if (view->column.get_parent() == this)
            remove(view->column);
        return true;
    });
    if (w.panes().empty()) {
        if (startArea_.get_parent() != this)
            pack_start(startArea_, Gtk::PACK_EXPAND_WIDGET);
        startArea_.show();
        startPane().show();
        if (ports_.changed) {
            ports_.changed();
        }
        return;
    }
    if (startArea_.get_parent() == this)
        remove(startArea_);
    startHighlight_.setZone(std::nullopt);
    const auto* focused = w.focusedPane();
    std::vector<std::unique_ptr<PaneView>> ordered;
    for (const auto& pane : w.panes()) {
        PaneView& view = paneViewFor(pane.id);
        const bool isFocused = focused && focused->id == pane.id;
        view.strip->showPane(pane, isFocused, w.panes().size() > 1);
        // In the window first: only a shown editor can take the focus. Columns that stay are
        // only moved, never taken out, so their editors keep the keyboard focus.
        if (view.column.get_parent() != this) {
            pack_start(view.column, Gtk::PACK_EXPAND_WIDGET);
        }
        reorder_child(view.column, static_cast<int>(&pane - w.panes().data()));
        // Each part shows its own children (a tab's close button is hidden until hovered).
        view.column.show();
        const auto autofocus = workspace_->autofocusThoughtId();
        const bool focus = isFocused && (focusNext_ || autofocus);
        // A blank note made for typing starts at its title.
        const bool title = focus && (titleNext_ || autofocus == pane.activeTab()->thoughtId);
        view.editor->open(pane.activeTab()->thoughtId, focus, title);
        if (focus)
            workspace_->clearAutofocus();
    }
    focusNext_ = false;
    titleNext_ = false;
    // Keep panes_ in the workspace's order.
    for (const auto& pane : w.panes()) {
        for (auto& view : panes_) {
            if (view && view->paneId == pane.id)
                ordered.push_back(std::move(view));
        }
    }
    panes_ = std::move(ordered);
    if (ports_.changed) {
        ports_.changed();
    }
}

}  // namespace kestrova::home
