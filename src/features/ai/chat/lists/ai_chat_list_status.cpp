/*
 * Joins the unread marks and the container's set of running conversations into one status lookup
 * and one change signal. Each lookup reads both afresh, so nothing is cached between calls, and a
 * listener hears both through the same callback.
 */
#include "features/ai/chat/lists/ai_chat_list_status.h"

#include "core/state/provider_container.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {
namespace {

// Both subscriptions of one listener, ended together.
struct ChatListStatusListening {
    std::shared_ptr<AiChatUnreadReplies> unread;
    int unreadId = 0;
    ProviderSubscription runs;
    ~ChatListStatusListening() {
        // Without unread marks no listener was added, so there is no id to give back.
        if (unread) {
            unread->removeListener(unreadId);
        }
    }
};

}  // namespace

AiChatListStatusSource aiChatListStatusSource(ProviderContainer& container,
                                              std::shared_ptr<AiChatUnreadReplies> unread) {
    AiChatListStatusSource source;
    source.statusOf = [&container, unread](const std::string& id) {
        const bool working = container.read(aiActiveConversationRunsProvider).contains(id);
        return aiChatListStatus(unread && unread->contains(id), working);
    };
    source.listen = [&container, unread](std::function<void()> changed) -> std::shared_ptr<void> {
        auto listening = std::make_shared<ChatListStatusListening>();
        if (unread) {
            listening->unread = unread;
            listening->unreadId = unread->addListener(changed);
        }
        listening->runs = container.listen(aiActiveConversationRunsProvider,
                                           [changed](const std::set<std::string>&) { changed(); });
        // The handle hides its type, yet dropping the last copy still runs the struct's
        // destructor, because a shared_ptr<void> keeps the deleter it was made with.
        return listening;
    };
    return source;
}

}  // namespace kestrova::ai
