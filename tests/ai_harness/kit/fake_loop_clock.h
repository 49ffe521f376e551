// A clock for tool-loop tests: time stands still until every coroutine that can run has run,
// then jumps to the earliest pending sleep and wakes it. A 900-second deadline takes no time.
#pragma once

#include <glib.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai::testing {

class FakeLoopClock final : public AiLoopClock {
  public:
    FakeLoopClock() = default;
    ~FakeLoopClock() override;
    FakeLoopClock(const FakeLoopClock&) = delete;
    FakeLoopClock& operator=(const FakeLoopClock&) = delete;

    std::chrono::milliseconds now() const override { return now_; }
    Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) override;
    std::unique_ptr<AiLoopTimer> schedule(std::chrono::milliseconds duration,
                                          UniqueFunction<void()> callback) override;

    // Moves time on by hand (wakes nothing by itself).
    void advance(std::chrono::milliseconds by) { now_ += by; }
    std::size_t pendingSleeps() const { return sleepers_.size(); }

  private:
    using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;
    class FakeTimer;

    static gboolean fireEarliest(gpointer self);
    void wakeLater();
    Key add(std::chrono::milliseconds duration, UniqueFunction<void()> fire);

    std::chrono::milliseconds now_{0};
    // (deadline, arrival) → what to run then.
    std::map<Key, UniqueFunction<void()>> sleepers_;
    std::uint64_t arrivals_ = 0;
    guint source_ = 0;
};

}  // namespace kestrova::ai::testing
