/*
 * Runs one sync pass: it reads stale notes and chat messages, writes them in a single upsert, then
 * removes orphaned entries.
 */
#include "features/ai/retrieval/services/ai_retrieval_source_sync_service.h"

namespace kestrova::retrieval {

Task<std::int64_t> AiRetrievalSourceSyncService::syncOnce(int thoughtLimit, int chatLimit,
                                                          int deleteLimit) {
    // The local shared_ptr lives in the coroutine frame, so the repository survives each co_await
    // even if the service is gone.
    auto repository = repository_;
    auto snapshots = co_await repository->staleThoughtSnapshots(thoughtLimit);
    auto messages = co_await repository->staleChatMessageSnapshots(chatLimit);
    snapshots.insert(snapshots.end(), std::make_move_iterator(messages.begin()),
                     std::make_move_iterator(messages.end()));
    const std::int64_t written = co_await repository->upsertSnapshots(std::move(snapshots));
    const std::int64_t removed = co_await repository->removeOrphanedEntries(deleteLimit);
    co_return written + removed;
}

}  // namespace kestrova::retrieval
