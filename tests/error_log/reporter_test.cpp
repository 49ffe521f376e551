#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/error_report/error_reporter.h"
#include "core/platform/atomic_file.h"

namespace kestrova::error_report {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A hand-driven clock: deferred calls run when the test moves time past them.
class ManualScheduler final : public ReporterScheduler {
  public:
    struct Call {
        Instant due;
        std::function<void()> fn;
        bool live = true;
    };
    struct TestHandle final : Handle {
        std::shared_ptr<Call> call;
        ~TestHandle() override { call->live = false; }
    };
    Instant now() override { return *now_; }
    std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                  std::function<void()> fn) override {
        auto call = std::make_shared<Call>(Call{*now_ + delay, std::move(fn)});
        calls_->push_back(call);
        auto handle = std::make_unique<TestHandle>();
        handle->call = call;
        return handle;
    }
    void post(std::function<void()> fn) override { fn(); }

    std::shared_ptr<Instant> now_ = std::make_shared<Instant>();
    std::shared_ptr<std::vector<std::shared_ptr<Call>>> calls_ =
        std::make_shared<std::vector<std::shared_ptr<Call>>>();
};

// The backend's "error-report" function as a stand-in: answers from a script, or holds the
// request until the test answers it.
class StandInTransport final : public ErrorReportTransport {
  public:
    void send(const Json& body, std::function<void(ErrorReportSendResult)> done) override {
        bodies.push_back(body);
        if (script.empty()) {
            held.push_back(std::move(done));
            return;
        }
        auto result = script.front();
        script.pop_front();
        done(result);
    }
    std::vector<Json> bodies;
    std::deque<ErrorReportSendResult> script;
    std::vector<std::function<void(ErrorReportSendResult)>> held;
};

class ReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrova-reporter-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        *clock_.now_ = Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17) + 10h);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::shared_ptr<ErrorReporter> start(std::string version = "1.6.0+212") {
        make(std::move(version));
        reporter_->attach(log_);
        reporter_->setAccountSource([] { return ErrorReportAccount{true, true}; });
        return reporter_;
    }
    std::shared_ptr<ErrorReporter> make(std::string version = "1.6.0+212") {
        auto scheduler = std::make_unique<ManualScheduler>();
        scheduler->now_ = clock_.now_;
        scheduler->calls_ = clock_.calls_;
        reporter_ = std::make_shared<ErrorReporter>(ErrorReporter::Inputs{
            std::make_unique<FileErrorReportStore>(dir_), transport_, std::move(scheduler),
            [version] { return std::optional<std::string>(version); },
            [] { return std::optional<std::string>("Debian GNU/Linux 12 (bookworm)"); }});
        return reporter_;
    }
    // Moves the clock forward, running every deferred call that falls due on the way.
    void advance(std::chrono::microseconds by) {
        const Instant end = *clock_.now_ + by;
        for (;;) {
            std::shared_ptr<ManualScheduler::Call> next;
            for (const auto& call : *clock_.calls_) {
                if (call->live && call->due <= end && (!next || call->due < next->due)) {
                    next = call;
                }
            }
            if (!next)
                break;
            next->live = false;
            *clock_.now_ = std::max(*clock_.now_, next->due);
            next->fn();
        }
        *clock_.now_ = end;
    }
    error_log::ErrorLogEntry entry(const std::string& message,
                                   std::optional<std::string> build = "1.6.0+212") {
        error_log::ErrorLogEntry e;
        e.time = *clock_.now_;
        e.build = std::move(build);
        e.source = "platform";
        e.summary = e.reportMessage = message;
        return e;
    }
    std::string stateFile() const {
        return readFileIfExists(dir_ / "reports.json").value_or(std::string());
    }

    fs::path dir_;
    ManualScheduler clock_;
    std::shared_ptr<StandInTransport> transport_ = std::make_shared<StandInTransport>();
    error_log::ErrorLog log_{nullptr, [] { return std::nullopt; }};
    std::shared_ptr<ErrorReporter> reporter_;
};

TEST_F(ReporterTest, SendsOnlyWithConsentAndOncePerDay) {
    auto reporter = start();
    for (int i = 0; i < 3; ++i)
        reporter->onEntry(entry("out_of_range: index 7"));
    advance(1h);
    EXPECT_TRUE(transport_->bodies.empty());  // no consent yet: nothing leaves
    ASSERT_EQ(reporter->waiting().size(), 1U);
    EXPECT_EQ(reporter->waiting()[0].occurrences, 3);
    EXPECT_TRUE(reporter->consentNeeded());

    transport_->script = {ErrorReportSent{}};
    reporter->setConsent(ErrorReportConsent::Granted);
    advance(1s);
    ASSERT_EQ(transport_->bodies.size(), 1U);
    const Json& body = transport_->bodies[0];
    EXPECT_EQ(body["device"]["app_version"], "1.6.0");
    EXPECT_EQ(body["device"]["os_version"], "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(body["reports"][0]["occurrences"], 3);
    EXPECT_EQ(body["reports"][0]["day"], "2026-12-17");
    const std::string fp = body["reports"][0]["fingerprint"];
    EXPECT_EQ(reporter->statusOf(fp), ErrorReportStatus::Sent);
    EXPECT_NE(stateFile().find(R"("consent":"granted")"), std::string::npos);

    // Same fault again that day: nothing queued; the next UTC day it is reported anew.
    reporter->onEntry(entry("out_of_range: index 9"));
    EXPECT_TRUE(reporter->waiting().empty());
    advance(24h);
    transport_->script = {ErrorReportSent{}};
    reporter->onEntry(entry("out_of_range: index 9"));
    advance(10s);
    EXPECT_EQ(transport_->bodies.size(), 2U);
}

TEST_F(ReporterTest, DeclineEmptiesTheQueueAndDismissEndsThePrompt) {
    auto reporter = start();
    reporter->onEntry(entry("a"));
    EXPECT_TRUE(reporter->consentNeeded());
    reporter->dismissConsentPrompt();
    EXPECT_FALSE(reporter->consentNeeded());
    reporter->setConsent(ErrorReportConsent::Declined);
    EXPECT_TRUE(reporter->waiting().empty());
    reporter->onEntry(entry("b"));
    EXPECT_TRUE(reporter->waiting().empty());
    advance(1h);
    EXPECT_TRUE(transport_->bodies.empty());

    // Sending one report by hand ignores consent and moves an old day to today.
    auto old = entry("c");
    old.time -= std::chrono::days(20);
    transport_->script = {ErrorReportSent{}};
    bool accepted = false;
    reporter->sendEntry(error_log::ErrorLogEntry(old).fingerprint(), old,
                        [&](bool ok) { accepted = ok; });
    EXPECT_TRUE(accepted);
    ASSERT_EQ(transport_->bodies.size(), 1U);
    EXPECT_EQ(transport_->bodies[0]["reports"][0]["day"], "2026-12-17");
}

TEST_F(ReporterTest, BacksOffAndStopsAfterFourFailures) {
    auto reporter = start();
    reporter->setConsent(ErrorReportConsent::Granted);
    transport_->script = {ErrorReportRetryLater{}, ErrorReportRetryLater{}, ErrorReportRetryLater{},
                          ErrorReportRetryLater{}};
    const Instant t0 = *clock_.now_;
    reporter->onEntry(entry("boom"));
    advance(5s);
    ASSERT_EQ(transport_->bodies.size(), 1U);
    EXPECT_EQ(*reporter->backoffUntil() - *clock_.now_, 30s);
    advance(30s);
    ASSERT_EQ(transport_->bodies.size(), 2U);
    EXPECT_EQ(*reporter->backoffUntil() - *clock_.now_, 120s);
    advance(2h);
    EXPECT_EQ(transport_->bodies.size(), 4U);  // third and fourth wait 600 s each
    advance(24h);
    EXPECT_EQ(transport_->bodies.size(), 4U);  // resting until the app comes back
    EXPECT_GT(*clock_.now_, t0);

    transport_->script = {ErrorReportRetryLater{std::chrono::seconds(600)}};
    reporter->onAppResumed();
    advance(1s);
    EXPECT_EQ(transport_->bodies.size(), 5U);
    reporter->onAppResumed();  // the backend's own delay survives a resume
    EXPECT_EQ(*reporter->backoffUntil() - *clock_.now_, 599s);
}

TEST_F(ReporterTest, RejectionsAndBatches) {
    auto reporter = start();
    reporter->setConsent(ErrorReportConsent::Granted);
    // Twelve faults of one build, two of an older one (oldest first).
    reporter->onEntry(entry("old a", "1.5.0+200"));
    reporter->onEntry(entry("old b", "1.5.0+200"));
    for (int i = 0; i < 12; ++i)
        reporter->onEntry(entry("new " + std::string(1, 'a' + i)));
    transport_->script = {ErrorReportSent{}, ErrorReportRejected{}, ErrorReportSent{}};
    advance(1min);
    ASSERT_EQ(transport_->bodies.size(), 3U);
    EXPECT_EQ(transport_->bodies[0]["device"]["app_version"], "1.5.0");
    EXPECT_EQ(transport_->bodies[0]["reports"].size(), 2U);
    EXPECT_EQ(transport_->bodies[1]["reports"].size(), 10U);
    EXPECT_EQ(transport_->bodies[2]["reports"].size(), 2U);
    const std::string refused = transport_->bodies[1]["reports"][0]["fingerprint"];
    EXPECT_EQ(reporter->statusOf(refused), ErrorReportStatus::Failed);
    reporter->onEntry(entry("new a"));  // refused for good: never queued again this run
    EXPECT_TRUE(reporter->waiting().empty());

    // A success that refuses one fingerprint keeps it and pauses until UTC midnight.
    reporter->onEntry(entry("fresh"));
    transport_->script = {};
    advance(10s);
    ASSERT_EQ(transport_->held.size(), 1U);
    const std::string fp = transport_->bodies.back()["reports"][0]["fingerprint"];
    EXPECT_EQ(reporter->statusOf(fp), ErrorReportStatus::Sending);
    transport_->held[0](ErrorReportSent{{fp}});
    EXPECT_EQ(reporter->statusOf(fp), ErrorReportStatus::Waiting);
    EXPECT_EQ(*reporter->backoffUntil(),
              Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 18)));
}

TEST_F(ReporterTest, StateFileMergeAndDamage) {
    const Json stored = {
        {"version", 1},
        {"consent", nullptr},
        {"sent", {{"ffffffffffffffff", "2026-12-16"}, {"eeeeeeeeeeeeeeee", "2026-11-01"}}},
        {"waiting", Json::array()},
        {"last_sent", Json::array()}};
    // Occurrences seen before the file is read add to the stored ones (at most 500).
    auto report = ErrorReport::fromEntry(entry("boom"));
    report.occurrences = 300;
    Json withWaiting = stored;
    withWaiting["waiting"].push_back(report.toStoredJson());
    std::ofstream(dir_ / "reports.json") << withWaiting.dump();
    auto reporter = make();
    for (int i = 0; i < 400; ++i)
        reporter->onEntry(entry("boom"));
    reporter->attach(log_);
    ASSERT_EQ(reporter->waiting().size(), 1U);
    EXPECT_EQ(reporter->waiting()[0].occurrences, 500);
    EXPECT_EQ(reporter->consent(), ErrorReportConsent::Unset);
    const std::string written = stateFile();
    EXPECT_NE(written.find("ffffffffffffffff"), std::string::npos);
    EXPECT_EQ(written.find("eeeeeeeeeeeeeeee"), std::string::npos);  // older than 7 days
    EXPECT_NE(written.find(R"("last_sent":null)"), std::string::npos);

    // A damaged file is moved aside and the reporter starts over from memory.
    reporter_.reset();
    std::ofstream(dir_ / "reports.json", std::ios::trunc) << "{not json";
    auto fresh = start();
    EXPECT_TRUE(fresh->waiting().empty());
    EXPECT_EQ(stateFile().find("not json"), std::string::npos);
}

// The question about a report says when its error happened: a crash that ended the last run and
// a report an earlier run stored unsent are from before this start; an error of this run (also
// one that an earlier run had too) is from now.
TEST_F(ReporterTest, TheWaitingReportsSayWhetherThisRunRaisedThem) {
    {
        auto earlier = start();
        earlier->onEntry(entry("logic_error: stored by an earlier run"));
        ASSERT_EQ(earlier->waitingOrigin(), ErrorReportOrigin::thisRun);
        advance(3s);  // the state file is written
    }
    auto reporter = start();
    EXPECT_EQ(reporter->waitingOrigin(), ErrorReportOrigin::earlierRun);
    auto crash = entry("runtime_error: The app stopped unexpectedly: SIGSEGV");
    crash.context = error_log::kPreviousRunContext;
    reporter->onEntry(crash);
    EXPECT_EQ(reporter->waitingOrigin(), ErrorReportOrigin::earlierCrash);
    reporter->onEntry(entry("logic_error: stored by an earlier run"));  // it happens again now
    EXPECT_EQ(reporter->waitingOrigin(), ErrorReportOrigin::thisRun);
}

// A start that changes nothing does not write the state again (it runs before the first screen,
// and the write waits for the disk's flush).
// "Don't send" given while the disk takes nothing (here: the folder is not a folder) is stored
// once it does, so the next start does not ask again.
TEST_F(ReporterTest, AnAnswerThatCouldNotBeStoredIsStoredOnceTheDiskTakesIt) {
    auto reporter = start();
    reporter->onEntry(entry("SqliteException(13): database or disk is full"));
    ASSERT_TRUE(reporter->consentNeeded());
    fs::remove_all(dir_);
    std::ofstream(dir_) << "in the way";
    reporter->setConsent(ErrorReportConsent::Declined);
    advance(5min);
    fs::remove(dir_);
    fs::create_directories(dir_);
    advance(2min);
    reporter_.reset();
    auto next = start();
    EXPECT_EQ(next->consent(), ErrorReportConsent::Declined);
    next->onEntry(entry("another fault"));
    EXPECT_FALSE(next->consentNeeded());
}

TEST_F(ReporterTest, AStartWithNothingToChangeLeavesTheStateFileAlone) {
    const auto inode = [&] {
        struct stat st {};
        return ::stat((dir_ / "reports.json").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // A first start has nothing but the fresh state, which a missing file already stands for.
    start();
    EXPECT_EQ(inode(), 0U);
    reporter_->setConsent(ErrorReportConsent::Declined);
    reporter_.reset();
    const auto written = inode();
    const std::string text = stateFile();
    ASSERT_NE(written, 0U);
    start();
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(stateFile(), text);
    // A start that does change it (a sent mark past its week) is the merge test's.

    // Without a file, reports taken in before the first read are state to keep.
    reporter_.reset();
    fs::remove(dir_ / "reports.json");
    auto early = make();
    early->onEntry(entry("boom"));
    early->attach(log_);
    EXPECT_NE(inode(), 0U);
}

}  // namespace
}  // namespace kestrova::error_report

namespace kestrova::error_report {
namespace {

// State files that crashed every start: deep nesting where the reporter reads lists, and a file
// far larger than any real state. Each is kept aside whole and the reporter starts afresh.
TEST_F(ReporterTest, DeepOrOversizedStateIsKeptAsideAndTheReporterStarts) {
    const auto deep = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const std::vector<std::string> rows = {
        R"({"consent":"granted","waiting":)" + deep(100000) + "}",
        R"({"consent":"granted","waiting":[],"last_sent":)" + deep(100000) + "}",
        R"({"sent":{"a":)" + deep(600) + "}}",
        R"({"consent":"granted","pad":")" + std::string(ErrorReportStore::kMaxBytes, 'x') + "\"}",
    };
    for (const std::string& content : rows) {
        SCOPED_TRACE(content.substr(0, 60));
        reporter_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "reports.json") << content;
        auto reporter = start();
        EXPECT_TRUE(reporter->waiting().empty());
        EXPECT_EQ(reporter->consent(), ErrorReportConsent::Unset);
        std::vector<fs::path> aside;
        for (const auto& item : fs::directory_iterator(dir_)) {
            if (item.path().filename().string().rfind("reports.json.corrupt-", 0) == 0) {
                aside.push_back(item.path());
            }
        }
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_EQ(readFileIfExists(aside[0]), content);
        EXPECT_LT(stateFile().size(), 1000U);  // rewritten from defaults

        reporter->onEntry(entry("after the damage"));
        EXPECT_EQ(reporter->waiting().size(), 1U);
    }
}

TEST_F(ReporterTest, PreviewShowsEveryBatchOrTheLastSentBody) {
    auto reporter = start();
    EXPECT_FALSE(reporter->previewText());
    for (int i = 0; i < 12; ++i)
        reporter->onEntry(entry("fault " + std::string(1, 'a' + i)));
    reporter->onEntry(entry("older build", "1.5.0+200"));
    const Json batches = Json::parse(*reporter->previewText());
    ASSERT_TRUE(batches.is_array());
    ASSERT_EQ(batches.size(), 3U);
    EXPECT_EQ(batches[0]["reports"].size(), 10U);
    EXPECT_EQ(batches[1]["reports"].size(), 2U);
    EXPECT_EQ(batches[2]["device"]["app_version"], "1.5.0");

    transport_->script = {ErrorReportSent{}, ErrorReportSent{}, ErrorReportSent{}};
    reporter->setConsent(ErrorReportConsent::Granted);
    advance(1min);
    EXPECT_TRUE(reporter->waiting().empty());
    EXPECT_EQ(Json::parse(*reporter->previewText()), transport_->bodies.back());
}

}  // namespace
}  // namespace kestrova::error_report
