#include "ai_harness/kit/fake_loop_clock.h"

#include "core/async/main_loop.h"

namespace kestrova::ai::testing {

FakeLoopClock::~FakeLoopClock() {
    if (source_ != 0) {
        g_source_remove(source_);
    }
}

void FakeLoopClock::schedule() {
    if (source_ == 0 && !sleepers_.empty()) {
        // Low priority: everything the main loop can still run comes first.
        source_ = g_idle_add_full(G_PRIORITY_LOW, &FakeLoopClock::fireEarliest, this, nullptr);
    }
}

gboolean FakeLoopClock::fireEarliest(gpointer data) {
    auto* self = static_cast<FakeLoopClock*>(data);
    self->source_ = 0;
    if (!self->sleepers_.empty()) {
        auto first = self->sleepers_.begin();
        if (first->first.first > self->now_) {
            self->now_ = first->first.first;
        }
        Completer<> waiter = std::move(first->second);
        self->sleepers_.erase(first);
        waiter.complete();
    }
    self->schedule();
    return G_SOURCE_REMOVE;
}

Task<void> FakeLoopClock::sleep(std::chrono::milliseconds duration, CancellationToken token) {
    token.throwIfCancelled();
    const auto key = std::make_pair(now_ + duration, arrivals_++);
    Completer<> waiter;
    sleepers_.emplace(key, waiter);
    schedule();
    CancellationRegistration registration = token.onCancel([this, key] {
        const auto found = sleepers_.find(key);
        if (found != sleepers_.end()) {
            Completer<> cancelled = std::move(found->second);
            sleepers_.erase(found);
            cancelled.completeError(std::make_exception_ptr(OperationCancelled()));
        }
    });
    co_await waiter.future();
}

}  // namespace kestrova::ai::testing
