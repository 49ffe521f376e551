/*
 * Drives indexing passes from a periodic timer, a one-shot follow-up and lifecycle changes. Every
 * trigger ends in tick(), which checks the gates, lets one pass run at a time and restores the
 * waiting state afterwards. A pass does upkeep, feeds the queue unless a backlog is waiting, makes
 * sure the model is ready and then works off one batch. What it got done decides whether a
 * follow-up is set, so a backlog drains quickly and an idle index falls back to the periodic
 * timer.
 */
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"

#include "core/async/main_loop.h"
#include "core/log/debug_log.h"

namespace kestrova::embeddings {

using retrieval::AiRetrievalIndexActivity;
using retrieval::AiRetrievalIndexRuntime;
using retrieval::AiRetrievalModelState;

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPruneInterval{300'000};
constexpr milliseconds kEnqueueInterval{300'000};
// 4 * 64 = 256 entries at most are asked for per rechunk or enqueue call.
constexpr int kQueueLimit = 4 * AiRetrievalBackgroundCoordinator::kBatchSize;

// Developer output only (debug builds); nothing depends on it.
void debugLine(const std::string& line) {
    debugLog(line, "RETRIEVAL");
}

// The shared pointer keeps the coordinator alive for the whole pass, even if its owner lets go
// meanwhile.
Task<void> tickLogged(std::shared_ptr<AiRetrievalBackgroundCoordinator> indexer) {
    try {
        auto pass = indexer->tick();
        co_await std::move(pass);
    } catch (const std::exception& e) {
        // The next tick starts afresh.
        debugLine(std::string("AI retrieval background pass failed: ") + e.what());
    }
}

// Holds a weak pointer until the main loop gets here, so a coordinator dropped right after start()
// is not kept alive for a first pass.
Task<void> firstTick(std::weak_ptr<AiRetrievalBackgroundCoordinator> weak) {
    co_await onMain();
    if (auto indexer = weak.lock()) {
        auto pass = tickLogged(indexer);
        co_await std::move(pass);
    }
}

}  // namespace

AiRetrievalBackgroundCoordinator::AiRetrievalBackgroundCoordinator(Inputs inputs)
    : in_(std::move(inputs)) {}

AiRetrievalBackgroundCoordinator::~AiRetrievalBackgroundCoordinator() {
    dispose();
}

void AiRetrievalBackgroundCoordinator::start() {
    if (!in_.enabled) {
        return;  // inert: no timer, no listener, no pass
    }
    // The baseline for lifecycleChanged(), which acts on a change between alive and not alive, not
    // on each report.
    lastAlive_ = isAlive(in_.lifecycle ? in_.lifecycle() : std::nullopt);
    // weak_from_this needs the object to be owned by a shared_ptr. With a strong pointer the
    // timer, held by this object, would keep it alive in a cycle.
    std::weak_ptr<AiRetrievalBackgroundCoordinator> weak = weak_from_this();
    periodic_.start(in_.timers->periodic(kTickPeriod, [weak] {
        if (auto self = weak.lock()) {
            self->spawnTick();
        }
    }));
    spawn(firstTick(weak), "retrieval indexer");
}

void AiRetrievalBackgroundCoordinator::spawnTick() {
    spawn(tickLogged(shared_from_this()), "retrieval indexer");
}

void AiRetrievalBackgroundCoordinator::lifecycleChanged() {
    if (!in_.enabled || disposed_) {
        return;
    }
    const bool alive = isAlive(in_.lifecycle ? in_.lifecycle() : std::nullopt);
    if (alive == lastAlive_) {
        return;
    }
    lastAlive_ = alive;
    if (alive) {
        spawnTick();
    } else {
        update([](auto& r) { r.activity = AiRetrievalIndexActivity::pausedAppClosing; });
    }
}

void AiRetrievalBackgroundCoordinator::dispose() {
    // Set so that a pass still under way cannot arm a new follow-up after the timers are
    // cancelled.
    disposed_ = true;
    periodic_.cancel();
    followUp_.cancel();
}

void AiRetrievalBackgroundCoordinator::update(
    const std::function<void(AiRetrievalIndexRuntime&)>& change) {
    if (!in_.readRuntime || !in_.writeRuntime) {
        return;
    }
    AiRetrievalIndexRuntime next = in_.readRuntime();
    const AiRetrievalIndexRuntime before = next;
    change(next);
    // Only a real change is written, so repeating a state such as waiting causes no needless
    // write.
    if (!(next == before)) {
        in_.writeRuntime(next);
    }
}

void AiRetrievalBackgroundCoordinator::scheduleFollowUp(milliseconds delay) {
    if (disposed_) {
        return;
    }
    std::weak_ptr<AiRetrievalBackgroundCoordinator> weak = weak_from_this();
    followUp_.start(in_.timers->oneShot(delay, [weak] {
        if (auto self = weak.lock()) {
            self->spawnTick();
        }
    }));
}

Task<void> AiRetrievalBackgroundCoordinator::tick() {
    if (!in_.enabled || running_) {
        co_return;  // a tick during a pass is dropped, not queued
    }
    if (!isAlive(in_.lifecycle ? in_.lifecycle() : std::nullopt)) {
        update([](auto& r) { r.activity = AiRetrievalIndexActivity::pausedAppClosing; });
        co_return;
    }
    if (in_.aiBusy && in_.aiBusy()) {
        update([](auto& r) { r.activity = AiRetrievalIndexActivity::pausedAiBusy; });
        co_return;
    }
    auto self = shared_from_this();
    // There is no suspension between the check of running_ and this line, so on the main thread
    // two ticks cannot both get through.
    running_ = true;
    std::exception_ptr error;
    try {
        auto running = pass();
        co_await std::move(running);
    } catch (...) {
        // The error is held back so that running_ and the activity are reset for any exception;
        // without that, one failed pass would block all later ones.
        error = std::current_exception();
    }
    running_ = false;
    update([](auto& r) { r.activity = AiRetrievalIndexActivity::waiting; });
    if (error) {
        std::rethrow_exception(error);
    }
}

Task<bool> AiRetrievalBackgroundCoordinator::upkeep(std::int64_t* discarded) {
    auto& repo = *in_.repository;
    std::string failure;
    try {
        auto resolving = in_.embedding->resolveSpace();
        (void)co_await std::move(resolving);
        auto resetting = repo.resetStuckJobs();
        (void)co_await std::move(resetting);
        auto purging = repo.purgeForeignSpaceJobs();
        *discarded = co_await std::move(purging);
        if (*discarded > 0) {
            update([n = *discarded](auto& r) { r.discardedThisSession += n; });
        }
        const milliseconds now = in_.timers->now();
        if (!lastPruneAt_ || now - *lastPruneAt_ >= kPruneInterval) {
            // Noted before the purge is awaited, so a purge that fails is not tried again until
            // the interval has passed.
            lastPruneAt_ = now;
            auto pruning = repo.purgeCompletedJobs();
            (void)co_await std::move(pruning);
        }
        co_return true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Done after the handler, with the failure reported as a false result instead of an exception;
    // pass() then stops before it touches the queue.
    update([](auto& r) {
        r.modelState = AiRetrievalModelState::unavailable;
        r.activity = AiRetrievalIndexActivity::waiting;
    });
    debugLine("AI embedding runtime metadata is unavailable: " + failure);
    co_return false;
}

Task<void> AiRetrievalBackgroundCoordinator::pass() {
    auto& repo = *in_.repository;
    std::int64_t discardedUpkeep = 0;
    auto keeping = upkeep(&discardedUpkeep);
    if (!co_await std::move(keeping)) {
        co_return;
    }
    auto counting = repo.countPendingJobs();
    const std::int64_t pending = co_await std::move(counting);
    // With a full batch already waiting, feeding the queue is put off, but not forever: under a
    // steady backlog of 200 jobs eight passes skip, the ninth syncs and the count returns to 0.
    const bool skip = pending >= kBatchSize && skippedSyncs_ < kMaxBacklogSkips;
    skippedSyncs_ = skip ? skippedSyncs_ + 1 : 0;

    PassCounts counts;
    if (!skip) {
        if (in_.syncOnce) {
            auto syncing = in_.syncOnce();
            counts.synced = co_await std::move(syncing);
        }
        if (counts.synced == 0) {
            // Rechunking waits until the source sync finds nothing more to write.
            auto rechunking = repo.rechunkStaleEntries(kQueueLimit);
            counts.rechunked = co_await std::move(rechunking);
        }
        const milliseconds now = in_.timers->now();
        // Queueing runs when upkeep discarded jobs, when the last call still queued something and
        // so may have left more, on the first unskipped pass, or once the interval is over.
        if (discardedUpkeep > 0 || enqueueMore_ || !lastEnqueueAt_ ||
            now - *lastEnqueueAt_ >= kEnqueueInterval) {
            lastEnqueueAt_ = now;
            auto enqueuing = repo.enqueueMissingEmbeddings(kQueueLimit, kQueueLimit);
            enqueueMore_ = co_await std::move(enqueuing) > 0;
        }
    }
    auto requeuing = repo.requeueFailedJobs(kBatchSize);
    (void)co_await std::move(requeuing);
    auto looking = repo.nextPendingJob();
    if (!co_await std::move(looking)) {
        co_return;  // nothing to embed: the model is not loaded for nothing
    }
    // A model already shown as loaded is not set back to loading while readiness is checked.
    update([loaded = in_.embedding->isModelLoaded()](auto& r) {
        r.modelState = loaded || r.modelState == AiRetrievalModelState::loaded
                           ? AiRetrievalModelState::loaded
                           : AiRetrievalModelState::loading;
    });
    bool ready = false;
    try {
        auto readiness = in_.embedding->isReady();
        ready = co_await std::move(readiness);
    } catch (const std::exception& e) {
        // A load failure is treated like a plain "not ready": the pass ends before any job is
        // claimed, so the jobs stay queued.
        debugLine(std::string("AI embedding runtime failed to load: ") + e.what());
    }
    if (!ready) {
        update([](auto& r) {
            r.modelState = AiRetrievalModelState::unavailable;
            r.activity = AiRetrievalIndexActivity::waiting;
        });
        co_return;
    }
    update([](auto& r) {
        r.activity = AiRetrievalIndexActivity::processing;
        r.modelState = AiRetrievalModelState::loaded;
    });
    auto working = work(&counts);
    co_await std::move(working);

    // An embedding batch that fails adds nothing to these counts, so it does not by itself bring a
    // quick retry.
    if (counts.synced > 0 || counts.rechunked > 0 || counts.processed > 0 ||
        counts.discardedNow > 0) {
        // In the foreground the next pass waits 250 ms to leave the main loop room. Otherwise it
        // waits 100 ms after a partial batch and not at all after 64 or more processed jobs.
        const bool foreground = isForeground(in_.lifecycle ? in_.lifecycle() : std::nullopt);
        scheduleFollowUp(foreground                      ? milliseconds(250)
                         : counts.processed < kBatchSize ? milliseconds(100)
                                                         : milliseconds(0));
    }
}

}  // namespace kestrova::embeddings
