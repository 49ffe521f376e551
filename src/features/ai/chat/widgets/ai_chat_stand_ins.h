// Plain stand-ins for the panel's views while their factories are unset, so the panel is usable
// on its own: the messages as labels, a one-line message field that sends through the panel, and
// the recent chats as buttons. The real views replace them through `AiChatPanelViews`.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace kestrova::ai {

class AiChatScrollOffsets;

std::unique_ptr<AiChatControllerView> makeStandInConversation(
    const AiChatViewCallbacks& callbacks, std::shared_ptr<AiChatScrollOffsets> offsets);

// `textChanged` reports every edit of the field (the feature's message text);
// `setText` is how the panel puts a draft into it.
struct AiChatStandInComposerBinding {
    std::function<void(const std::string&)> textChanged;
    std::function<std::string()> currentText;
};
class AiChatStandInComposer : public AiChatControllerView {
  public:
    virtual void setText(const std::string& text) = 0;
    virtual void focusField() = 0;
};
std::unique_ptr<AiChatStandInComposer> makeStandInComposer(const AiChatViewCallbacks& callbacks,
                                                           AiChatStandInComposerBinding binding);

std::unique_ptr<AiChatControllerView> makeStandInRecentChats(const AiChatViewCallbacks& callbacks);

}  // namespace kestrova::ai
