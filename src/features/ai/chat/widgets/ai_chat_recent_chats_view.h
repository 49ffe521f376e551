// The recent chats list the chat panel shows when no conversation is open: "Search chats", a new
// chat button, the archived chats dialog, and one row per recent chat of the active controller
// (pinned first, at most 200) with its marks, menu and actions. Made by the factory below and
// placed by the panel like its other views.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/stream_subscription.h"
#include "core/async/timer_source.h"
#include "core/time/date_time.h"
#include "db/gen/ai_chats.h"
#include "design/widgets/max_width_box.h"
#include "features/ai/chat/lists/ai_chat_list_actions.h"
#include "features/ai/chat/lists/ai_chat_list_status.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace kestrova::ai {

class AiChatArchivedDialog;
class AiChatListToast;
class AiChatRecentRow;

struct AiChatRecentChatsDeps {
    // What the panel fills of the actions (database, runs, sync, memories, sensitive access, the
    // app's notices, the shown conversation). The view adds its own notices, dialogs and shown
    // check where these are unset.
    AiChatListActionPorts actionPorts{};
    AiChatListStatusSource status{};
    // The panel is docked in the home layout: a long press opens the row menu and rows do not
    // swipe.
    std::function<bool()> docked{};
    // Calls back whenever sensitive notes are hidden or shown, until the handle is dropped.
    std::function<std::shared_ptr<void>(std::function<void()>)> onSensitiveAccessChanged{};
    std::shared_ptr<TimerSource> timers{};
    std::function<DateTime()> now{};
};

class AiChatRecentChatsView : public AiChatControllerView {
  public:
    AiChatRecentChatsView(AiChatRecentChatsDeps deps, AiChatViewCallbacks callbacks);
    ~AiChatRecentChatsView() override;

    Gtk::Widget& widget() override { return root_; }
    void setController(std::shared_ptr<AiChatSessionController> controller) override;

    void showArchivedChats();
    // Re-reads the list (sensitive notes hidden or shown).
    void refresh();

    // For tests and screenshots.
    Gtk::SearchEntry& search() { return search_; }
    Gtk::Button& newChatButton() { return newChat_; }
    Gtk::Button& archivedButton() { return archived_; }
    const Gtk::Label& emptyText() const { return empty_; }
    std::vector<AiChatRecentRow*> rows() const;
    AiChatRecentRow* row(const std::string& conversationId) const;
    AiChatArchivedDialog* archivedDialog() const { return dialog_.get(); }
    AiChatListToast& toast() { return *toast_; }
    const std::shared_ptr<AiChatListActions>& actions() const { return actions_; }

  private:
    struct Link {
        AiChatRecentChatsView* view = nullptr;
    };

    AiChatListActionPorts completePorts(AiChatListActionPorts ports);
    void listen();
    void redraw();
    void act(AiConversationMenuAction action, const db::AiChat& chat);
    void notify(AiChatListNotice notice);
    void closeArchived();
    Gtk::Window* window();
    DateTime now() const;

    AiChatRecentChatsDeps deps_;
    AiChatViewCallbacks callbacks_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<AiChatListActions> actions_;
    std::shared_ptr<AiChatSessionController> controller_;
    std::vector<db::AiChat> chats_;
    StreamSubscription subscription_;
    std::shared_ptr<void> statusListening_;
    std::shared_ptr<void> sensitiveListening_;
    std::unique_ptr<TimerHandle> ageTimer_;

    Gtk::Overlay root_;
    // A readable column on a full-page chat; the panel's own column is narrower anyway.
    design::MaxWidthBox column_{760, 6};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::SearchEntry search_;
    Gtk::Button newChat_;
    Gtk::Button archived_;
    Gtk::ScrolledWindow scroll_;
    Gtk::Box listColumn_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ListBox list_;
    Gtk::Label empty_;
    std::unique_ptr<AiChatListToast> toast_;
    // The rows are the view's own, kept by conversation across list updates.
    std::map<std::string, std::unique_ptr<AiChatRecentRow>> rowsById_;
    std::unique_ptr<AiChatArchivedDialog> dialog_;
};

// The factory the panel hosts call once each.
AiChatViewFactory aiChatRecentChatsViewFactory(AiChatRecentChatsDeps deps);

}  // namespace kestrova::ai
