// What the chat panel asks of the views it places (the conversation, the composer, the recent
// chats): each is made once per panel host and follows the panel's active controller, so switching
// conversations swaps the controller under a view instead of rebuilding the widget tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"
#include "features/ai/chat/models/ai_chat_drop_hint.h"

namespace Gtk {
class Widget;
}

namespace kestrova::ai {

class AiChatSessionController;

// The panel's services every view may call. Unset members mean the service is absent.
struct AiChatViewCallbacks {
    // Every link a reply or a card carries goes here (the panel checks its scheme and its target);
    // views never open a URI themselves.
    std::function<void(const std::string& uri)> openLink;
    std::function<void(std::int64_t thoughtId)> openThought;
    // A short notice in the shell's toast area.
    std::function<void(const std::string& message, bool isError)> toast;
    // Send the composer's text with the controller's pending attachments and context notes
    // (the panel's send flow: consent and sensitive gates, then the controller), and stop a reply.
    std::function<void(std::string text)> send;
    std::function<void()> stop;
    // Files chosen or dropped in the composer (images become attachments after their checks).
    std::function<void(std::vector<std::string> paths)> addFiles;
    // The consent row's switch: asks (on) or withdraws (off) through the panel's send flow; done
    // when the flow ends, whatever the answer.
    std::function<Task<void>(bool on)> switchCloudConsent;
    // Makes the panel's composer widget take dragged notes (chat context) and files
    // (attachments); the drop target lives as long as the returned holder. `hover` tells the
    // composer which drop hint to show.
    std::function<std::shared_ptr<void>(Gtk::Widget& composer,
                                        std::function<void(AiChatDropHint)> hover)>
        composerDrop;
    // The chat settings view of the active conversation.
    std::function<void()> openSettings;
    // A choice of the open conversation's menu ("Chat options").
    std::function<void(AiConversationMenuAction action)> conversationAction;
    // Whether the panel is in its wide (desktop) layout.
    std::function<bool()> wideLayout;
    // Open a stored chat, and start a new one.
    std::function<void(const std::string& conversationId)> openConversation;
    std::function<void()> newChat;
    // Every change of the composer's text: the chat feature's message field, which hands an
    // unsent message to its conversation's session when the shown session changes.
    std::function<void(const std::string& text)> messageTextChanged;
    // The label of a citation key in a reply ("Thought" for key 0), looked up in the background;
    // none: the placeholders stay.
    std::function<Task<std::optional<std::string>>(std::string key)> resolveCitationLabel;
};

class AiChatControllerView {
  public:
    virtual ~AiChatControllerView() = default;
    virtual Gtk::Widget& widget() = 0;
    // Null while the panel has no controller (before the coordinator exists).
    virtual void setController(std::shared_ptr<AiChatSessionController> controller) = 0;
};

using AiChatViewFactory =
    std::function<std::unique_ptr<AiChatControllerView>(const AiChatViewCallbacks& callbacks)>;

// The views a panel host places; an unset factory leaves that part out.
struct AiChatPanelViews {
    AiChatViewFactory conversation;
    AiChatViewFactory composer;
    AiChatViewFactory recentChats;
};

}  // namespace kestrova::ai
