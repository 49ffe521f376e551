// AsyncMutex: one holder at a time of a sequence that spans awaits on the main loop (a question
// put to the user and what follows from the answer); the others wait, in the order they came, and
// each goes on once the holder before it has let go. Taken and let go on the main loop only. A
// waiter's task runs to its turn: a task dropped while it waits would hold up those after it.
#pragma once

#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova {

class AsyncMutex {
  public:
    // The turn, held until it is destroyed or released; an empty one holds nothing.
    class Lock {
      public:
        Lock() = default;
        Lock(Lock&& other) noexcept : done_(std::move(other.done_)) {}
        Lock& operator=(Lock&& other) noexcept {
            if (this != &other) {
                release();
                done_ = std::move(other.done_);
            }
            return *this;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { release(); }

        void release() {
            if (auto done = std::exchange(done_, nullptr)) {
                done->complete();
            }
        }
        bool holds() const { return done_ != nullptr; }

      private:
        friend class AsyncMutex;
        explicit Lock(std::shared_ptr<Completer<>> done) : done_(std::move(done)) {}

        std::shared_ptr<Completer<>> done_;
    };

    // Ends with the turn once every earlier holder has let go (at once when none holds it).
    Task<Lock> lock() { return take(state_); }

  private:
    struct State {
        // The end of the latest turn handed out; the next taker waits for it.
        std::shared_ptr<Completer<>> last;
    };

    static Task<Lock> take(std::shared_ptr<State> state) {
        auto mine = std::make_shared<Completer<>>();
        auto before = std::exchange(state->last, mine);
        if (before) {
            auto waiting = before->future();
            co_await std::move(waiting);
        }
        co_return Lock(std::move(mine));
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kestrova
