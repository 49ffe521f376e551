// Helpers for tests of main-loop code: driving the loop until a condition holds, and catching
// what reaches the uncaught-error handler.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/async/main_loop.h"
#include "core/platform/error_hooks.h"

namespace kestrova::testing {

// Runs the main loop until `done()` holds; false when `limit` passes first.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const MainContextOwnership owner;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (g_main_context_iteration(mainContext(), FALSE) == FALSE) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return true;
}

// Records every uncaught error (message and context) while it lives.
class UncaughtErrors {
  public:
    struct Entry {
        std::string message;
        std::string context;
    };

    UncaughtErrors() {
        previous_ =
            setUncaughtErrorHandler([this](const std::exception_ptr& error, std::string_view ctx) {
                std::string message;
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    message = e.what();
                } catch (...) {
                    message = "<unknown>";
                }
                std::lock_guard lock(mutex_);
                entries_.push_back({std::move(message), std::string(ctx)});
            });
    }
    ~UncaughtErrors() { setUncaughtErrorHandler(std::move(previous_)); }
    UncaughtErrors(const UncaughtErrors&) = delete;
    UncaughtErrors& operator=(const UncaughtErrors&) = delete;

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    UncaughtErrorHandler previous_;
};

}  // namespace kestrova::testing
