/*
 * Brings errors from terminate, GLib log messages and direct callers together in
 * reportUncaughtError, which passes them to one replaceable handler or, without one, to the debug
 * log. The mutex is held only while the handler slot is copied or swapped, so the handler runs
 * unlocked and may be entered from several threads at once. Per-thread flags keep the two hooks
 * from reporting again while their own report is under way.
 */
#include "core/platform/error_hooks.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/log/debug_log.h"

namespace kestrova {
namespace {

// Constant-initialised so that errors reported while the process shuts down still find them.
constinit std::mutex handlerMutex;
// Shared ownership keeps a handler alive for a call already under way when another thread replaces
// it.
constinit std::shared_ptr<const UncaughtErrorHandler> handlerSlot;

std::terminate_handler previousTerminateHandler = nullptr;

[[noreturn]] void onTerminate() noexcept {
    // A second terminate while reporting (the handler itself failing hard) must not loop.
    static thread_local bool reporting = false;
    if (!reporting) {
        reporting = true;
        std::exception_ptr error = std::current_exception();
        if (!error) {
            error = std::make_exception_ptr(
                std::runtime_error("terminate called without an active exception"));
        }
        reportUncaughtError(error, "terminate");
        // The runtime's own handler prints the exception type before it aborts.
        if (previousTerminateHandler != nullptr) {
            previousTerminateHandler();
        }
    }
    std::abort();
}

void onGlibLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer userData) {
    // A handler that itself logs a warning in this domain would come back here on the same thread;
    // the flag skips the nested report, and the message is still printed below.
    static thread_local bool reporting = false;
    if (!reporting) {
        reporting = true;
        const bool critical = (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) != 0;
        try {
            reportUncaughtError(
                std::make_exception_ptr(std::runtime_error(message != nullptr ? message : "")),
                critical ? "glib-critical" : "glib-warning");
        } catch (...) {
        }
        reporting = false;
    }
    // Keep GLib's usual printing (and its fatal-warnings handling) for the same line.
    g_log_default_handler(domain, level, message, userData);
}

void logQuietly(std::string_view what, std::string_view context,
                const std::exception_ptr& error) noexcept {
    try {
        std::string message(what);
        message += " (";
        message += context;
        message += "): ";
        debugLog(message, "UNCAUGHT", error);
    } catch (...) {
    }
}

}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    // An empty function is stored as a null pointer, so passing one clears the handler.
    auto next =
        handler ? std::make_shared<const UncaughtErrorHandler>(std::move(handler)) : nullptr;
    std::shared_ptr<const UncaughtErrorHandler> previous;
    {
        std::lock_guard lock(handlerMutex);
        previous = std::exchange(handlerSlot, std::move(next));
    }
    return previous ? *previous : UncaughtErrorHandler();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the declared form takes a copy
void reportUncaughtError(std::exception_ptr error, std::string_view context) noexcept {
    std::shared_ptr<const UncaughtErrorHandler> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = handlerSlot;
    }
    if (handler) {
        try {
            (*handler)(error, context);
            return;
        } catch (...) {
            logQuietly("Error handler failed", context, std::current_exception());
        }
    }
    // Reached with no handler set or after one threw; in the second case the log gets both the
    // handler's failure and the original error.
    logQuietly("Uncaught error", context, error);
}

void installGlobalErrorHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A second set_terminate would return onTerminate itself and lose the earlier handler it
        // chains to; the once flag prevents that.
        previousTerminateHandler = std::set_terminate(onTerminate);
        g_log_set_handler(kKestrovaLogDomain,
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                      G_LOG_FLAG_FATAL),
                          onGlibLog, nullptr);
    });
}

}  // namespace kestrova
