/*
 * Exercises an error log over real files, in a fresh temporary directory for each fixture test.
 * Most tests build the log with makeLog, which hands it a file store, a build callback that counts
 * its calls, and a clock that reads now_. An error passed to record, or reported through the
 * process-wide hook, can end in two places: a line in errors.log and an entry for the listener.
 * The tests compare the two, since past the run cap or without a store the listener still hears
 * errors that no file receives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error_log/error_log.h"
#include "core/error_log/error_log_excerpt.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"

namespace kestrova::error_log {
namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// Keeps a copy of each entry, so a test can inspect what was heard after record has returned,
// including entries that never reached the file.
struct Recorder : ErrorLogListener {
    std::vector<ErrorLogEntry> entries;
    int cleared = 0;
    void onEntry(const ErrorLogEntry& entry) override { entries.push_back(entry); }
    void onCleared() override { ++cleared; }
};

class ErrorLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes that run side by side out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("kestrova-error-log-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again. Lines left by an earlier process would break the
        // exact line counts and file sizes.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Both lambdas hold this, so the log must not be used once the fixture is gone. The clock
    // lambda reads now_ at each call, which lets a test move time by changing the field.
    std::shared_ptr<ErrorLog> makeLog(std::optional<std::string> build = "1.6.0+212") {
        return std::make_shared<ErrorLog>(
            std::make_unique<FileErrorLogStore>(dir_),
            [this, build] {
                ++captures_;
                return build;
            },
            [this] { return now_; });
    }
    // A missing file reads as an empty string, so callers cannot tell it from an empty file.
    std::string current() const {
        return readFileIfExists(dir_ / "errors.log").value_or(std::string());
    }

    fs::path dir_;
    // This is 2025-12-06T05:46:40.123456Z. Its last three digits are not zero, so LineFormat gets
    // six fractional digits from it.
    Instant now_{microseconds(1'765'000'000'123'456)};
    // Counts calls of the build callback. It stands still when record returns without capturing an
    // entry.
    int captures_ = 0;
};

// Passes no build and an empty stack trace, which is why the expected lines show "b?" and "no app
// frames".
ErrorLogEntry entryAt(Instant time, std::optional<std::string> context) {
    return ErrorLogEntry::capture(std::nullopt, context,
                                  std::make_exception_ptr(std::runtime_error("boom")), "platform",
                                  StackTrace(), time);
}

TEST_F(ErrorLogTest, LineFormat) {
    // With no microseconds beyond the millisecond, the line prints .123 and not .123000.
    const Instant whole{microseconds(1'765'000'000'123'000)};
    struct Case {
        ErrorLogEntry entry;
        std::string line;
    };
    // A context of blanks loses its brackets altogether. A line feed with its indentation shrinks
    // to one space, which keeps an entry on one line of the file.
    const std::vector<Case> cases = {
        {entryAt(now_, std::nullopt),
         "2025-12-06T05:46:40.123456Z b? platform runtime_error: boom | no app frames"},
        {entryAt(whole, "  "),
         "2025-12-06T05:46:40.123Z b? platform runtime_error: boom | no app frames"},
        {entryAt(whole, "gdk\n  pixbuf"),
         "2025-12-06T05:46:40.123Z b? platform [gdk pixbuf] runtime_error: boom | no app frames"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.toLogLine(), c.line);
    }
    ErrorLogEntry framed = entryAt(whole, std::nullopt);
    framed.build = "1.6.0+212";
    // Six frames go in and five come out. The build_id item takes one of the five places, so d.cpp
    // is the last shown and e.cpp is dropped.
    framed.frames = {"build_id=ab", "a.cpp:1 f", "b.cpp:2 g",
                     "c.cpp:3 h",   "d.cpp:4 i", "e.cpp:5 j"};
    EXPECT_EQ(framed.toLogLine(),
              "2025-12-06T05:46:40.123Z b1.6.0+212 platform runtime_error: boom | build_id=ab > "
              "a.cpp:1 f > b.cpp:2 g > c.cpp:3 h > d.cpp:4 i");
}

TEST_F(ErrorLogTest, RunCapAndOverflowNotices) {
    auto log = makeLog();
    auto listener = std::make_shared<Recorder>();
    log->setListener(listener);
    const auto error = std::make_exception_ptr(std::runtime_error("same"));
    // The clock stands still here, so 500 equal errors at one instant are all heard and written.
    // Repeats are held back only after the cap is reached.
    for (int i = 0; i < 500; ++i) {
        log->record(error, StackTrace(), "platform");
    }
    EXPECT_EQ(listener->entries.size(), 500U);
    const std::string full = current();

    log->record(error, StackTrace(), "platform");  // 501st: heard, not written
    EXPECT_EQ(current(), full);
    EXPECT_EQ(listener->entries.size(), 501U);
    log->record(error, StackTrace(), "platform");  // same fault within 2 s: nobody hears
    EXPECT_EQ(listener->entries.size(), 501U);
    // The quiet period belongs to one fault: a different error at the same instant is heard at
    // once.
    log->record(std::make_exception_ptr(std::logic_error("other")), StackTrace(), "platform");
    EXPECT_EQ(listener->entries.size(), 502U);
    // Exactly 2 s after the 501st call the same fault is heard again, so the end of the period is
    // already outside it.
    now_ += microseconds(2'000'000);
    log->record(error, StackTrace(), "platform");
    EXPECT_EQ(listener->entries.size(), 503U);
    // The copy in full was taken before the 501st call, and later calls left the file as it was.
    EXPECT_EQ(splitLogLines(full).size(), 500U);

    // Without a listener, calls past the cap do not even capture the entry.
    log->setListener(nullptr);
    // Capturing an entry asks for the build, so an unchanged count shows that no entry was made.
    const int before = captures_;
    log->record(error, StackTrace(), "platform");
    EXPECT_EQ(captures_, before);
    EXPECT_FALSE(log->accepting());
}

// The file holds 131000 bytes and the new line needs 100, which would pass the limit. The old
// content therefore moves whole to errors.1.log, and the new line starts an empty errors.log.
TEST_F(ErrorLogTest, RotatesBeforePassingTheLimit) {
    FileErrorLogStore store(dir_);
    { std::ofstream(dir_ / "errors.log") << std::string(131000, 'x'); }
    store.append(std::string(99, 'y'));  // 100 bytes with the line feed
    EXPECT_EQ(fs::file_size(dir_ / "errors.1.log"), 131000U);
    EXPECT_EQ(current(), std::string(99, 'y') + "\n");

    // A line longer than the limit still goes whole into the (empty) current file.
    store.clear();
    store.append(std::string(140000, 'z'));
    // 140000 characters and the line feed. No errors.1.log appears, because clear removed the
    // earlier one and there was no current content to move.
    EXPECT_EQ(fs::file_size(dir_ / "errors.log"), 140001U);
    EXPECT_FALSE(fs::exists(dir_ / "errors.1.log"));
}

TEST_F(ErrorLogTest, AnOversizedFileIsReadOnlyFromItsLastWholeLines) {
    FileErrorLogStore store(dir_);
    {
        std::ofstream out(dir_ / "errors.1.log");
        // Writes 3,088,890 bytes in all, more than the store reads back from one file.
        for (int i = 0; i < 200000; ++i) {
            out << "old line " << i << "\n";
        }
    }
    store.append("newest");
    const std::string all = store.readAll();
    // Allows one read limit for each of the two files, errors.1.log and errors.log.
    EXPECT_LE(all.size(), 2 * FileErrorLogStore::kMaxReadBytes);
    EXPECT_EQ(all.rfind("old line ", 0), 0U);  // starts at a whole line
    EXPECT_NE(all.find("old line 199999\nnewest\n"), std::string::npos);
    // The size is that of the files on disk, not of the shortened text that readAll returns.
    EXPECT_GT(store.sizeInBytes(), FileErrorLogStore::kMaxReadBytes);
}

// With a null store there is no file to count or attach, so the summary equals a default one and
// the attachment is absent. Recording and clearing still reach the listener.
TEST_F(ErrorLogTest, StoreThatCannotOpenStillFeedsTheListener) {
    ErrorLog log(nullptr, [] { return std::nullopt; });
    auto listener = std::make_shared<Recorder>();
    log.setListener(listener);
    log.record(std::make_exception_ptr(std::runtime_error("x")), StackTrace(), "platform");
    EXPECT_EQ(listener->entries.size(), 1U);
    EXPECT_EQ(summarizeErrorLog(log), ErrorLogSummary{});
    EXPECT_FALSE(errorLogAttachment(log).has_value());
    log.clear();
    EXPECT_EQ(listener->cleared, 1);
}

// Known secrets fed through every way into the log: error text, context, source, build label,
// and the process-wide hook. None may reach the file or the listener.
TEST_F(ErrorLogTest, NoSecretReachesTheFileOrTheListener) {
    const std::vector<std::string> secrets = {"hunter2", "sk_live_9f86d081884c7d659a2f",
                                              "ana@example.org", "My secret diary"};
    // The build label comes from a callback and not from the error, so it needs its own secret
    // here.
    auto log = makeLog("1.0 password=hunter2");
    auto listener = std::make_shared<Recorder>();
    log->setListener(listener);
    log->record(std::make_exception_ptr(std::runtime_error(
                    "auth failed for ana@example.org password=hunter2 title: My secret diary")),
                StackTrace(), "platform");
    log->record(std::make_exception_ptr(
                    std::out_of_range("key sk_live_9f86d081884c7d659a2f 'My secret diary'")),
                StackTrace(), "platform token=hunter2",
                std::string_view("sync ana@example.org apikey: sk_live_9f86d081884c7d659a2f"));
    {
        // The hook works only while this object lives, so the third error has to be reported
        // inside the block.
        const ErrorLogHook hook(log);
        reportUncaughtError(std::make_exception_ptr(std::runtime_error(
                                "Bearer sk_live_9f86d081884c7d659a2f body=My secret diary")),
                            "glib-critical ana@example.org");
    }
    std::string heard;
    for (const auto& e : listener->entries) {
        // The fields are added next to the log line because that line leaves some out:
        // reportMessage is separate text, and frames past the fifth are not printed.
        heard += e.toLogLine() + e.reportMessage + e.source + e.context.value_or("") + "\n";
        for (const auto& f : e.frames)
            heard += f;
    }
    const std::string written = current();
    // Three lines show that each error was written, so the searches below cannot pass merely
    // because the file is empty.
    EXPECT_EQ(splitLogLines(written).size(), 3U);
    for (const auto& secret : secrets) {
        EXPECT_EQ(written.find(secret), std::string::npos) << secret << "\n" << written;
        EXPECT_EQ(heard.find(secret), std::string::npos) << secret << "\n" << heard;
    }
}

TEST_F(ErrorLogTest, HookRecordsAndKeepsThePreviousHandler) {
    std::vector<std::string> seen;
    // The call returns the handler it replaces. The last statement puts that one back, since this
    // lambda refers to the local vector seen.
    const auto restore = setUncaughtErrorHandler(
        [&seen](std::exception_ptr, std::string_view context) { seen.emplace_back(context); });
    auto log = makeLog();
    {
        const ErrorLogHook hook(log);
        reportUncaughtError(std::make_exception_ptr(std::runtime_error("a")), "glib-warning");
        reportUncaughtError(std::make_exception_ptr(std::runtime_error("b")), "timer");
    }
    // The hook is gone by now, so this error reaches only the earlier handler: three contexts in
    // seen, two lines in the file.
    reportUncaughtError(std::make_exception_ptr(std::runtime_error("c")), "after");
    EXPECT_EQ(seen, (std::vector<std::string>{"glib-warning", "timer", "after"}));
    const std::string written = current();
    const auto lines = splitLogLines(written);
    ASSERT_EQ(lines.size(), 2U);
    // The context decides the source: "glib-warning" is filed under gtk, while "timer" stays under
    // platform.
    EXPECT_NE(lines[0].find(" gtk [glib-warning] runtime_error: a |"), std::string::npos);
    EXPECT_NE(lines[1].find(" platform [timer] runtime_error: b |"), std::string::npos);
    setUncaughtErrorHandler(restore);
}

}  // namespace
}  // namespace kestrova::error_log
