/*
 * Runs searches through a queue of completers: a pass puts its own open completer into tail_,
 * waits for the one it replaced and completes its own when done. search returns one result, while
 * searchProgressive streams keyword hits and later fused ones. Progressive searches and cancelling
 * one-shot searches raise generation_, then compare it after waits to notice a newer search.
 * Within a pass the semantic stage runs as a spawned task beside the keyword stage and hands its
 * hits over through a SemanticSlot.
 */
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"

#include <algorithm>

#include "core/async/main_loop.h"
#include "core/async/stream_controller.h"
#include "core/async/timer.h"
#include "core/text/search_text.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {

// Completes a tail once, however the pass ends.
class TailGuard {
  public:
    explicit TailGuard(std::shared_ptr<Completer<void>> tail) : tail_(std::move(tail)) {}
    // A copy would complete the tail when destroyed, letting the next pass start while this one
    // still runs.
    TailGuard(const TailGuard&) = delete;
    TailGuard& operator=(const TailGuard&) = delete;
    // Covers early returns and exceptions. A tail left open would block the passes queued behind
    // it.
    ~TailGuard() { complete(); }
    void complete() {
        if (tail_ && !tail_->isCompleted()) {
            tail_->complete();
        }
        // Dropping the pointer turns a second call, such as the destructor after an explicit
        // complete, into a no-op.
        tail_.reset();
    }

  private:
    std::shared_ptr<Completer<void>> tail_;
};

struct ProgressiveRun {
    StreamController<HitList> controller;
    std::string query;
    SearchVisibility flags;
    int limit = 0;
    std::uint64_t generation = 0;
    // eligible means an embedding service exists and the query qualifies for meaning search; warm
    // means the model was also loaded when the search was started.
    bool eligible = false;
    bool warm = false;
    bool cancelled = false;
    std::shared_ptr<Completer<void>> predecessor;
    std::shared_ptr<Completer<void>> tail;
};

namespace {

HitList firstN(const HitList& hits, std::size_t n) {
    return HitList(hits.begin(),
                   hits.begin() + static_cast<std::ptrdiff_t>(std::min(n, hits.size())));
}

// The timer and the isReady answer both call finish; done lets the first one decide and ignores
// the other, so the completer is completed once.
struct ReadyRace {
    Completer<bool> result;
    bool done = false;
    Timer timer;
    void finish(bool value) {
        if (!done) {
            done = true;
            result.complete(value);
        }
    }
};

// Owns a share of the race, so an answer that arrives after the timeout still finds a live object.
Task<void> askReady(std::shared_ptr<AiEmbeddingService> service, std::shared_ptr<ReadyRace> race) {
    bool ready = false;
    try {
        ready = co_await service->isReady();
    } catch (...) {
        ready = false;
    }
    race->finish(ready);
}

// finished can be read without waiting, which tells a progressive search whether showing keyword
// hits early is still worthwhile.
struct SemanticSlot {
    Completer<HitList> result;
    bool finished = false;
};

Task<void> runSemantic(std::shared_ptr<AiHybridRetrievalService> self, std::string query,
                       SearchVisibility flags, std::shared_ptr<SemanticSlot> slot) {
    HitList hits;
    try {
        hits = co_await self->semanticStage(std::move(query), flags);
    } catch (...) {
        // A failure becomes an empty list, so the slot is still completed and the waiting pass
        // falls back to keyword hits.
        hits.clear();
    }
    slot->finished = true;
    slot->result.complete(std::move(hits));
}

}  // namespace

std::size_t semanticCandidateCount(int limit) {
    const auto n = static_cast<std::size_t>(std::max(limit, 0));
    // Limit 5 gives 32, 10 gives 40, 30 gives 100 and 150 stays 150. Negative limits were raised
    // to 0 first, as the cast would make them huge.
    return std::max(n, std::clamp<std::size_t>(4 * n, 32, 100));
}

std::shared_ptr<AiHybridRetrievalService> AiHybridRetrievalService::create(
    std::shared_ptr<AiRetrievalSearchSource> source, std::shared_ptr<AiEmbeddingService> embedding,
    std::chrono::milliseconds readinessWait) {
    // Plain new, because make_shared cannot reach the private constructor. The object must be
    // owned by a shared_ptr for shared_from_this to work in the searches.
    return std::shared_ptr<AiHybridRetrievalService>(
        new AiHybridRetrievalService(std::move(source), std::move(embedding), readinessWait));
}

AiHybridRetrievalService::AiHybridRetrievalService(std::shared_ptr<AiRetrievalSearchSource> source,
                                                   std::shared_ptr<AiEmbeddingService> embedding,
                                                   std::chrono::milliseconds readinessWait)
    : source_(std::move(source)),
      embedding_(std::move(embedding)),
      readinessWait_(readinessWait),
      tail_(std::make_shared<Completer<void>>()) {
    // Starts completed, so the first pass has nothing to wait for.
    tail_->complete();
}

// Joins the queue: the caller waits on the returned completer and must complete the new tail_. It
// has to copy tail_ before its next suspension, or another search may have replaced it.
std::shared_ptr<Completer<void>> AiHybridRetrievalService::takeTail() {
    auto predecessor = std::move(tail_);
    tail_ = std::make_shared<Completer<void>>();
    return predecessor;
}

Task<bool> AiHybridRetrievalService::readinessWait() {
    if (!embedding_) {
        co_return false;
    }
    auto race = std::make_shared<ReadyRace>();
    // The race owns the timer, so a strong capture in the timer's callback would make a cycle.
    std::weak_ptr<ReadyRace> weak = race;
    race->timer = Timer::oneShot(readinessWait_, [weak] {
        if (auto r = weak.lock()) {
            r->finish(false);
        }
    });
    // Spawned rather than awaited so that the timeout can win; the service's own call is not
    // stopped by it.
    spawn(askReady(embedding_, race), "search readiness");
    const bool ready = co_await race->result.future();
    race->timer.cancel();
    co_return ready;
}

Task<std::optional<HitList>> AiHybridRetrievalService::search(std::string query,
                                                              bool includeArchived,
                                                              bool includeSensitive, int limit,
                                                              bool cancelSuperseded,
                                                              bool includeSourceThoughts) {
    auto self = shared_from_this();
    const std::string q(text::trim(query));
    if (q.empty() || limit < 1) {
        co_return HitList{};
    }
    const SearchVisibility flags{includeArchived, includeSensitive, includeSourceThoughts};
    // Without cancelSuperseded the counter is only read, so this search neither displaces another
    // nor gets displaced.
    const std::uint64_t mine = cancelSuperseded ? ++generation_ : generation_;
    auto superseded = [&] { return cancelSuperseded && generation_ != mine; };
    bool trySemantic = cancelSuperseded ? search::qualifiesForMeaningSearch(q) : true;
    // Waits for a cold model before joining the queue, so other passes are not held up meanwhile.
    if (trySemantic && embedding_ && !embedding_->isModelLoaded()) {
        trySemantic = co_await readinessWait();
        if (superseded()) {
            co_return std::nullopt;
        }
    }
    auto predecessor = takeTail();
    TailGuard guard(tail_);
    co_await predecessor->future();
    // Always yield once, so a search started right after this one supersedes it even when the
    // queue was empty.
    co_await onMain();
    if (superseded()) {
        co_return std::nullopt;
    }
    HitList hits = co_await runPass(q, trySemantic, flags, limit);
    guard.complete();
    if (superseded()) {
        co_return std::nullopt;
    }
    co_return hits;
}

Task<HitList> AiHybridRetrievalService::runPass(std::string query, bool trySemantic,
                                                SearchVisibility flags, int limit) {
    std::shared_ptr<SemanticSlot> semantic;
    if (trySemantic) {
        semantic = std::make_shared<SemanticSlot>();
        spawn(runSemantic(shared_from_this(), query, flags, semantic), "semantic stage");
    }
    // Extra candidates are fetched only when fusion may follow: limit 10 asks for 40 with an
    // embedding service, otherwise for 10.
    const std::size_t count =
        embedding_ && trySemantic ? semanticCandidateCount(limit) : static_cast<std::size_t>(limit);
    HitList keyword = co_await keywordStage(query, flags, count);
    HitList semanticHits;
    if (semantic) {
        semanticHits = co_await semantic->result.future();
    }
    // No semantic hits, whether from failure or no match, means the keyword list is cut back to
    // the limit.
    if (semanticHits.empty()) {
        co_return firstN(keyword, static_cast<std::size_t>(limit));
    }
    co_return fuseHybrid(keyword, static_cast<std::size_t>(limit), query, semanticHits);
}

Stream<HitList> AiHybridRetrievalService::searchProgressive(std::string query, bool includeArchived,
                                                            bool includeSensitive,
                                                            bool includeSourceThoughts, int limit) {
    auto run = std::make_shared<ProgressiveRun>();
    Stream<HitList> stream = run->controller.stream();
    run->query = std::string(text::trim(query));
    if (run->query.empty() || limit < 1) {
        run->controller.add(HitList{});
        run->controller.close();
        return stream;
    }
    run->flags = {includeArchived, includeSensitive, includeSourceThoughts};
    run->limit = limit;
    run->generation = ++generation_;
    run->eligible = embedding_ && search::qualifiesForMeaningSearch(run->query);
    run->warm = run->eligible && embedding_->isModelLoaded();
    // Joins the queue during the call itself, so passes run in call order whenever the spawned
    // task gets going.
    run->predecessor = takeTail();
    run->tail = tail_;
    // The controller lives inside the run, so its cancel callback holds the run weakly to avoid a
    // cycle.
    std::weak_ptr<ProgressiveRun> weak = run;
    run->controller.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancelled = true;
        }
    });
    spawn(runProgressive(shared_from_this(), run), "progressive search");
    return stream;
}

Task<void> AiHybridRetrievalService::runProgressive(std::shared_ptr<AiHybridRetrievalService> self,
                                                    std::shared_ptr<ProgressiveRun> run) {
    TailGuard guard(run->tail);
    // False once a newer search has raised the counter or the listener has cancelled. emit checks
    // only the cancellation, so superseding is tested before calling it.
    auto current = [&] { return self->generation_ == run->generation && !run->cancelled; };
    auto emit = [&](HitList hits) {
        if (!run->cancelled && !run->controller.isClosed()) {
            run->controller.add(std::move(hits));
        }
    };
    auto end = [&] {
        if (!run->controller.isClosed()) {
            run->controller.close();
        }
    };
    co_await run->predecessor->future();
    run->predecessor.reset();
    // Gives a search started right after this one the chance to supersede it before any stage
    // runs.
    co_await onMain();
    if (!current()) {
        guard.complete();
        end();
        co_return;
    }
    const auto limit = static_cast<std::size_t>(run->limit);
    std::shared_ptr<SemanticSlot> semantic;
    if (run->warm) {
        semantic = std::make_shared<SemanticSlot>();
        spawn(runSemantic(self, run->query, run->flags, semantic), "semantic stage");
    }
    HitList keyword;
    try {
        keyword = co_await self->keywordStage(
            run->query, run->flags, run->eligible ? semanticCandidateCount(run->limit) : limit);
    } catch (...) {
        // A keyword failure reaches the listener as a stream error, after the queue has been
        // released; semantic failures were already turned into empty lists.
        guard.complete();
        if (!run->controller.isClosed()) {
            run->controller.addError(std::current_exception());
        }
        end();
        co_return;
    }
    const HitList first = firstN(keyword, limit);
    HitList passResult = first;
    if (semantic) {
        // Keyword hits go out early only while the semantic stage is still working; if it has
        // finished, the listener gets a single, final list.
        if (!semantic->finished && current()) {
            emit(first);
        }
        HitList semanticHits = co_await semantic->result.future();
        if (!semanticHits.empty()) {
            passResult = fuseHybrid(keyword, limit, run->query, semanticHits);
        }
    }
    // Releases the queue before the possible wait for a cold model below, which can last as long
    // as readinessWait_.
    guard.complete();
    if (!current()) {
        end();
        co_return;
    }
    if (semantic) {
        emit(std::move(passResult));
        end();
        co_return;
    }
    emit(first);
    if (run->eligible) {
        // Bounded like the one-shot search, so a runtime that never answers cannot keep the
        // stream open.
        const bool ready = co_await self->readinessWait();
        if (ready && current()) {
            // The first tail is already completed, so the late semantic stage queues again as a
            // pass of its own.
            auto predecessor = self->takeTail();
            TailGuard late(self->tail_);
            co_await predecessor->future();
            if (!current()) {
                late.complete();
                end();
                co_return;
            }
            HitList semanticHits = co_await self->semanticStage(run->query, run->flags);
            late.complete();
            if (current() && !semanticHits.empty()) {
                // Fuses with the keyword hits kept from the first pass, so only the semantic stage
                // runs late.
                emit(fuseHybrid(keyword, limit, run->query, semanticHits));
            }
        }
    }
    end();
}

}  // namespace kestrova::retrieval
