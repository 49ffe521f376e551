// One row of the recent chats list: pin mark, title (emphasised while a reply waits), sensitive
// dot and status mark, under the landing light. A click opens the chat, a right click (or the
// menu key) opens the row menu; in the docked panel a long press opens it too, elsewhere a swipe
// from end to start archives.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/menu.h>

#include <functional>
#include <memory>
#include <string>

#include "db/gen/ai_chats.h"
#include "design/widgets/marks.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "features/ai/chat/widgets/ai_chat_recent_status_mark.h"
#include "features/ai/chat/widgets/ai_chat_row_landing.h"

namespace kestrova::ai {

struct AiRecentChatRowCallbacks {
    std::function<void(const std::string& conversationId)> open{};
    // The menu's choice for this row (rename passes the row's stored title).
    std::function<void(AiConversationMenuAction action, const db::AiChat& chat)> act{};
};

class AiChatRecentRow : public Gtk::ListBoxRow {
  public:
    // Shows nothing of the chat's state until the first update.
    AiChatRecentRow(const db::AiChat& chat, AiRecentChatRowCallbacks callbacks);

    void update(const db::AiChat& chat, const std::string& age, const AiChatListStatus& status,
                bool docked);
    const std::string& conversationId() const { return chat_.conversationId; }
    const db::AiChat& chat() const { return chat_; }
    const Gtk::Label& title() const { return title_; }
    const AiRecentChatStatusMark& statusMark() const { return mark_; }
    AiChatRowLanding& landing() { return landing_; }
    std::string accessibleValue() const;
    bool sensitiveShown() const { return sensitive_.get_visible(); }
    bool pinShown() const { return pin_.get_visible(); }

    // The row menu at the pointer (null event: at the row).
    void showMenu(const GdkEvent* event);
    // At (x, y) of the row (the long press).
    void showMenuAt(double x, double y);
    Gtk::Menu* menu() { return menu_.get(); }
    // True once after a finished swipe, so the click that ends it does not open the chat.
    bool takeSwipe();

  private:
    void buildMenu();
    void choose(AiConversationMenuAction action);
    void onDragUpdate(double dx, double dy);
    void onDragEnd(double dx, double dy);

    db::AiChat chat_;
    AiRecentChatRowCallbacks callbacks_;
    bool docked_ = false;
    std::optional<std::string> accessibleValue_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Image pin_;
    Gtk::Label title_;
    design::SensitiveDot sensitive_;
    AiRecentChatStatusMark mark_;
    Gtk::Image swipeHint_;
    AiChatRowLanding landing_;
    std::unique_ptr<Gtk::Menu> menu_;
    Glib::RefPtr<Gtk::GestureLongPress> longPress_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    bool swiped_ = false;
    std::optional<std::pair<double, double>> longPressAt_;
    // The server time of the last primary press, to tell a held press from a late loop.
    std::optional<guint32> pressedAt_;
};

}  // namespace kestrova::ai
