#include "app/startup/global_error_handlers.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/async/main_loop.h"
#include "core/error_log/fatal_signal_marker.h"
#include "core/error_report/error_reporting.h"
#include "core/log/debug_log.h"
#include "core/platform/error_hooks.h"
#include "db/startup/upgrade_failure.h"
#include "features/feedback/services/feedback_system_info.h"

namespace kestrova::app {

namespace {

class UnavailableTransport final : public error_report::ErrorReportTransport {
  public:
    void send(const error_report::Json&,
              std::function<void(error_report::ErrorReportSendResult)> done) override {
        // The reporter expects its answer on the main loop, never inside send().
        runOnMain([done = std::move(done)] { done(error_report::ErrorReportRetryLater{}); });
    }
};

}  // namespace

void installGlobalErrorHandlers(std::shared_ptr<error_report::ErrorReportTransport> transport) {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // Terminate and our own GLib warnings reach the hook; GLib still prints them as it would.
    kestrova::installGlobalErrorHandlers();
    // The innermost handler: an error nobody caught is a debug line, and the process goes on.
    setUncaughtErrorHandler([](std::exception_ptr error, std::string_view context) {
        debugLog("Uncaught error: ", context, error);
    });
    // The log puts itself in front of that handler and hands every entry to the reporter.
    error_report::installErrorReporting(std::move(transport), []() -> std::optional<std::string> {
        return feedback::loadFeedbackSystemInfo().osVersion;
    });
    // A full disk is no fault of the app: the note that could not be saved says so and saves
    // again once there is room, and asking to send a report of it (with a log the same disk
    // could not take) only alarms. Told apart by SQLite's and the system's codes, never by text.
    if (auto log = error_report::appErrorLog()) {
        log->setReportable(
            [](const std::exception_ptr& error) { return !db::isDiskFullError(error); });
    }
    // A run that a fatal signal ended could write nothing but a marker: it becomes this run's
    // first entry, so the user sees it in the log and is asked about the report.
    try {
        const auto marker = error_log::fatalSignalMarkerPath();
        if (auto crash = error_log::takeFatalSignalMarker(marker);
            crash && error_report::appErrorLog()) {
            error_report::appErrorLog()->record(
                std::make_exception_ptr(
                    std::runtime_error("The app stopped unexpectedly: " + crash->signal)),
                StackTrace(std::move(crash->frames)), "platform", error_log::kPreviousRunContext);
        }
        error_log::installFatalSignalMarker(marker);
    } catch (...) {
        debugLog("Fatal-signal marker not set up", "ERROR_LOG", std::current_exception());
    }
}

std::shared_ptr<error_report::ErrorReportTransport> unavailableErrorReportTransport() {
    return std::make_shared<UnavailableTransport>();
}

}  // namespace kestrova::app
