/*
 * Runs prompt callbacks on the main loop: a delayed call becomes a one-shot timer owned by the
 * returned handle, while a frame call gives nothing back to cancel it with.
 */
#include <utility>

#include "app/prompts/root_prompt_ports.h"
#include "core/async/frame.h"
#include "core/async/timer.h"

namespace kestrova::app {
namespace {

struct TimerHandle final : PromptClock::Handle {
    explicit TimerHandle(Timer t) : timer(std::move(t)) {}
    Timer timer;
};

class MainLoopPromptClock final : public PromptClock {
  public:
    std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                  std::function<void()> fn) override {
        return std::make_unique<TimerHandle>(Timer::oneShot(delay, std::move(fn)));
    }
    // The namespace is spelled out because the plain name would find this method itself.
    void afterFrame(std::function<void()> fn) override { kestrova::afterFrame(std::move(fn)); }
};

}  // namespace

std::unique_ptr<PromptClock> mainLoopPromptClock() {
    return std::make_unique<MainLoopPromptClock>();
}

}  // namespace kestrova::app
