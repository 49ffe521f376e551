// AiRetrievalBackgroundCoordinator: the background indexer. In short passes it syncs notes and
// chat messages into the retrieval index, rechunks and queues stale chunks, and works off the
// embedding job queue in batches of 64 through the embedding service, publishing what it does in
// the runtime record the indicators show. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/ai/embeddings/models/app_lifecycle.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/models/ai_retrieval_index_runtime.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

namespace kestrova::embeddings {

class AiRetrievalBackgroundCoordinator
    : public std::enable_shared_from_this<AiRetrievalBackgroundCoordinator> {
  public:
    static constexpr int kBatchSize = 64;
    static constexpr int kMaxBacklogSkips = 8;
    static constexpr std::chrono::milliseconds kTickPeriod{300'000};

    struct Inputs {
        std::shared_ptr<retrieval::AiRetrievalIndexRepository> repository;
        std::function<Task<std::int64_t>()> syncOnce;  // the source sync's pass
        std::shared_ptr<retrieval::AiEmbeddingService> embedding;
        bool enabled = false;
        std::shared_ptr<TimerSource> timers;
        std::function<bool()> aiBusy;  // the chat keeps the on-device runtime busy
        std::function<std::optional<AppLifecycleState>()> lifecycle;
        std::function<retrieval::AiRetrievalIndexRuntime()> readRuntime;
        std::function<void(const retrieval::AiRetrievalIndexRuntime&)> writeRuntime;
    };

    explicit AiRetrievalBackgroundCoordinator(Inputs inputs);
    ~AiRetrievalBackgroundCoordinator();

    // Timers, and the first pass right after (on the main loop). Nothing when disabled.
    void start();
    // The shell reported a lifecycle change.
    void lifecycleChanged();
    // Cancels the timers; a pass under way finishes on its own.
    void dispose();

    // One pass; returns at once when disabled or while another pass runs.
    Task<void> tick();

    bool running() const { return running_; }
    bool hasTimers() const { return periodic_.isSet() || followUp_.isSet(); }

  private:
    struct PassCounts {
        std::int64_t synced = 0;
        std::int64_t rechunked = 0;
        std::int64_t processed = 0;
        std::int64_t discardedNow = 0;
    };
    Task<void> pass();
    Task<bool> upkeep(std::int64_t* discarded);
    Task<void> work(PassCounts* counts);
    void update(const std::function<void(retrieval::AiRetrievalIndexRuntime&)>& change);
    void scheduleFollowUp(std::chrono::milliseconds delay);
    void spawnTick();

    Inputs in_;
    bool running_ = false;
    bool lastAlive_ = true;
    bool enqueueMore_ = true;
    int skippedSyncs_ = 0;
    std::optional<std::chrono::milliseconds> lastPruneAt_;
    std::optional<std::chrono::milliseconds> lastEnqueueAt_;
    TimerSlot periodic_;
    TimerSlot followUp_;
    bool disposed_ = false;
};

}  // namespace kestrova::embeddings
