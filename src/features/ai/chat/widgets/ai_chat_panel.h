// One host of the chat: it reports to the feature state whether it is live (mapped and not under
// the full page) and, while it draws the chat, shows the header, the setup wizard in place of the
// conversation while the model cannot answer, the notice strip (download banner or offline
// suggestion), the conversation or the recent chats, the interrupted-run notice and the composer.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/overlay.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/state/provider_subscription.h"
#include "db/gen/ai_chat_messages.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"

namespace kestrova::ai {

class AiChatUnreadReplies;

class AiChatConsentStrip;
class AiChatSetupView;
class AiChatStandInComposer;
class CloudAiAccountState;
class CloudUsageCircle;

class AiChatPanel : public Gtk::Box {
  public:
    AiChatPanel(AiChatFeature& feature, AiChatHostKind kind, std::function<void()> onClose,
                std::string closeTooltip);
    ~AiChatPanel() override;

    AiChatHostKind kind() const { return kind_; }
    bool live() const;
    // What the header's "Close chat" does: the host's close action, else the feature's.
    void close();
    // Re-reports liveness (the page cover changed).
    void reportLive();
    void rebuild();
    void focusComposer();
    // What the body shows now: "empty", "setup" or "chat"; and the chat's part.
    std::string bodyName() const { return body_.get_visible_child_name(); }
    bool showsConversation() const { return showsConversation_; }
    // The open conversation's menu while it is shown ("Chat options"), else null.
    Gtk::Menu* optionsMenu() {
        return optionsMenu_ && optionsMenu_->get_visible() ? optionsMenu_.get() : nullptr;
    }
    // The cloud consent row under the header (shown while a cloud model answers here).
    AiChatConsentStrip& consentRow() { return *consent_; }
    // The composer's widget: notes and files dropped on it go to the chat.
    Gtk::Widget& composerWidget();
    // The feature goes first (at exit, its owner before the home's tree): let go of it.
    void featureGone();

  protected:
    void on_map() override;
    void on_unmap() override;
    // A host's show_all() shows the panel as it stands: its parts keep the visibility that the
    // panel and its views gave them (a reply has no "Edit message", a user message no "Retry
    // answer", the recent list no back button). Hosts show a panel that may already hold an open
    // conversation (the drawer reopened, the phone's drawer taking the column's panel).
    void show_all_vfunc() override;
    // Docked, the column's own width decides: wrapped text inside (the setup card, a long reply)
    // would otherwise ask for its one-line width and squeeze the note editor beside it.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    void buildHeader();
    void showOptions();
    void rebuildNotices(const std::shared_ptr<AiChatSessionController>& controller);
    void rebuildInterrupted(const std::shared_ptr<AiChatSessionController>& controller);
    // Clears nothing: puts the notice's text and returns the row its buttons go in.
    Gtk::FlowBox* startInterrupted(const std::string& text);
    void showUnanswered(const std::shared_ptr<AiChatSessionController>& controller,
                        const db::AiChatMessage& question);
    void bindController(const std::shared_ptr<AiChatSessionController>& controller);
    void updateReplyDot();

    AiChatFeature* feature_;
    AiChatHostKind kind_;
    std::function<void()> onClose_;
    std::string closeTooltip_;
    bool reportedLive_ = false;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 2};
    Gtk::Label title_{"AI chat"};
    Gtk::Button back_, newChat_, recent_, close_;
    // The back-to-chats button's dot: a reply waits in another listed chat.
    Gtk::Overlay backSlot_;
    Gtk::DrawingArea replyDot_;
    std::shared_ptr<AiChatUnreadReplies> unread_;
    int unreadListener_ = 0;
    std::vector<std::string> listedIds_;
    // The listed chats that are pinned: the options menu offers "Unpin chat" for them.
    std::set<std::string> pinnedIds_;
    StreamSubscription listed_;
    // "AI settings" (the chat settings of the open conversation) and "Chat options" (its menu).
    Gtk::Button settings_, options_;
    std::unique_ptr<Gtk::Menu> optionsMenu_;
    std::function<void()> openSettings_;
    std::function<void(AiConversationMenuAction)> conversationAction_;
    std::unique_ptr<CloudUsageCircle> usage_;
    std::unique_ptr<AiChatConsentStrip> consent_;
    std::shared_ptr<CloudAiAccountState> account_;
    std::size_t accountListener_ = 0;
    Gtk::Stack body_;
    Gtk::Box empty_;
    std::unique_ptr<AiChatSetupView> setup_;
    Gtk::Box chat_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box notices_{Gtk::ORIENTATION_VERTICAL, 4};
    bool offlineShown_ = false;  // notices_ holds the offline suggestion
    Gtk::Box interrupted_{Gtk::ORIENTATION_VERTICAL, 4};
    // What the interrupted-run notice shows, so a change elsewhere (the restored working line
    // ticks every second) leaves its buttons in place instead of replacing them under a click.
    std::string interruptedShown_;
    std::weak_ptr<AiChatSessionController> interruptedFor_;
    Gtk::Stack middle_;
    std::unique_ptr<AiChatControllerView> conversation_;
    std::unique_ptr<AiChatControllerView> recentChats_;
    std::unique_ptr<AiChatControllerView> composer_;
    std::shared_ptr<void> composerDrop_;
    AiChatStandInComposer* standInComposer_ = nullptr;
    std::shared_ptr<AiChatSessionController> bound_;
    int controllerListener_ = 0;
    bool showsConversation_ = false;
    std::vector<int> stateListeners_;
    std::vector<ProviderSubscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  public:
    // For tests: whether the back button shows the dot, and its accessible description.
    bool showsReplyDot() const { return replyDot_.get_visible(); }
};

}  // namespace kestrova::ai
