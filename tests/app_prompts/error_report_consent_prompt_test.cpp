/*
 * Runs a real ErrorReporter and a real RootPromptController on one fake clock. A fault enters the
 * reporter, advancing the clock lets the controller try to open the consent dialog, FakeUi stores
 * the dialog's callback, and the test's answer travels back to the reporter, which sends through a
 * recording transport. The prompt slot is shared state: a holder such as syncSetup keeps the
 * question back. The tests therefore follow one order: set the conditions, report a fault,
 * advance, then answer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/prompts/root_prompt_controller.h"
#include "fake_prompt_env.h"

namespace kestrova::app {
namespace {

using error_report::ErrorReportConsent;
using testing::FakeAccount;
using testing::FakeClock;
using testing::FakeUi;

// The reporter's time and deferred calls run on the same fake clock as the prompts.
class SharedScheduler final : public error_report::ReporterScheduler {
  public:
    // The clock is borrowed. The controller owns it, so now() and after() may be called only while
    // that controller lives.
    explicit SharedScheduler(FakeClock* clock) : clock_(clock) {}
    error_report::Instant now() override {
        // A fixed day plus the fake milliseconds, so a clock value of 60'000 reads as one minute
        // past midnight.
        return error_report::Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17)) +
               std::chrono::milliseconds(clock_->now());
    }
    std::unique_ptr<Handle> after(std::chrono::milliseconds delay,
                                  std::function<void()> fn) override {
        // The reporter and the prompt clock have separate Handle types. Wrap adapts one to the
        // other by owning the inner handle, so dropping the wrapper also cancels the call on the
        // fake clock.
        struct Wrap final : Handle {
            std::unique_ptr<PromptClock::Handle> inner;
        };
        auto h = std::make_unique<Wrap>();
        h->inner = clock_->after(delay, std::move(fn));
        return h;
    }
    // Posted work runs inside the caller, so it needs no clock step.
    void post(std::function<void()> fn) override { fn(); }

  private:
    FakeClock* clock_;
};

class RecordingTransport final : public error_report::ErrorReportTransport {
  public:
    // Reports success before send() returns, so the reporter's completion code runs nested in its
    // own call to send().
    void send(const error_report::Json& body,
              std::function<void(error_report::ErrorReportSendResult)> done) override {
        bodies.push_back(body);
        done(error_report::ErrorReportSent{});
    }
    std::vector<error_report::Json> bodies;
};

class ConsentPromptTest : public ::testing::Test {
  protected:
    // Some tests call this again to get a new clock, reporter and controller. The transport, slot,
    // account and UI objects are not rebuilt here, so what they recorded carries over unless the
    // test replaces them first.
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        // The raw pointer is taken before the unique_ptr moves into the controller below.
        clock_ = clock.get();
        reporter_ =
            std::make_shared<error_report::ErrorReporter>(error_report::ErrorReporter::Inputs{
                nullptr, transport_, std::make_unique<SharedScheduler>(clock_),
                [] { return std::optional<std::string>("1.6.0+212"); },
                [] { return std::optional<std::string>("Debian GNU/Linux 12"); }});
        reporter_->attach(log_);
        reporter_->setAccountSource([] { return error_report::ErrorReportAccount{false, false}; });
        // The condition lambdas read the fixture's flags at each call, so a test can flip a flag
        // after the controller exists. Replacing ui_ or slot_ is different: a new object reaches
        // the controller only through another SetUp().
        controller_ = std::make_unique<RootPromptController>(RootPromptController::Inputs{
            slot_,
            account_,
            ui_,
            std::move(clock),
            reporter_,
            {[this] { return choresDone_; }, [this] { return foreground_; },
             [this] { return typing_; }, [this] { return screenWaits_; }},
            nullptr});
    }
    void fault(const std::string& message) {
        error_log::ErrorLogEntry e;
        // Uses the same base day as SharedScheduler, so the entry's time equals the reporter's
        // current time.
        e.time = error_report::Instant(std::chrono::sys_days(std::chrono::year(2026) / 12 / 17)) +
                 std::chrono::milliseconds(clock_->now());
        e.build = "1.6.0+212";
        e.source = "platform";
        e.summary = e.reportMessage = message;
        reporter_->onEntry(e);
    }
    // Counts dialogs ever shown by the current ui_, not those still open.
    int consentDialogs() const {
        return static_cast<int>(std::count(ui_->shown.begin(), ui_->shown.end(), "consent"));
    }

    bool choresDone_ = true;
    bool foreground_ = true;
    bool typing_ = false;
    bool screenWaits_ = false;
    FakeClock* clock_ = nullptr;
    std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
    error_log::ErrorLog log_{nullptr, [] { return std::nullopt; }};
    std::shared_ptr<error_report::ErrorReporter> reporter_;
    std::shared_ptr<RootPromptCoordinator> slot_ = std::make_shared<RootPromptCoordinator>();
    std::shared_ptr<FakeAccount> account_ = std::make_shared<FakeAccount>();
    std::shared_ptr<FakeUi> ui_ = std::make_shared<FakeUi>();
    // Declared last and so destroyed first, taking the clock with it. Handles the reporter still
    // holds then find the clock's list gone and cancel nothing.
    std::unique_ptr<RootPromptController> controller_;
};

TEST_F(ConsentPromptTest, NothingLeavesBeforeConsentAndGrantingSendsTheWaitingReport) {
    fault("out_of_range: index 7");
    clock_->advance(0);
    ASSERT_EQ(consentDialogs(), 1);
    EXPECT_TRUE(controller_->consentPromptVisible());
    // An hour passes with the dialog open and unanswered, which must not release the report.
    clock_->advance(3'600'000);
    EXPECT_TRUE(transport_->bodies.empty());
    FakeUi::answer(ui_->consent, ErrorReportConsent::Granted);
    // Sending after the grant may be deferred on the clock, so time has to move before the body is
    // counted.
    clock_->advance(60'000);
    EXPECT_EQ(reporter_->consent(), ErrorReportConsent::Granted);
    EXPECT_EQ(transport_->bodies.size(), 1U);
    EXPECT_FALSE(slot_->owner());
    EXPECT_FALSE(controller_->consentPromptVisible());
}

TEST_F(ConsentPromptTest, DeclinedOrDismissedSendsNothingAndAsksNoMore) {
    // The empty optional stands for a dialog closed without an answer: nothing is sent either, but
    // the stored consent stays Unset instead of Declined.
    for (auto answer :
         {std::optional(ErrorReportConsent::Declined), std::optional<ErrorReportConsent>()}) {
        SetUp();
        fault("out_of_range: index 7");
        clock_->advance(0);
        ASSERT_EQ(consentDialogs(), 1);
        FakeUi::answer(ui_->consent, answer);
        // A second fault and a resume are both occasions to ask, and the count must still be 1 an
        // hour later.
        fault("logic_error: another fault");
        controller_->onErrorReportConsentNeeded();  // a resume
        clock_->advance(3'600'000);
        EXPECT_TRUE(transport_->bodies.empty());
        EXPECT_EQ(consentDialogs(), 1);
        EXPECT_EQ(reporter_->consent(), answer.value_or(ErrorReportConsent::Unset));
        // A new FakeUi makes the next round count from zero. SetUp() at the top of the loop hands
        // it to the new controller.
        ui_ = std::make_shared<FakeUi>();
    }
}

// The question never comes while the user acts (it would take the words meant for the note, or
// the click meant for a button under it) nor over a screen that waits for their answer (the
// kept copies, the damaged database): it waits, and waiting counts as no try.
TEST_F(ConsentPromptTest, TheQuestionWaitsWhileTheUserActsOrAScreenWaitsForThem) {
    // Pointers to the flags let one body cover both reasons to wait.
    for (bool* busy : {&typing_, &screenWaits_}) {
        slot_ = std::make_shared<RootPromptCoordinator>();
        SetUp();
        *busy = true;
        fault("SqliteException(13): database or disk is full");
        clock_->advance(0);
        // Ten minutes of waiting leave the attempt count at 0 and the slot free, so other prompts
        // are not held up meanwhile.
        clock_->advance(10 * 60'000);
        EXPECT_EQ(consentDialogs(), 0);
        EXPECT_EQ(controller_->consentPromptAttempts(), 0);
        EXPECT_FALSE(slot_->owner());
        *busy = false;
        // Once the flag clears, a single wait step must be enough to reach the next check.
        clock_->advance(RootPromptController::kConsentWaitRetry.count());
        EXPECT_EQ(consentDialogs(), 1);
        ui_ = std::make_shared<FakeUi>();
    }
}

TEST_F(ConsentPromptTest, RetriesEveryFiveSecondsThenEveryMinuteFromTheThirteenthTry) {
    // Another owner holds the slot, so each try below fails and is counted.
    ASSERT_TRUE(slot_->tryAcquire(RootPromptOwner::syncSetup));
    fault("out_of_range: index 7");
    clock_->advance(0);  // try 1 at 0 s
    EXPECT_EQ(controller_->consentPromptAttempts(), 1);
    clock_->advance(12 * 5000);  // tries 2..13 at 5 s steps
    EXPECT_EQ(controller_->consentPromptAttempts(), 13);
    // Try 13 ran at 60 s and the next is due a minute later, at 120 s: 59'999 ms is one short, and
    // the extra millisecond brings try 14.
    clock_->advance(59'999);
    EXPECT_EQ(controller_->consentPromptAttempts(), 13);
    clock_->advance(1);
    EXPECT_EQ(controller_->consentPromptAttempts(), 14);
    slot_->release(RootPromptOwner::syncSetup);
    // Releasing the slot wakes nobody. The question comes with the next scheduled try, one minute
    // on.
    clock_->advance(60'000);
    EXPECT_EQ(consentDialogs(), 1);
    // A fresh need starts counting again.
    EXPECT_EQ(clock_->pending(), 0U);
}

TEST_F(ConsentPromptTest, NoNavigatorFreesTheSlotAndTriesAgainAfterTwoSeconds) {
    ui_->navigator = false;
    fault("out_of_range: index 7");
    clock_->advance(0);
    EXPECT_FALSE(slot_->owner());
    // A missing navigator does not count as a try, unlike a busy slot.
    EXPECT_EQ(controller_->consentPromptAttempts(), 0);
    ui_->navigator = true;
    // The retry is due at exactly 2000 ms, hence the steps of 1999 and 1.
    clock_->advance(1999);
    EXPECT_EQ(consentDialogs(), 0);
    clock_->advance(1);
    EXPECT_EQ(consentDialogs(), 1);
}

TEST_F(ConsentPromptTest, InTheBackgroundNothingIsRescheduledUntilTheNextResume) {
    foreground_ = false;
    fault("out_of_range: index 7");
    clock_->advance(600'000);
    EXPECT_EQ(consentDialogs(), 0);
    // With no timer left, only an outside call can bring the question back, which is why the
    // resume below has to make one.
    EXPECT_EQ(clock_->pending(), 0U);
    foreground_ = true;
    controller_->onErrorReportConsentNeeded();
    clock_->advance(0);
    EXPECT_EQ(consentDialogs(), 1);
}

// Asks canPromptErrorReportConsent() directly, without a fault or the clock. For a signed-in user
// with sync on, the legal status must be loaded and need no acceptance. Without a user, or with
// sync off, a missing status does not block.
TEST_F(ConsentPromptTest, WhenTheConsentPromptMayAppear) {
    struct Case {
        const char* name;
        bool chores = true;
        std::optional<std::string> user = std::nullopt;
        std::optional<bool> sync = true;
        bool trigger = false;
        std::optional<LegalAcceptanceStatus> status = std::nullopt;
        bool legalOpen = false;
        bool expected = false;
    };
    const Case cases[] = {
        {.name = "before the chores", .chores = false, .expected = false},
        {.name = "nobody signed in", .expected = true},
        {.name = "sync off", .user = "u1", .sync = false, .expected = true},
        {.name = "setup trigger", .trigger = true, .expected = false},
        {.name = "status not loaded", .user = "u1", .expected = false},
        {.name = "terms pending",
         .user = "u1",
         .status = LegalAcceptanceStatus{true, "t", "p"},
         .expected = false},
        {.name = "terms accepted",
         .user = "u1",
         .status = LegalAcceptanceStatus{false, "t", "p"},
         .expected = true},
        {.name = "legal prompt open",
         .user = "u1",
         .status = LegalAcceptanceStatus{true, "t", "p"},
         .legalOpen = true,
         .expected = false},
    };
    // The controller is kept across rows, so each row overwrites all the account fields it depends
    // on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choresDone_ = c.chores;
        account_->user = c.user;
        account_->syncEnabled = c.sync;
        account_->setupTrigger = c.trigger;
        account_->loaded = c.status;
        // Lets loadLegalStatus() answer at once, so the row with legalOpen has its dialog open by
        // the time of the check.
        account_->legal = LegalStatusResult{LegalAcceptanceStatus{true, "t", "p"}, {}};
        if (c.legalOpen) {
            controller_->onSignedInUserChanged();
            controller_->maybePromptLegalAcceptance();
        }
        EXPECT_EQ(controller_->canPromptErrorReportConsent(), c.expected);
        // Answering closes the legal dialog and lets the controller finish that prompt before the
        // fixture goes away.
        if (ui_->legal) {
            FakeUi::answer(ui_->legal, true);
        }
    }
}

}  // namespace
}  // namespace kestrova::app
