/*
 * Keeps the bookkeeping behind the published values: run ids per conversation and a set of busy
 * jobs stay private, and watchers get only what is derived from them. Streamed texts have no
 * private copy, so each change copies the published map, edits it and sets it back.
 */
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {

void AiActiveConversationRunsNotifier::publish() {
    std::set<std::string> ids;
    for (const auto& [id, runs] : runs_) {
        ids.insert(id);
    }
    setState(std::move(ids));
}

void AiActiveConversationRunsNotifier::registerRun(const std::string& conversationId,
                                                   const std::string& runId) {
    // A run registered twice changes nothing and publishes nothing.
    if (runs_[conversationId].insert(runId).second) {
        publish();
    }
}

void AiActiveConversationRunsNotifier::unregisterRun(const std::string& conversationId,
                                                     const std::string& runId) {
    const auto it = runs_.find(conversationId);
    // With runs a and b in one conversation, ending a publishes nothing; ending b drops the entry
    // and publishes.
    if (it == runs_.end() || it->second.erase(runId) == 0 || !it->second.empty()) {
        return;
    }
    runs_.erase(it);
    publish();
}

void AiChatRuntimeBusyNotifier::add(const std::string& jobId) {
    jobs_.insert(jobId);
    // Jobs are held by id, so adding one twice still needs a single remove.
    setState(!jobs_.empty());
}

void AiChatRuntimeBusyNotifier::remove(const std::string& jobId) {
    jobs_.erase(jobId);
    setState(!jobs_.empty());
}

void AiStreamingReplyTextNotifier::put(const std::string& conversationId, std::int64_t messageId,
                                       const std::string& text) {
    auto next = state();
    next[conversationId] = {messageId, text};
    setState(std::move(next));
}

void AiStreamingReplyTextNotifier::clear(const std::string& conversationId) {
    if (!state().contains(conversationId)) {
        return;
    }
    auto next = state();
    next.erase(conversationId);
    setState(std::move(next));
}

}  // namespace kestrova::ai
