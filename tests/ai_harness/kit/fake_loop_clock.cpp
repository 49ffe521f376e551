/*
 * Runs sleeps and timers in virtual time on the GLib main loop. Both kinds share one map sorted by
 * deadline, and a single idle source takes the earliest entry, moves the time to its deadline,
 * runs it and queues itself again while entries remain. The clock must outlive its timers and
 * sleeping coroutines, because they hold a plain pointer to it.
 */
#include "ai_harness/kit/fake_loop_clock.h"

#include "core/async/main_loop.h"

namespace kestrova::ai::testing {

class FakeLoopClock::FakeTimer final : public AiLoopTimer {
  public:
    FakeTimer(FakeLoopClock* clock, Key key) : clock_(clock), key_(key) {}
    // Destroying the handle cancels the callback. After firing, the key is already gone and the
    // erase does nothing.
    ~FakeTimer() override { clock_->sleepers_.erase(key_); }

  private:
    FakeLoopClock* clock_;
    Key key_;
};

FakeLoopClock::~FakeLoopClock() {
    if (source_ != 0) {
        g_source_remove(source_);
    }
}

void FakeLoopClock::wakeLater() {
    if (source_ == 0 && !sleepers_.empty()) {
        // Low priority: everything the main loop can still run comes first.
        source_ = g_idle_add_full(G_PRIORITY_LOW, &FakeLoopClock::fireEarliest, this, nullptr);
    }
}

gboolean FakeLoopClock::fireEarliest(gpointer data) {
    auto* self = static_cast<FakeLoopClock*>(data);
    // Reset before the callback runs, so that a new sleep added by it can queue the next source;
    // this one ends on return.
    self->source_ = 0;
    if (!self->sleepers_.empty()) {
        auto first = self->sleepers_.begin();
        // Time may already be past the deadline after a manual advance, and must not go back.
        if (first->first.first > self->now_) {
            self->now_ = first->first.first;
        }
        UniqueFunction<void()> fire = std::move(first->second);
        // Erased before the call, because the callback may itself add or remove entries.
        self->sleepers_.erase(first);
        fire();
    }
    self->wakeLater();
    return G_SOURCE_REMOVE;
}

FakeLoopClock::Key FakeLoopClock::add(std::chrono::milliseconds duration,
                                      UniqueFunction<void()> fire) {
    // The arrival number keeps keys unique and fires equal deadlines in the order they were added.
    const Key key{now_ + duration, arrivals_++};
    sleepers_.emplace(key, std::move(fire));
    wakeLater();
    return key;
}

std::unique_ptr<AiLoopTimer> FakeLoopClock::schedule(std::chrono::milliseconds duration,
                                                     UniqueFunction<void()> callback) {
    return std::make_unique<FakeTimer>(this, add(duration, std::move(callback)));
}

Task<void> FakeLoopClock::sleep(std::chrono::milliseconds duration, CancellationToken token) {
    token.throwIfCancelled();
    Completer<> waiter;
    const Key key = add(duration, [waiter]() mutable { waiter.complete(); });
    CancellationRegistration registration = token.onCancel([this, key, waiter]() mutable {
        // Whoever removes the entry completes the waiter, so a cancellation after the wake-up has
        // no effect.
        if (sleepers_.erase(key) > 0) {
            waiter.completeError(std::make_exception_ptr(OperationCancelled()));
        }
    });
    co_await waiter.future();
}

}  // namespace kestrova::ai::testing
