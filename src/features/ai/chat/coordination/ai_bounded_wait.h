// Waiting for work that may hang, at most for a while: true when the work ended in time. The
// work goes on after a time-out; only the wait ends.
#pragma once

#include <chrono>
#include <memory>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/timer.h"

namespace kestrova::ai {

inline Task<bool> waitAtMost(Task<void> work, std::chrono::milliseconds limit) {
    struct Race {
        Completer<> decided;
        bool inTime = false;
        Timer timer;
    };
    auto race = std::make_shared<Race>();
    race->timer = Timer::oneShot(limit, [weak = std::weak_ptr<Race>(race)] {
        const auto r = weak.lock();
        if (r && !r->decided.isCompleted()) {
            r->decided.complete();
        }
    });
    spawn(
        [](Task<void> task, std::shared_ptr<Race> r) -> Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                // The caller only learns whether the work ended in time.
            }
            if (!r->decided.isCompleted()) {
                r->inTime = true;
                r->decided.complete();
            }
        }(std::move(work), race),
        "bounded wait");
    co_await race->decided.future();
    race->timer.cancel();
    co_return race->inTime;
}

}  // namespace kestrova::ai
