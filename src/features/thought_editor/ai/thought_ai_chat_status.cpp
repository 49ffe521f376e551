/*
 * Reduces the AI chat of one note to two flags, working and unread, and reports them through a
 * callback. The chat memory names the note's conversation; follow keeps a database watch on that
 * conversation's latest assistant status. Memory changes, run changes and watch results all end in
 * publish, which computes the flags afresh and drops repeats.
 */
#include "features/thought_editor/ai/thought_ai_chat_status.h"

#include "db/database_provider.h"
#include "db/tables/ai_chat_watches.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::thought_editor {

ThoughtAiChatStatus::ThoughtAiChatStatus(ProviderContainer& container, std::int64_t thoughtId,
                                         Changed changed)
    : container_(container), thoughtId_(thoughtId), changed_(std::move(changed)) {
    memory_ = container_.read(ai::thoughtAiChatMemoryProvider);
    if (memory_) {
        memoryListener_ = memory_->addListener([this] { follow(); });
    }
    runs_.emplace(container_.listen(ai::aiActiveConversationRunsProvider,
                                    [this](const std::set<std::string>&) { publish(); }));
    // This publishes too, so the callback can run before the constructor has returned.
    follow();
}

// The watch callbacks share ownership of the alive flag, so one that arrives late can still read
// it and return without touching this object. The memory listener has no such check and must be
// removed here.
ThoughtAiChatStatus::~ThoughtAiChatStatus() {
    *alive_ = false;
    if (memory_) {
        memory_->removeListener(memoryListener_);
    }
}

void ThoughtAiChatStatus::follow() {
    std::optional<std::string> conversation;
    if (memory_) {
        if (const auto record = memory_->recordOf(thoughtId_)) {
            conversation = record->conversationId;
        }
    }
    // Memory also changes for other reasons, such as a newly seen answer; the watch is then kept
    // and only publish runs.
    if (conversation != conversation_) {
        conversation_ = conversation;
        // Cleared before the new watch answers, so the old conversation's status is not counted
        // for the new one.
        latest_.reset();
        watch_.reset();
        const auto database = container_.read(databaseProvider);
        if (conversation_ && database) {
            watch_.emplace(db::watchLatestAssistantStatus(*database, *conversation_)
                               .listen(
                                   [this, alive = alive_](std::optional<db::AiAssistantStatus> s) {
                                       if (!*alive) {
                                           return;
                                       }
                                       // An empty result means there is no status, so the old one
                                       // must not remain.
                                       latest_.reset();
                                       if (s) {
                                           latest_.emplace(s->id, s->status);
                                       }
                                       publish();
                                   },
                                   // A failed read shows no status rather than a stale one.
                                   [this, alive = alive_](std::exception_ptr) {
                                       if (*alive) {
                                           latest_.reset();
                                           publish();
                                       }
                                   }));
        }
    }
    publish();
}

void ThoughtAiChatStatus::publish() {
    std::pair<bool, bool> now{false, false};
    if (conversation_ && memory_) {
        // Read afresh, because the seen answer can change while the conversation stays the same.
        const auto record = memory_->recordOf(thoughtId_);
        const bool running =
            container_.read(ai::aiActiveConversationRunsProvider).contains(*conversation_);
        const auto status =
            ai::thoughtAiChatStatus(latest_, record ? record->seenAnswerId : std::nullopt, running);
        now = {status.working, status.unread};
    }
    if (published_ == now) {
        return;
    }
    // Stored before the call, so a callback that leads back here compares against the new flags.
    published_ = now;
    if (changed_) {
        changed_(now.first, now.second);
    }
}

}  // namespace kestrova::thought_editor
