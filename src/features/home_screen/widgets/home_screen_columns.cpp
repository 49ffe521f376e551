// The desktop columns of the home screen: the note list that can be hidden, the right column
// (the context card, or the docked chat while it is open), their buttons and the remembered pane
// flags. The rules live in logic/desktop_columns; this shows what they decide.
#include <gtkmm/window.h>

#include <cmath>

#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "features/home_screen/logic/shortcut_label.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {
namespace {

constexpr int kPaneFlagsSaveMs = 180;
constexpr int kHandleWidth = 12;

void panelButton(Gtk::Button& button, const char* icon, const char* tooltip, const char* name) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
    button.set_tooltip_text(tooltip);
    button.set_name(name);
    button.set_valign(Gtk::ALIGN_START);
    button.set_no_show_all(true);
}

}  // namespace

void HomeScreen::buildColumns() {
    if (auto prefs = container_.read(preferencesStoreProvider)) {
        loadPaneFlags(*prefs, columns_.flags);
    }
    panelButton(hideListButton_, "sidebar-show-symbolic", "Hide thought list", "home-hide-list");
    hideListButton_.signal_clicked().connect([this] {
        updatePaneFlags([](DesktopColumnState& s) {
            hideThoughtList(s);
            return false;
        });
    });
    listHeader_.pack_start(hideListButton_, Gtk::PACK_SHRINK);
    listHeader_.reorder_child(hideListButton_, 0);

    // The buttons that bring a column back stand at the editor area's edges (44 wide each).
    panelButton(showListButton_, "sidebar-show-symbolic", "Show thought list", "home-show-list");
    showListButton_.set_margin_top(16);
    showListButton_.set_margin_start(4);
    showListButton_.signal_clicked().connect([this] {
        const bool roomForAll = columnsShown_.roomForAll;
        updatePaneFlags(
            [roomForAll](DesktopColumnState& s) { return showThoughtList(s, roomForAll); });
    });
    editorRow_.pack_start(showListButton_, Gtk::PACK_SHRINK);
    editorRow_.reorder_child(showListButton_, 0);
    panelButton(showRightButton_, "sidebar-show-right-symbolic", "Show the right column",
                "home-show-right-column");
    showRightButton_.set_margin_top(16);
    showRightButton_.set_margin_end(4);
    showRightButton_.signal_clicked().connect([this] {
        const bool roomForAll = columnsShown_.roomForAll;
        updatePaneFlags([roomForAll](DesktopColumnState& s) {
            showRightColumn(s, roomForAll);
            return false;
        });
    });
    editorRow_.pack_end(showRightButton_, Gtk::PACK_SHRINK);

    auto hideRight = [this] {
        updatePaneFlags([](DesktopColumnState& s) { return hideRightColumn(s); });
    };
    panelButton(hideCardButton_, "sidebar-show-right-symbolic", "Hide the right column",
                "home-hide-right-column");
    hideCardButton_.set_halign(Gtk::ALIGN_END);
    hideCardButton_.signal_clicked().connect(hideRight);
    cardColumn_.pack_start(hideCardButton_, Gtk::PACK_SHRINK);
    cardColumn_.reorder_child(hideCardButton_, 0);
    if (host_.askLine) {
        askLine_ = host_.askLine([this] { openChatFromAskLine(); }, shortcutLabel({"j", true}));
    }
    if (askLine_) {
        askLine_->set_margin_start(4);
        askLine_->set_margin_end(12);
        askLine_->set_margin_bottom(12);
        askLine_->set_no_show_all(true);
        cardColumn_.pack_end(*askLine_, Gtk::PACK_SHRINK);
    }

    // The docked chat: its header's hide button, then the panel the host gives (none yet: empty).
    chatColumn_.set_name("home-chat-column");
    chatColumn_.set_margin_top(8);
    chatColumn_.set_no_show_all(true);
    panelButton(hideChatButton_, "sidebar-show-right-symbolic", "Hide the right column",
                "home-hide-chat-column");
    hideChatButton_.set_halign(Gtk::ALIGN_END);
    hideChatButton_.signal_clicked().connect(hideRight);
    hideChatButton_.show();
    chatColumn_.pack_start(hideChatButton_, Gtk::PACK_SHRINK);
    buildChatHandle();
    chatDock_.set_no_show_all(true);
    // The column is as wide as the columns' rules make it: the panel's own expanding content
    // must not make the dock take half of the spare width (centred in it, away from the editor).
    chatDock_.set_hexpand(false);
    chatDock_.pack_start(chatHandle_, Gtk::PACK_SHRINK);
    chatDock_.pack_start(chatColumn_, Gtk::PACK_EXPAND_WIDGET);
    editorRow_.pack_end(chatDock_, Gtk::PACK_SHRINK);
    editorRow_.reorder_child(chatDock_, 1);

    // Let go, the list handle's rules apply to where the pane left it: narrower than 236 the
    // list hides, up to 280 it snaps to 280, wider it stays.
    split_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
            // The snaps below are still the user's drag: the width they leave is remembered.
            const auto dragEnds = [this] {
                listDragging_ = false;
                return false;
            };
            // A release that bubbles up from a click in the list or the capture field ends no
            // drag of the handle: it must not snap or hide the list where it stands.
            if (!listDragging_ || !desktop_ || !listColumn_.get_visible()) {
                return dragEnds();
            }
            DesktopColumnState released = columns_;
            released.explicitListWidth = split_.get_position();
            releaseListHandle(released, split_.get_allocated_width());
            if (released.flags.listHidden) {
                updatePaneFlags([](DesktopColumnState& s) {
                    hideThoughtList(s);
                    return false;
                });
                split_.set_position(static_cast<int>(kListFloor));
            } else if (released.explicitListWidth == kListFloor) {
                split_.set_position(static_cast<int>(kListFloor));
            }
            return dragEnds();
        },
        false);
}

void HomeScreen::buildChatHandle() {
    chatHandle_.set_name("home-chat-handle");
    chatHandle_.set_size_request(kHandleWidth, -1);
    chatHandle_.set_margin_start(2);
    chatHandle_.set_margin_end(2);
    chatHandle_.set_tooltip_text("Drag to resize the chat, or keep dragging to close it");
    chatHandle_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                           Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK |
                           Gdk::LEAVE_NOTIFY_MASK);
    chatHandle_.signal_realize().connect([this] {
        auto window = chatHandle_.get_window();
        window->set_cursor(Gdk::Cursor::create(window->get_display(), "col-resize"));
    });
    chatHandle_.signal_button_press_event().connect([this](GdkEventButton* e) {
        if (e->button != 1) {
            return false;
        }
        chatDragging_ = true;
        chatDragX_ = e->x_root;
        chatGrip_.queue_draw();
        return true;
    });
    chatHandle_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
        if (!chatDragging_) {
            return false;
        }
        dragChat(e->x_root - chatDragX_);
        chatDragX_ = e->x_root;
        return true;
    });
    chatHandle_.signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button != 1 || !chatDragging_) {
            return false;
        }
        chatDragging_ = false;
        chatGrip_.queue_draw();
        releaseChat();
        return true;
    });
    // The grip: a rounded bar, fuller while dragged.
    chatGrip_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = chatDragging_ ? 4 : 3;
        const double h = chatDragging_ ? 80 : 64;
        const double x = (chatGrip_.get_allocated_width() - w) / 2;
        const double y = (chatGrip_.get_allocated_height() - h) / 2;
        const Gdk::RGBA fg = chatGrip_.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
        cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(),
                            chatDragging_ ? 0.55 : 0.3);
        const double r = 2;
        cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        cr->fill();
        return true;
    });
    chatHandle_.add(chatGrip_);
    chatHandle_.show_all();
}

void HomeScreen::dragChat(double dx) {
    dragChatHandle(columns_, dx, columnsShown_.rightMax);
    applyColumns();
}

void HomeScreen::releaseChat() {
    const double rightMax = columnsShown_.rightMax;
    updatePaneFlags([rightMax](DesktopColumnState& s) { return releaseChatHandle(s, rightMax); });
}

bool HomeScreen::aiEnabled() const {
    return !host_.aiSurfacesEnabled || host_.aiSurfacesEnabled();
}

DesktopColumns HomeScreen::computeColumns() const {
    int w = get_allocated_width();
    int h = get_allocated_height();
    if (auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel())) {
        window->get_size(w, h);
    }
    // A list the user dragged wider leaves less room beside it; the share alone counts at its
    // floor, as it gives way to the other columns.
    const double listWidth =
        columns_.flags.listHidden || !listWanted_ ? 0.0 : split_.get_position();
    return desktopColumns(columns_, {static_cast<double>(w), static_cast<double>(h), wide_,
                                     aiEnabled(), editor_.paneCount(), listWidth});
}

void HomeScreen::applyColumns() {
    const DesktopColumns c = computeColumns();
    columnsShown_ = c;
    if (!columns_.flags.listHidden) {
        columns_.listAutoHidden = false;
    }
    sidebar_.setAiChat(aiEnabled(), c.chatOn);
    applyRail();
    if (sidebarStatus_ != nullptr) {
        sidebarStatus_->set_visible(desktop_ && !c.showList);
    }
    if (!desktop_) {
        hideListButton_.hide();
        showListButton_.hide();
        showRightButton_.hide();
        chatColumn_.hide();
        chatDock_.hide();
        return;
    }
    listColumn_.set_visible(c.showList);
    hideListButton_.show();
    showListButton_.set_visible(c.showListButton());
    showRightButton_.set_visible(c.showRightButton());
    cardColumn_.set_visible(c.rightShown && !c.chatOn);
    hideCardButton_.show();
    if (askLine_) {
        askLine_->set_visible(aiEnabled());
    }
    const bool chat = c.rightShown && c.chatOn;
    if (chat) {
        takeChatBack();
    }
    if (chat && !chatContent_ && host_.chatPanel) {
        if ((chatContent_ = host_.chatPanel())) {
            chatColumn_.pack_start(*chatContent_, Gtk::PACK_EXPAND_WIDGET);
            chatContent_->show_all();
        }
    }
    chatColumn_.set_size_request(chat ? static_cast<int>(c.rightWidth) : -1, -1);
    chatColumn_.set_visible(chat);
    chatDock_.set_visible(chat);
}

void HomeScreen::updatePaneFlags(const std::function<bool(DesktopColumnState&)>& change) {
    if (change(columns_) && host_.chatClosed) {
        host_.chatClosed();
    }
    applyColumns();
    paneFlagsSave_.disconnect();
    paneFlagsSave_ = Glib::signal_timeout().connect(
        [this] {
            savePaneFlagsNow();
            return false;
        },
        kPaneFlagsSaveMs);
}

void HomeScreen::savePaneFlagsNow() {
    paneFlagsSave_.disconnect();
    if (auto prefs = container_.read(preferencesStoreProvider)) {
        try {
            savePaneFlags(*prefs, columns_.flags);
        } catch (const std::exception&) {
            // A failed save ends silently; the flags stay as they are on screen.
        }
    }
}

void HomeScreen::toggleChat() {
    if (!desktop_ || !aiEnabled()) {
        return;
    }
    const bool open = columns_.flags.chatOpen;
    updatePaneFlags([open](DesktopColumnState& s) {
        if (open) {
            closeChat(s);
            return true;
        }
        openChat(s);
        return false;
    });
    if (!open && chatContent_) {
        chatContent_->child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

void HomeScreen::openChatFromAskLine() {
    if (!columns_.flags.chatOpen) {
        toggleChat();
    }
}

void HomeScreen::toggleThoughtList() {
    (columns_.flags.listHidden ? showListButton_ : hideListButton_).clicked();
}

}  // namespace kestrova::home
