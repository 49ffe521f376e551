#include "features/ai/chat/widgets/ai_chat_recent_row.h"

#include <atkmm/object.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <cmath>

#include "design/aurora/aurora_tokens.h"
#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"
#include "features/ai/chat/widgets/ai_chat_conversation_menu.h"

namespace kestrova::ai {
namespace {

// A swipe counts once it travels this far toward the start (or a third of the row).
constexpr double kRecentRowSwipeDistance = 96;

guint32 longPressTime() {
    gint ms = 500;
    if (GtkSettings* settings = gtk_settings_get_default()) {
        g_object_get(settings, "gtk-long-press-time", &ms, nullptr);
    }
    return static_cast<guint32>(std::max(ms, 0));
}

}  // namespace

AiChatRecentRow::AiChatRecentRow(const db::AiChat& chat, AiRecentChatRowCallbacks callbacks)
    : chat_(chat),
      callbacks_(std::move(callbacks)),
      sensitive_(std::nullopt, std::nullopt, std::string(design::kSensitiveDotLabel)),
      landing_(aiChatRowSeed(chat.conversationId)) {
    content_.get_style_context()->add_class("kv-ai-chat-row-content");
    pin_.set_from_icon_name("view-pin-symbolic", Gtk::ICON_SIZE_MENU);
    pin_.get_style_context()->add_class("kv-ai-chat-pin");
    pin_.set_no_show_all(true);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_single_line_mode(true);
    title_.get_style_context()->add_class("kv-ai-chat-title");
    sensitive_.set_no_show_all(true);
    sensitive_.set_valign(Gtk::ALIGN_CENTER);
    swipeHint_.set_from_icon_name("folder-download-symbolic", Gtk::ICON_SIZE_MENU);
    swipeHint_.set_tooltip_text("Archive chat");
    swipeHint_.get_accessible()->set_name("Archive chat");
    swipeHint_.set_no_show_all(true);

    // The title takes what is left; the mark stays at the end.
    Gtk::Box* lead = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    lead->pack_start(pin_, Gtk::PACK_SHRINK);
    lead->pack_start(title_, Gtk::PACK_SHRINK);
    lead->pack_start(sensitive_, Gtk::PACK_SHRINK);
    title_.set_hexpand(false);
    lead->set_hexpand(true);
    content_.pack_start(*lead, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_end(swipeHint_, Gtk::PACK_SHRINK);
    content_.pack_end(mark_, Gtk::PACK_SHRINK);
    landing_.setMark(&mark_);
    landing_.add(content_);
    landing_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    landing_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
                showMenu(reinterpret_cast<const GdkEvent*>(event));
                return true;
            }
            if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
                pressedAt_ = event->time;
            }
            return false;
        },
        false);
    landing_.signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (!longPressAt_) {
                return false;
            }
            const auto [x, y] = *std::exchange(longPressAt_, std::nullopt);
            // The hold is timed by the loop, which a busy app runs late: a click whose release
            // came before the long-press time (by the events' own times) stays a click.
            if (pressedAt_ && event->time - *pressedAt_ < longPressTime()) {
                if (callbacks_.open) {
                    auto open = callbacks_.open;
                    open(chat_.conversationId);
                }
                return true;
            }
            showMenuAt(x, y);
            return true;
        },
        false);
    add(landing_);

    longPress_ = Gtk::GestureLongPress::create(landing_);
    longPress_->signal_pressed().connect([this](double x, double y) {
        if (!docked_) {
            return;
        }
        // Claimed, so the release does not also open the chat; the menu opens on that release,
        // which lets it take the pointer.
        longPress_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        longPressAt_ = std::make_pair(x, y);
    });
    drag_ = Gtk::GestureDrag::create(landing_);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_update().connect([this](double dx, double dy) { onDragUpdate(dx, dy); });
    drag_->signal_drag_end().connect([this](double dx, double dy) { onDragEnd(dx, dy); });
    signal_popup_menu().connect([this] {
        showMenu(nullptr);
        return true;
    });
    // Not updated here: the list's first update, with the chat's real status, builds the light,
    // so a row first shown unread idles instead of landing.
    title_.set_text(aiChatDisplayTitle(chat.title));
    show_all();
}

void AiChatRecentRow::update(const db::AiChat& chat, const std::string& age,
                             const AiChatListStatus& status, bool docked) {
    chat_ = chat;
    docked_ = docked;
    title_.set_text(aiChatDisplayTitle(chat.title));
    auto style = title_.get_style_context();
    if (status.unread) {
        style->add_class("kv-ai-chat-title-unread");
    } else {
        style->remove_class("kv-ai-chat-title-unread");
    }
    pin_.set_visible(chat.pinnedAt.has_value());
    sensitive_.set_visible(chat.isSensitive);
    mark_.update(age, status.working, status.unread);
    accessibleValue_ = aiChatRowAccessibleValue(status);
    const std::string name = aiChatDisplayTitle(chat.title);
    get_accessible()->set_name(name);
    get_accessible()->set_description(accessibleValue_.value_or(""));
    landing_.setUnread(status.unread);
}

std::string AiChatRecentRow::accessibleValue() const {
    return accessibleValue_.value_or("");
}

void AiChatRecentRow::showMenuAt(double x, double y) {
    buildMenu();
    // The box draws on its list's window: the rectangle is in that window's coordinates.
    const Gtk::Allocation a = landing_.get_allocation();
    menu_->popup_at_rect(
        landing_.get_window(),
        Gdk::Rectangle(a.get_x() + static_cast<int>(x), a.get_y() + static_cast<int>(y), 1, 1),
        Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

void AiChatRecentRow::showMenu(const GdkEvent* event) {
    buildMenu();
    if (event != nullptr) {
        menu_->popup_at_pointer(event);
    } else {
        menu_->popup_at_widget(&mark_, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
    }
}

void AiChatRecentRow::buildMenu() {
    menu_ = makeAiConversationMenu(aiRecentRowMenuActions(chat_.pinnedAt.has_value()),
                                   [this](AiConversationMenuAction action) { choose(action); });
    menu_->attach_to_widget(*this);
}

void AiChatRecentRow::choose(AiConversationMenuAction action) {
    if (callbacks_.act) {
        // Copied: the callback may rebuild the list, and with it this row.
        const db::AiChat chat = chat_;
        auto act = callbacks_.act;
        act(action, chat);
    }
}

void AiChatRecentRow::onDragUpdate(double dx, double dy) {
    if (docked_) {
        return;
    }
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    const double toward = rtl ? dx : -dx;
    const bool swiping = toward > 12 && std::abs(dx) > std::abs(dy);
    auto style = get_style_context();
    if (swiping) {
        style->add_class("kv-ai-chat-swiping");
    } else {
        style->remove_class("kv-ai-chat-swiping");
    }
    swipeHint_.set_visible(swiping);
}

void AiChatRecentRow::onDragEnd(double dx, double dy) {
    get_style_context()->remove_class("kv-ai-chat-swiping");
    swipeHint_.hide();
    if (docked_) {
        return;
    }
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    const double toward = rtl ? dx : -dx;
    const double needed = std::min(kRecentRowSwipeDistance, get_allocated_width() / 3.0);
    if (toward >= needed && std::abs(dx) > std::abs(dy)) {
        swiped_ = true;
        // The row stays until the list's next result leaves it out.
        choose(AiConversationMenuAction::archive);
    }
}

bool AiChatRecentRow::takeSwipe() {
    return std::exchange(swiped_, false);
}

}  // namespace kestrova::ai
