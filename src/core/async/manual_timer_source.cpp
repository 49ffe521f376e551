/*
 * Keeps timers in a list beside a clock that is just a number, and fires them synchronously inside
 * advance(), on the caller's stack. Each timer is an entry with a due time and a sequence number
 * that breaks ties. Its handle refers to the entry weakly and cancels by clearing a flag; the
 * entry itself stays listed until an advance ends, so the queries skip inactive ones.
 */
#include "core/async/manual_timer_source.h"

#include <algorithm>
#include <cstdint>

namespace kestrova {

struct ManualTimerSource::Entry {
    std::chrono::milliseconds due{0};
    std::chrono::milliseconds interval{0};  // zero: one-shot
    std::uint64_t order = 0;
    bool active = true;
    Callback fn;
};

struct ManualTimerSource::State {
    std::chrono::milliseconds now{0};
    std::uint64_t nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> entries;
};

namespace {

class ManualHandle final : public TimerHandle {
  public:
    explicit ManualHandle(std::weak_ptr<void> entry, bool* active)
        : entry_(std::move(entry)), active_(active) {}
    // Like a main-loop timer, a dropped handle stops its timer.
    ~ManualHandle() override { cancel(); }
    ManualHandle(const ManualHandle&) = delete;
    ManualHandle& operator=(const ManualHandle&) = delete;
    void cancel() noexcept override {
        if (!entry_.expired()) {
            *active_ = false;
        }
    }
    bool isActive() const noexcept override { return !entry_.expired() && *active_; }

  private:
    std::weak_ptr<void> entry_;
    // Points into the entry, so it may be read or written only after entry_ is found unexpired.
    bool* active_;
};

}  // namespace

ManualTimerSource::ManualTimerSource() : state_(std::make_shared<State>()) {}
ManualTimerSource::~ManualTimerSource() = default;

std::unique_ptr<TimerHandle> ManualTimerSource::add(std::chrono::milliseconds delay,
                                                    std::chrono::milliseconds interval,
                                                    Callback fn) {
    auto entry = std::make_shared<Entry>();
    // A negative delay counts as zero. Such a timer still waits for an advance, and advance(0) is
    // enough to fire it.
    entry->due = state_->now + std::max(delay, std::chrono::milliseconds(0));
    entry->interval = interval;
    entry->order = state_->nextOrder++;
    entry->fn = std::move(fn);
    state_->entries.push_back(entry);
    return std::make_unique<ManualHandle>(std::weak_ptr<void>(entry), &entry->active);
}

std::unique_ptr<TimerHandle> ManualTimerSource::oneShot(std::chrono::milliseconds delay,
                                                        Callback fn) {
    return add(delay, std::chrono::milliseconds(0), std::move(fn));
}

std::unique_ptr<TimerHandle> ManualTimerSource::periodic(std::chrono::milliseconds interval,
                                                         Callback fn) {
    // An interval of zero would mark the entry as one-shot, so it is raised to 1 ms. Only the
    // repeat is raised: periodic(0) created at 0 fires at 0, 1 and 2 during advance(2).
    return add(interval, std::max(interval, std::chrono::milliseconds(1)), std::move(fn));
}

std::chrono::milliseconds ManualTimerSource::now() const {
    return state_->now;
}

void ManualTimerSource::advance(std::chrono::milliseconds by) {
    const auto target = state_->now + by;
    for (;;) {
        // The list is searched afresh for each firing, because the previous callback may have
        // added or cancelled timers.
        std::shared_ptr<Entry> next;
        for (const auto& e : state_->entries) {
            if (e->active && e->due <= target &&
                (!next || e->due < next->due || (e->due == next->due && e->order < next->order))) {
                next = e;
            }
        }
        if (!next) {
            break;
        }
        // The clock stops at each due time, so timers added by the callback count from there: a 10
        // ms timer that adds a 5 ms one fires both, at 10 and 15, within advance(20).
        state_->now = next->due;
        if (next->interval.count() > 0) {
            // Counted from the due time, not the target: with a 10 ms interval, advance(35) from 0
            // fires at 10, 20 and 30 and leaves 5 ms pending. The new order number puts the repeat
            // behind timers already waiting for the same moment.
            next->due += next->interval;
            next->order = state_->nextOrder++;
        } else {
            // Cleared before the callback runs, so its handle already reports inactive there.
            next->active = false;
        }
        // A copy: the callback may cancel or replace its own timer.
        const Callback fn = next->fn;
        fn();
    }
    state_->now = target;
    std::erase_if(state_->entries, [](const auto& e) { return !e->active; });
}

std::vector<std::chrono::milliseconds> ManualTimerSource::pendingDelays() const {
    std::vector<std::chrono::milliseconds> delays;
    for (const auto& e : state_->entries) {
        if (e->active) {
            delays.push_back(e->due - state_->now);
        }
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

std::size_t ManualTimerSource::activeCount() const {
    return static_cast<std::size_t>(std::count_if(state_->entries.begin(), state_->entries.end(),
                                                  [](const auto& e) { return e->active; }));
}

}  // namespace kestrova
