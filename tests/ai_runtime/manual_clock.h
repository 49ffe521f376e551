// A loop clock whose time moves only when the test says so; due callbacks run then.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai::testing {

// Holds the scheduled callbacks in a map by id and runs them inside advance(), on the caller's
// stack. Its timers point back to it, so it has to outlive them.
class ManualClock final : public AiLoopClock {
  public:
    class Timer final : public AiLoopTimer {
      public:
        Timer(ManualClock* clock, std::uint64_t id) : clock_(clock), id_(id) {}
        // Dropping the timer cancels its callback; once that has run, the id is gone and the erase
        // does nothing.
        ~Timer() override { clock_->due_.erase(id_); }

      private:
        ManualClock* clock_;
        std::uint64_t id_;
    };

    std::chrono::milliseconds now() const override { return now_; }
    // Returns at once and leaves the time alone, so waits in the loop cost nothing.
    Task<void> sleep(std::chrono::milliseconds, CancellationToken) override { co_return; }
    std::unique_ptr<AiLoopTimer> schedule(std::chrono::milliseconds duration,
                                          UniqueFunction<void()> callback) override {
        const auto id = ++ids_;
        due_.emplace(id, std::make_pair(now_ + duration, std::move(callback)));
        return std::make_unique<Timer>(this, id);
    }
    void advance(std::chrono::milliseconds by) {
        now_ += by;
        // Goes by id, so callbacks due in the same step run in the order they were scheduled, not
        // by due time, and each sees the new time.
        for (auto it = due_.begin(); it != due_.end();) {
            if (it->second.first <= now_) {
                // Moved out and erased first, so a callback that drops its own timer does not
                // destroy the function being run.
                auto callback = std::move(it->second.second);
                it = due_.erase(it);
                callback();
            } else {
                ++it;
            }
        }
    }
    std::size_t pending() const { return due_.size(); }

  private:
    std::chrono::milliseconds now_{0};
    std::uint64_t ids_ = 0;
    std::map<std::uint64_t, std::pair<std::chrono::milliseconds, UniqueFunction<void()>>> due_;
};

}  // namespace kestrova::ai::testing
