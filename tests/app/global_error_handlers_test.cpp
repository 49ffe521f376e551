// The process's error hooks: an error nobody caught is logged, reaches the error log and its
// reporter, and is otherwise handled; a full disk is logged but never becomes a report.
#include "app/startup/global_error_handlers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/main_loop.h"
#include "core/error_report/error_providers.h"
#include "core/error_report/error_reporting.h"
#include "core/log/debug_log.h"
#include "core/platform/error_hooks.h"
#include "core/platform/file_system_error.h"
#include "core/state/provider_container.h"
#include "db/query/errors.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

// The hooks are installed once a process, over the data folder of that moment: every test of the
// process shares one, removed when the process ends.
const fs::path& processHome() {
    // Creates the folder and points the data home at it when first built. A test has to call the
    // enclosing function before installing the hooks, or they would open their log in the user's
    // own data folder.
    struct Home {
        fs::path path = fs::temp_directory_path() / ("kestrova-hooks-" + std::to_string(getpid()));
        Home() {
            fs::create_directories(path);
            // The last argument replaces a value that is already set.
            setenv("XDG_DATA_HOME", path.c_str(), 1);
        }
        ~Home() {
            // Taking an error code keeps a failed removal from throwing out of a destructor while
            // the process ends.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Home home;
    return home.path;
}

TEST(GlobalErrorHandlers, AnUncaughtErrorIsRecordedAndThenOnlyLogged) {
    processHome();
    bindMainContext();
    std::vector<DebugLogEntry> lines;
    // The sink writes to a local vector, so the previous sink is put back before the test ends.
    const DebugLogSink previous =
        setDebugLogSink([&](const DebugLogEntry& entry) { lines.push_back(entry); });

    installGlobalErrorHandlers(unavailableErrorReportTransport());
    const auto log = error_report::appErrorLog();
    const auto reporter = error_report::appErrorReporter();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(reporter, nullptr);
    installGlobalErrorHandlers(unavailableErrorReportTransport());  // a second call changes nothing
    EXPECT_EQ(error_report::appErrorLog(), log);
    // Built without overrides, so the providers have to give the same log and reporter that the
    // hooks installed.
    ProviderContainer container;
    EXPECT_EQ(container.read(error_report::errorLogProvider), log);
    EXPECT_EQ(container.read(error_report::errorReporterProvider), reporter);

    reportUncaughtError(std::make_exception_ptr(std::runtime_error("escaped")), "timer");
    // Runs the work waiting on the main loop before the results are read.
    pumpMainLoop();
    EXPECT_EQ(log->recordedCount(), 1u);
    // The sink is checked only when debug logging is on; the error log's count above holds either
    // way.
    if (debugLogEnabled()) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().message, "Uncaught error: ");
        EXPECT_EQ(lines.back().error, "escaped");
    }
    setDebugLogSink(previous);
}

// Counts newline characters, so a last line without one is left out. The callers compare a count
// before with a count after.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Gives an exception of type std::runtime_error that carries the given one inside it. The inner
// one is thrown and caught first because std::throw_with_nested picks up the exception being
// handled at that moment.
template <typename Inner>
std::exception_ptr nestedIn(const Inner& inner, const std::string& outer) {
    try {
        try {
            throw inner;
        } catch (...) {
            std::throw_with_nested(std::runtime_error(outer));
        }
    } catch (...) {
        return std::current_exception();
    }
}

// Occurrences of every report waiting: one more for each error that became a report (the same
// fault twice makes one report of two).
long long reportedSoFar(const error_report::ErrorReporter& reporter) {
    // Occurrences are summed because the number of reports would not change when a fault joins an
    // existing one: a report going from 1 to 2 occurrences still raises this total by 1.
    long long total = 0;
    for (const auto& report : reporter.waiting()) {
        total += report.occurrences;
    }
    return total;
}

TEST(GlobalErrorHandlers, AFullDiskIsLoggedButNeverReportedTellingItByCodeNotByText) {
    const fs::path& home = processHome();
    bindMainContext();
    installGlobalErrorHandlers(unavailableErrorReportTransport());
    const auto log = error_report::appErrorLog();
    const auto reporter = error_report::appErrorReporter();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(reporter, nullptr);

    struct Case {
        const char* what;
        std::exception_ptr error;
        bool reported;
    };
    // The rows come in contrasts. FileSystemError is silent with ENOSPC but reported with ENOENT,
    // and the text of SQLite's full disk is reported when a plain runtime error carries it. In the
    // wrapped row only the inner exception has the code, so the check has to look through the
    // nesting.
    const std::vector<Case> cases = {
        {"SQLite's full disk",
         std::make_exception_ptr(db::SqliteException(SQLITE_FULL, "database or disk is full")),
         false},
        {"an SQLite write refused for want of space",
         std::make_exception_ptr(
             db::SqliteException(SQLITE_IOERR_WRITE, "disk I/O error", "", ENOSPC)),
         false},
        {"a file write without space",
         std::make_exception_ptr(FileSystemError(ENOSPC, home / "copy.md", "write")), false},
        {"a full disk inside a wrapper",
         nestedIn(db::SqliteException(SQLITE_FULL, "database or disk is full"), "save failed"),
         false},
        {"a fault whose text only speaks of a full disk",
         std::make_exception_ptr(std::runtime_error("database or disk is full")), true},
        {"a constraint failure naming the disk",
         std::make_exception_ptr(
             db::SqliteException(SQLITE_CONSTRAINT_UNIQUE, "disk is full of duplicates")),
         true},
        {"a file that is not there",
         std::make_exception_ptr(FileSystemError(ENOENT, home / "gone.md", "open")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and reporter belong to the whole process and already hold earlier errors, so
        // each row takes its own starting counts and checks the difference.
        const auto recorded = log->recordedCount();
        // The store is used only inside the callback, which returns a plain number.
        const auto lines = log->withStore(
            [](const error_log::ErrorLogStore* store) { return lineCount(store->readAll()); });
        const auto reported = reportedSoFar(*reporter);
        reportUncaughtError(c.error, "timer");
        pumpMainLoop();
        EXPECT_EQ(log->recordedCount(), recorded + 1);
        EXPECT_EQ(log->withStore([](const error_log::ErrorLogStore* store) {
            return lineCount(store->readAll());
        }),
                  lines + 1)
            << "every error the hook sees is written to the log";
        // A full disk adds a log line but leaves this total as it was; the other rows raise both
        // by one.
        EXPECT_EQ(reportedSoFar(*reporter), reported + (c.reported ? 1 : 0));
    }
}

}  // namespace
}  // namespace kestrova::app
