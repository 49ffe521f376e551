#include "core/async/resume.h"

#include <deque>

namespace kestrova::detail {
namespace {

struct ResumeLoop {
    std::deque<std::coroutine_handle<>> ready;
};

// The innermost loop currently running on this thread. A callback that runs a nested main loop
// (a modal wait, runUntilComplete inside a coroutine) starts its own, so an outer loop that is
// blocked further down the stack never holds work that the nested one needs.
thread_local ResumeLoop* innermost = nullptr;

}  // namespace

void resumeNow(std::coroutine_handle<> handle) noexcept {
    ResumeLoop loop;
    ResumeLoop* const outer = innermost;
    innermost = &loop;
    handle.resume();
    while (!loop.ready.empty()) {
        const std::coroutine_handle<> next = loop.ready.front();
        loop.ready.pop_front();
        next.resume();
    }
    innermost = outer;
}

void transferTo(std::coroutine_handle<> handle) noexcept {
    if (innermost != nullptr) {
        innermost->ready.push_back(handle);
    } else {
        resumeNow(handle);
    }
}

}  // namespace kestrova::detail
