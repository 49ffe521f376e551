// One-at-a-time execution of asynchronous operations: each starts only after the one before it
// has finished, whether that succeeded or failed. A failure reaches only its own caller. The
// memory objects and the skill libraries each own one.
#pragma once

#include <functional>
#include <memory>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova::ai {

class AiSerialQueue {
  public:
    // Main thread. `operation` is started when its turn comes.
    template <typename T>
    Task<T> run(std::function<Task<T>()> operation) {
        return runOn<T>(state_, std::move(operation));
    }
    bool idle() const { return !state_->tail; }

  private:
    struct State {
        std::shared_ptr<Completer<void>> tail;
    };

    template <typename T>
    static Task<T> runOn(std::shared_ptr<State> state, std::function<Task<T>()> operation) {
        auto previous = state->tail;
        auto mine = std::make_shared<Completer<void>>();
        state->tail = mine;
        if (previous) {
            auto waiting = previous->future();
            co_await std::move(waiting);
        }
        auto finish = [state, mine] {
            mine->complete();
            if (state->tail == mine) {
                state->tail.reset();
            }
        };
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                finish();
            } else {
                T result = co_await operation();
                finish();
                co_return result;
            }
        } catch (...) {
            finish();
            throw;
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kestrova::ai
