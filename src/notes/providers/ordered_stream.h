// Turns each event of a stream into a value that needs an await (list rows into notes, a folder
// list that may first need a repair), one event after another in arrival order, for a stream
// holder's build. The work and its subscription belong to that build and end with it.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/async/stream.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/state/ref.h"

namespace kestrova::notes {

namespace detail {

template <typename T, typename U>
struct OrderedPump {
    StreamController<U> out;
    StreamSubscription in;
    std::deque<T> queue;
    bool draining = false;
    std::function<Task<std::optional<U>>(T)> step;
};

template <typename T, typename U>
Task<void> drainOrderedPump(std::weak_ptr<OrderedPump<T, U>> weak) {
    while (true) {
        auto state = weak.lock();
        if (!state) {
            co_return;
        }
        if (state->queue.empty()) {
            state->draining = false;
            co_return;
        }
        T next = std::move(state->queue.front());
        state->queue.pop_front();
        auto step = state->step;
        state.reset();  // the build may end while the step runs
        std::optional<U> produced;
        std::exception_ptr error;
        try {
            auto running = step(std::move(next));
            produced = co_await std::move(running);
        } catch (...) {
            error = std::current_exception();
        }
        state = weak.lock();
        if (!state) {
            co_return;
        }
        if (error) {
            state->out.addError(error);
        } else if (produced) {
            state->out.add(std::move(*produced));
        }
    }
}

}  // namespace detail

// `step` gives nullopt to pass nothing on for an event; its failure becomes an error event.
template <typename U, typename T>
Stream<U> orderedAsyncMap(const Ref& ref, Stream<T> source,
                          std::function<Task<std::optional<U>>(T)> step) {
    using State = detail::OrderedPump<T, U>;
    auto state = std::make_shared<State>();
    state->step = std::move(step);
    std::weak_ptr<State> weak = state;
    state->in = source.listen(
        [weak](T value) {
            const auto s = weak.lock();
            if (!s) {
                return;
            }
            s->queue.push_back(std::move(value));
            if (!s->draining) {
                s->draining = true;
                spawn(detail::drainOrderedPump<T, U>(weak), "ordered stream");
            }
        },
        [weak](std::exception_ptr error) {
            if (const auto s = weak.lock()) {
                s->out.addError(std::move(error));
            }
        });
    Stream<U> result = state->out.stream();
    ref.onDispose([state]() mutable {
        state->in.cancel();
        state.reset();
    });
    return result;
}

// Passes a value on only when it differs from the one before.
template <typename T>
Stream<T> distinct(Stream<T> stream) {
    auto last = std::make_shared<std::optional<T>>();
    return stream.where([last](const T& value) {
        // Compared through has_value(): for an optional T, `*last == value` would take an empty
        // `last` as equal to a first value of nullopt and swallow it.
        if (last->has_value() && **last == value) {
            return false;
        }
        *last = value;
        return true;
    });
}

}  // namespace kestrova::notes
