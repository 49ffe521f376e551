#include "app/startup/startup_sequence.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "core/async/completer.h"
#include "core/async/resume.h"
#include "core/log/debug_log.h"
#include "core/platform/error_hooks.h"
#include "core/platform/stack_trace.h"

namespace kestrova::app {

namespace {

// A started step runs up to its first real wait before start-up goes on, as "start" promises
// (work handed over from inside a coroutine would otherwise wait until start-up itself waits).
struct StartedRun {
    struct promise_type {
        StartedRun get_return_object() noexcept {
            return StartedRun{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            reportUncaughtError(std::current_exception(), "start-up step");
        }
    };
    std::coroutine_handle<promise_type> handle;
};

StartedRun runStarted(Task<void> work) {
    co_await std::move(work);
}

void startNow(Task<void> work) {
    detail::resumeNow(runStarted(std::move(work)).handle);
}

template <typename T>
Task<void> settleInto(Task<T> work, Completer<T> outcome) {
    try {
        outcome.complete(co_await std::move(work));
    } catch (...) {
        outcome.completeError(std::current_exception());
    }
}

// Starts `work` now and keeps its outcome for a later join.
template <typename T>
Completer<T> startJoinable(Task<T> work) {
    Completer<T> outcome;
    startNow(settleInto(std::move(work), outcome));
    return outcome;
}

// Started steps nobody waits for: their failure is only worth a debug line.
Task<void> runUnjoined(std::function<Task<void>()> step, std::string message) {
    try {
        auto work = step();
        co_await std::move(work);
    } catch (...) {
        debugLog(message, {}, std::current_exception());
    }
}

// Only debug builds write the lines, so only they pay for the trace.
std::string currentTrace() {
    return debugLogEnabled() ? captureStackTrace(1).text() : std::string();
}

Task<std::optional<db::DatabaseUpgradeFailure>> openOrClassify(
    std::function<Task<std::optional<db::DatabaseUpgradeFailure>>()> open) {
    try {
        auto work = open();
        co_return co_await std::move(work);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (auto failure = db::findDatabaseUpgradeFailure(error)) {
            co_return failure;
        }
        // Other open errors belong to the running app, which meets them on its first query.
        debugLog("Start-up database open failed", "DB_STARTUP", error);
        co_return std::nullopt;
    }
}

}  // namespace

Task<void> runStartup(StartupSteps steps) {
    {
        auto selfTest = steps.runSelfTest();
        co_await std::move(selfTest);
    }
    steps.bindUi();
    steps.installErrorHandlers();
    steps.showSplash();

    Completer<std::optional<db::DatabaseUpgradeFailure>> database =
        startJoinable(openOrClassify(steps.openDatabase));
    startNow(runUnjoined(steps.loadAppVersion, "App version lookup failed"));

    try {
        auto localAi = steps.startLocalAi();
        co_await std::move(localAi);
    } catch (...) {
        debugLog("Local AI runtime did not start: ", {}, std::current_exception(), currentTrace());
    }

    steps.silenceFrameworkLogging();
    startNow(runUnjoined(steps.startBackend, "Backend client did not start: "));

    Completer<design::ThemeStartupSnapshot> theme;
    try {
        theme = startJoinable(steps.loadThemeSnapshot());
    } catch (...) {
        theme.complete(design::ThemeStartupSnapshot{});
    }

    AppRouteRestorePlan plan;
    try {
        auto loading = steps.loadRoutePlan();
        plan = co_await std::move(loading);
    } catch (...) {
        debugLog("Failed to restore navigation state: ", {}, std::current_exception(),
                 currentTrace());
        plan = AppRouteRestorePlan{};
    }
    steps.configureRouter(plan);

    design::ThemeStartupSnapshot snapshot;
    try {
        auto joined = theme.future();
        snapshot = co_await std::move(joined);
    } catch (...) {
        snapshot = design::ThemeStartupSnapshot{};
    }

    std::optional<db::DatabaseUpgradeFailure> failure;
    {
        auto joined = database.future();
        failure = co_await std::move(joined);
    }
    if (failure) {
        auto recovered = steps.showDatabaseUpdateFailed(std::move(*failure));
        co_await std::move(recovered);
    }

    steps.runApp(snapshot);
}

}  // namespace kestrova::app
