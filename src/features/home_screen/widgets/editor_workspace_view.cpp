#include "features/home_screen/widgets/editor_workspace_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <charconv>

#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {

struct EditorWorkspaceView::PaneView {
    std::int64_t paneId = 0;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    // Many tabs scroll sideways instead of widening the window.
    Gtk::ScrolledWindow stripScroll;
    Gtk::Viewport stripPort{Gtk::Adjustment::create(0, 0, 0), Gtk::Adjustment::create(0, 0, 0)};
    Gtk::Box strip{Gtk::ORIENTATION_HORIZONTAL, 2};
    std::vector<std::unique_ptr<Gtk::Widget>> tabWidgets;
    std::unique_ptr<EditorPaneView> editor;

    // Children leave their parents before anything is destroyed, innermost first.
    ~PaneView() {
        for (auto& widget : tabWidgets)
            strip.remove(*widget);
        stripPort.remove();
        stripScroll.remove();
        column.remove(stripScroll);
        if (editor)
            column.remove(*editor);
    }
};

namespace {

std::vector<Gtk::TargetEntry> tabTargets() {
    return {Gtk::TargetEntry(kEditorTabTarget, Gtk::TARGET_SAME_APP)};
}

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

}  // namespace

EditorWorkspaceView::EditorWorkspaceView(ProviderContainer& container,
                                         EditorWorkspaceViewPorts ports,
                                         std::unique_ptr<EditorWorkspaceNotifier> workspace)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 1),
      container_(container),
      ports_(std::move(ports)),
      workspace_(std::move(workspace)),
      start_(container, ports_.factory, ports_.newNote,
             [this](std::int64_t id) { dropNote(id, std::nullopt); }) {
    set_name("editor-workspace");
    set_hexpand(true);
    set_vexpand(true);
    set_homogeneous(true);
    // Deferred: a change may come from a tab button that the rebuild destroys.
    workspace_->setListener([this](const EditorWorkspace&) {
        if (!pendingSync_.connected()) {
            pendingSync_ = Glib::signal_idle().connect([this] {
                sync();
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

EditorWorkspaceView::~EditorWorkspaceView() {
    workspace_->setListener({});
    pendingSync_.disconnect();
    for (auto& view : panes_) {
        if (view->column.get_parent() == this)
            remove(view->column);
    }
    if (start_.get_parent() == this)
        remove(start_);
}

EditorPaneView& EditorWorkspaceView::focusedEditor() {
    const auto* pane = workspace_->state().focusedPane();
    if (pane) {
        for (auto& view : panes_) {
            if (view->paneId == pane->id)
                return *view->editor;
        }
    }
    return start_;
}

int EditorWorkspaceView::paneLimit() const {
    const int width = get_allocated_width();
    return std::clamp(width / kMinEditorPaneWidth, 1, kMaxEditorPanes);
}

void EditorWorkspaceView::showThought(std::int64_t thoughtId, bool focus) {
    focusNext_ = focus;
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
    workspace_->apply([&](const EditorWorkspace& w) {
        if (xFraction < 0.3 || xFraction > 0.7) {
            const auto side = xFraction < 0.3 ? PaneSide::before : PaneSide::after;
            if (auto split = w.moveTabToNewPane(side, targetPaneId, fromPaneId, limit, tabId)) {
                return *split;
            }
        }
        if (fromPaneId == targetPaneId)
            return w;
        return w.moveTab(fromPaneId, tabId, targetPaneId);
    });
}

EditorWorkspaceView::PaneView& EditorWorkspaceView::paneViewFor(std::int64_t paneId) {
    for (auto& view : panes_) {
        if (view->paneId == paneId)
            return *view;
    }
    auto view = std::make_unique<PaneView>();
    view->paneId = paneId;
    view->column.set_name("editor-pane-column");
    view->strip.set_name("editor-tab-strip");
    view->editor =
        std::make_unique<EditorPaneView>(container_, ports_.factory, ports_.newNote,
                                         [this, paneId](std::int64_t id) { dropNote(id, paneId); });
    view->stripScroll.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    view->stripPort.add(view->strip);
    view->stripPort.set_shadow_type(Gtk::SHADOW_NONE);
    view->stripScroll.add(view->stripPort);
    view->column.pack_start(view->stripScroll, Gtk::PACK_SHRINK);
    view->column.pack_start(*view->editor, Gtk::PACK_EXPAND_WIDGET);
    view->column.drag_dest_set(tabTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    PaneView* raw = view.get();
    view->column.signal_drag_data_received().connect(
        [this, raw](const Glib::RefPtr<Gdk::DragContext>&, int x, int,
                    const Gtk::SelectionData& data, guint, guint) {
            const auto payload = parseTabPayload(data.get_data_as_string());
            const int width = std::max(1, raw->column.get_allocated_width());
            if (!payload)
                return;
            const double fraction = static_cast<double>(x) / width;
            const std::int64_t target = raw->paneId;
            // Applied after the drag ends: the dragged tab's widget may go away with the change.
            Glib::signal_idle().connect_once([this, payload, target, fraction] {
                dropTab(payload->first, payload->second, target, fraction);
            });
        });
    panes_.push_back(std::move(view));
    return *panes_.back();
}

void EditorWorkspaceView::rebuildTabs(PaneView& view, const EditorPane& pane, bool focused) {
    for (auto& widget : view.tabWidgets)
        view.strip.remove(*widget);
    view.tabWidgets.clear();
    const std::int64_t paneId = pane.id;
    for (const auto& tab : pane.tabs) {
        auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        box->set_name("editor-tab");
        auto* select = Gtk::manage(new Gtk::Button());
        const std::string title = ports_.titleOf ? ports_.titleOf(tab.thoughtId) : std::string();
        auto* label = Gtk::manage(new Gtk::Label(title.empty() ? "Untitled" : title));
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(18);
        select->add(*label);
        select->set_relief(Gtk::RELIEF_NONE);
        const bool active = pane.activeTabId == tab.id;
        if (active)
            box->get_style_context()->add_class(focused ? "active-tab-focused" : "active-tab");
        select->set_tooltip_text(title.empty() ? "Untitled" : title);
        const std::int64_t tabId = tab.id;
        select->signal_clicked().connect([this, paneId, tabId] {
            workspace_->apply([&](const EditorWorkspace& w) { return w.selectTab(paneId, tabId); });
        });
        select->signal_button_press_event().connect(
            [this, paneId, tabId](GdkEventButton* event) {
                if (event->button != 2)
                    return false;
                // A middle click closes without selecting; after the click, since it rebuilds.
                Glib::signal_idle().connect_once(
                    [this, paneId, tabId] { workspace_->closeTab(paneId, tabId); });
                return true;
            },
            false);
        select->drag_source_set(tabTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
        select->signal_drag_data_get().connect(
            [paneId, tabId](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint,
                            guint) {
                data.set(kEditorTabTarget, std::to_string(paneId) + "," + std::to_string(tabId));
            });
        auto* close = Gtk::manage(new Gtk::Button());
        close->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        close->set_relief(Gtk::RELIEF_NONE);
        close->set_tooltip_text(active && focused ? "Close tab (Ctrl+W)" : "Close tab");
        close->signal_clicked().connect([this, paneId, tabId] {
            Glib::signal_idle().connect_once(
                [this, paneId, tabId] { workspace_->closeTab(paneId, tabId); });
        });
        box->pack_start(*select, Gtk::PACK_SHRINK);
        box->pack_start(*close, Gtk::PACK_SHRINK);
        view.strip.pack_start(*box, Gtk::PACK_SHRINK);
        view.tabWidgets.push_back(std::move(box));
    }
    auto add = std::make_unique<Gtk::Button>();
    add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_MENU);
    add->set_relief(Gtk::RELIEF_NONE);
    add->set_tooltip_text("New tab (Ctrl+T)");
    add->signal_clicked().connect(
        [this, paneId] { spawn(workspace_->openBlankNote(paneId), "new tab"); });
    view.strip.pack_start(*add, Gtk::PACK_SHRINK);
    view.tabWidgets.push_back(std::move(add));
    view.strip.show_all();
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
        if (start_.get_parent() != this)
            pack_start(start_, Gtk::PACK_EXPAND_WIDGET);
        start_.show();
        if (ports_.changed) {
            ports_.changed();
        }
        return;
    }
    if (start_.get_parent() == this)
        remove(start_);
    const auto* focused = w.focusedPane();
    std::vector<std::unique_ptr<PaneView>> ordered;
    for (const auto& pane : w.panes()) {
        PaneView& view = paneViewFor(pane.id);
        const bool isFocused = focused && focused->id == pane.id;
        rebuildTabs(view, pane, isFocused);
        // In the window first: only a shown editor can take the focus. Columns that stay are
        // only moved, never taken out, so their editors keep the keyboard focus.
        if (view.column.get_parent() != this) {
            pack_start(view.column, Gtk::PACK_EXPAND_WIDGET);
        }
        reorder_child(view.column, static_cast<int>(&pane - w.panes().data()));
        view.column.show_all();
        const bool focus = isFocused && (focusNext_ || workspace_->autofocusThoughtId());
        view.editor->open(pane.activeTab()->thoughtId, focus);
        if (focus)
            workspace_->clearAutofocus();
    }
    focusNext_ = false;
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
