#include "core/prefs/preferences_save_failures.h"

#include <mutex>

namespace kestrova {

namespace {

// Process-wide by design (see the header): stores of any folder report to the one app handler.
struct FailureSlot {
    FailureSlot() {}  // NOLINT: a user-provided constructor keeps this out of constant init
    std::mutex mutex;
    std::function<void(std::exception_ptr)> handler;
};

FailureSlot& slot() {
    static FailureSlot s;
    return s;
}

}  // namespace

void setPreferencesSaveFailureHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(slot().mutex);
    slot().handler = std::move(handler);
}

void reportPreferencesSaveFailure(const std::exception_ptr& error) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(slot().mutex);
        handler = slot().handler;
    }
    if (handler) {
        handler(error);
    }
}

}  // namespace kestrova
