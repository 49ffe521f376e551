// What a recent-chat row reads of its conversation: whether a reply runs in it and whether a
// finished reply waits unread, with one change signal for the whole list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/chat/coordination/ai_chat_unread_replies.h"

namespace kestrova {
class ProviderContainer;
}

namespace kestrova::ai {

struct AiChatListStatusSource {
    std::function<AiChatListStatus(const std::string& conversationId)> statusOf{};
    // Calls `changed` after every change of any row's status until the handle is dropped.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> listen{};
};

// Over the unread marks and the app's running conversations (aiActiveConversationRunsProvider).
// Both must outlive the source's handles.
AiChatListStatusSource aiChatListStatusSource(ProviderContainer& container,
                                              std::shared_ptr<AiChatUnreadReplies> unread);

}  // namespace kestrova::ai
