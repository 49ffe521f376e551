// The process's error hooks: an error nobody caught is logged, reaches the error log and its
// reporter, and is otherwise handled.
#include "app/startup/global_error_handlers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/async/main_loop.h"
#include "core/error_report/error_providers.h"
#include "core/error_report/error_reporting.h"
#include "core/log/debug_log.h"
#include "core/platform/error_hooks.h"
#include "core/state/provider_container.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

TEST(GlobalErrorHandlers, AnUncaughtErrorIsRecordedAndThenOnlyLogged) {
    const fs::path home =
        fs::temp_directory_path() / ("kestrova-hooks-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    bindMainContext();
    std::vector<DebugLogEntry> lines;
    const DebugLogSink previous =
        setDebugLogSink([&](const DebugLogEntry& entry) { lines.push_back(entry); });

    installGlobalErrorHandlers(unavailableErrorReportTransport());
    const auto log = error_report::appErrorLog();
    const auto reporter = error_report::appErrorReporter();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(reporter, nullptr);
    installGlobalErrorHandlers(unavailableErrorReportTransport());  // a second call changes nothing
    EXPECT_EQ(error_report::appErrorLog(), log);
    ProviderContainer container;
    EXPECT_EQ(container.read(error_report::errorLogProvider), log);
    EXPECT_EQ(container.read(error_report::errorReporterProvider), reporter);

    reportUncaughtError(std::make_exception_ptr(std::runtime_error("escaped")), "timer");
    pumpMainLoop();
    EXPECT_EQ(log->recordedCount(), 1u);
    if (debugLogEnabled()) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().message, "Uncaught error: ");
        EXPECT_EQ(lines.back().error, "escaped");
    }
    setDebugLogSink(previous);
    fs::remove_all(home);
}

}  // namespace
}  // namespace kestrova::app
