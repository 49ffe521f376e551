/*
 * Tests the legal acceptance prompt and the account mismatch prompt of RootPromptController
 * against a fake account, UI and clock. Both prompts compete for one slot: the controller takes
 * it, FakeUi stores the dialog's callback, and the answer must free it again whatever the outcome.
 * Fake loads answer at once by default, so a legal dialog is open as soon as the call returns,
 * while retries need the clock and navigator waits need frames. LegalPromptMemory outlives a
 * single prompt and keeps a question from being repeated.
 */
#include <gtest/gtest.h>

#include "app/prompts/root_prompt_controller.h"
#include "fake_prompt_env.h"

namespace kestrova::app {
namespace {

using testing::FakeAccount;
using testing::FakeClock;
using testing::FakeUi;

// The members are public because the table of cases below changes them through a PromptTest
// reference from plain lambdas.
class PromptTest : public ::testing::Test {
  public:
    void SetUp() override {
        account_->user = "u1";
        account_->legal = LegalStatusResult{LegalAcceptanceStatus{true, "t1", "p1"}, {}};
        make();
    }
    // Builds a new controller around the present slot, account, UI and memory. A test that
    // replaces one of these must call make() again, or the controller keeps the old object.
    void make() {
        auto clock = std::make_unique<FakeClock>();
        clock_ = clock.get();
        // No reporter is passed, and the last three condition functions are empty, as these tests
        // do not deal with the consent question.
        controller_ = std::make_unique<RootPromptController>(
            RootPromptController::Inputs{slot_,
                                         account_,
                                         ui_,
                                         std::move(clock),
                                         nullptr,
                                         {[] { return true; }, {}, {}, {}},
                                         legalAsked_});
    }
    std::shared_ptr<RootPromptCoordinator> slot_ = std::make_shared<RootPromptCoordinator>();
    // Shared with the first-sync setup in the app.
    std::shared_ptr<LegalPromptMemory> legalAsked_ = std::make_shared<LegalPromptMemory>();
    std::shared_ptr<FakeAccount> account_ = std::make_shared<FakeAccount>();
    std::shared_ptr<FakeUi> ui_ = std::make_shared<FakeUi>();
    // Owned by the controller, so it must not be used once controller_ is reset.
    FakeClock* clock_ = nullptr;
    std::unique_ptr<RootPromptController> controller_;
};

TEST_F(PromptTest, DeclinedTermsAreAskedOncePerDocumentPairAndUser) {
    controller_->maybePromptLegalAcceptance();
    ASSERT_EQ(ui_->shown, std::vector<std::string>{"legal"});
    EXPECT_TRUE(controller_->legalPromptVisible());
    EXPECT_EQ(slot_->owner(), RootPromptOwner::legalAcceptance);
    controller_->maybePromptLegalAcceptance();  // re-entry while open does nothing
    FakeUi::answer(ui_->legal, false);
    EXPECT_FALSE(controller_->legalPromptVisible());
    EXPECT_FALSE(slot_->owner());
    ASSERT_EQ(ui_->snackbars.size(), 1U);
    EXPECT_EQ(ui_->snackbars[0], std::make_pair(std::string(kTermsDeclinedMessage), true));

    // The key joins user, terms version and privacy version. With "p2" it becomes "u1:t1:p2",
    // which has not been asked yet, so the dialog comes back.
    EXPECT_TRUE(legalAsked_->asked("u1:t1:p1"));
    controller_->maybePromptLegalAcceptance();  // same key: silent
    EXPECT_EQ(ui_->shown.size(), 1U);
    EXPECT_FALSE(slot_->owner());

    account_->legal->status->privacyVersion = "p2";  // new documents ask again
    controller_->maybePromptLegalAcceptance();
    EXPECT_EQ(ui_->shown.size(), 2U);
    FakeUi::answer(ui_->legal, false);

    // A change of user lets documents be asked about again even though they were declined before.
    controller_->onSignedInUserChanged();  // sign-out and back in: asked again
    controller_->maybePromptLegalAcceptance();
    EXPECT_EQ(ui_->shown.size(), 3U);
    FakeUi::answer(ui_->legal, true);
    EXPECT_EQ(account_->setupTriggerRaised, 1);
    // Still the two messages from the two refusals: accepting raises the setup trigger and shows
    // no snackbar.
    EXPECT_EQ(ui_->snackbars.size(), 2U);
    EXPECT_FALSE(slot_->owner());
}

TEST_F(PromptTest, LegalPromptStaysSilentWhenItShouldNotAsk) {
    struct Case {
        const char* name;
        std::function<void(PromptTest&)> arrange;
        // Whether the prompt gets as far as loading the status. The first four cases must stop
        // before that, the others only after the result is known.
        bool loads;
    };
    const Case cases[] = {
        {"nobody signed in", [](PromptTest& t) { t.account_->user.reset(); }, false},
        {"sync off", [](PromptTest& t) { t.account_->syncEnabled = false; }, false},
        {"setup trigger raised", [](PromptTest& t) { t.account_->setupTrigger = true; }, false},
        {"slot busy", [](PromptTest& t) { t.slot_->tryAcquire(RootPromptOwner::syncSetup); },
         false},
        {"the same documents already put to the user (by the first-sync setup)",
         [](PromptTest& t) { t.legalAsked_->remember("u1:t1:p1"); }, true},
        {"no acceptance needed",
         [](PromptTest& t) { t.account_->legal->status->requiresAcceptance = false; }, true},
        {"status fails",
         [](PromptTest& t) {
             t.account_->legal = LegalStatusResult{{}, "HTTP 500"};
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets new objects, so neither a remembered key nor a held slot leaks into the
        // next one.
        account_ = std::make_shared<FakeAccount>();
        account_->user = "u1";
        account_->legal = LegalStatusResult{LegalAcceptanceStatus{true, "t1", "p1"}, {}};
        slot_ = std::make_shared<RootPromptCoordinator>();
        ui_ = std::make_shared<FakeUi>();
        legalAsked_ = std::make_shared<LegalPromptMemory>();
        make();
        // Runs after make(), so a row must change the objects the controller already holds.
        // Assigning a new pointer here would not reach it.
        c.arrange(*this);
        controller_->maybePromptLegalAcceptance();
        EXPECT_TRUE(ui_->shown.empty());
        EXPECT_EQ(account_->calls.size(), c.loads ? 1U : 0U);
        // In the busy case syncSetup took the slot itself and rightly keeps it.
        if (std::string(c.name) != "slot busy") {
            EXPECT_FALSE(slot_->owner());  // every way out frees the slot
        }
    }
}

TEST_F(PromptTest, LegalPromptWaitsForANavigatorFrameByFrame) {
    ui_->navigator = false;
    controller_->maybePromptLegalAcceptance();
    EXPECT_TRUE(ui_->shown.empty());
    clock_->frame();  // still no navigator: asks for another frame
    // Exactly one callback is waiting: the wait renews itself once per frame and does not pile up.
    EXPECT_EQ(clock_->pendingFrames(), 1U);
    ui_->navigator = true;
    clock_->frame();
    EXPECT_EQ(ui_->shown, std::vector<std::string>{"legal"});
}

TEST_F(PromptTest, MismatchWaitsInHalfSecondStepsWhileTheLegalPromptIsOpen) {
    controller_->maybePromptLegalAcceptance();
    account_->mismatch = AccountMismatch{"owner", {}, "u1", {}};
    controller_->showAccountMismatchPrompt();
    // Tries at 0, 500 and 1000 ms find the slot taken. The next falls at 1500 ms, that is 299 + 1
    // ms after the answer at 1200 ms.
    clock_->advance(1200);
    EXPECT_EQ(ui_->shown, std::vector<std::string>{"legal"});
    FakeUi::answer(ui_->legal, true);  // closes at 1200 ms
    clock_->advance(299);
    EXPECT_EQ(ui_->shown.size(), 1U);
    clock_->advance(1);  // the retry at 1500 ms finds the slot free
    EXPECT_EQ(ui_->shown.back(), "mismatch");
    EXPECT_TRUE(controller_->accountMismatchPromptVisible());
    EXPECT_EQ(clock_->pending(), 0U);
}

TEST_F(PromptTest, ExportThenRemoveAsksAboutRemovalOnlyAfterTheRouteClosed) {
    account_->mismatch = AccountMismatch{"owner", {}, "u1", {}};
    controller_->showAccountMismatchPrompt();
    FakeUi::answer(ui_->mismatch, AccountMismatchChoice::exportThenRemove);
    // The mismatch is dismissed and the slot freed before the export page is left open, so other
    // prompts are not blocked while the user exports.
    EXPECT_EQ(account_->calls, std::vector<std::string>{"dismiss"});
    EXPECT_EQ(ui_->shown.back(), "route:data-management");
    EXPECT_FALSE(slot_->owner());
    EXPECT_FALSE(controller_->accountMismatchPromptVisible());

    // Plays the user closing the export page; only now may the removal question appear.
    ui_->routes["data-management"]();
    EXPECT_EQ(ui_->shown.back(), "removal");
    FakeUi::answer(ui_->removal, true);
    EXPECT_TRUE(controller_->accountMismatchPromptVisible());  // visible until removal ends
    // Success gives a plain snackbar, raises the setup trigger and ends the prompt.
    account_->pendingRemoval(true);
    EXPECT_EQ(ui_->snackbars.back(), std::make_pair(std::string(kNotesRemovedMessage), false));
    EXPECT_EQ(account_->setupTriggerRaised, 1);
    EXPECT_FALSE(slot_->owner());
}

TEST_F(PromptTest, RemovalOutcomes) {
    struct Case {
        const char* name;
        std::optional<std::string> userAfterExport;
        std::optional<bool> answer;  // none: no dialog expected
        // Empty when the removal must not start, in which case no stored callback is run.
        std::optional<bool> removed;
        std::optional<std::pair<std::string, bool>> snackbar;
        int trigger;
    };
    const Case cases[] = {
        {"another user now", "u2", {}, {}, {}, 0},
        {"declined", "u1", false, {}, {}, 0},
        {"removal failed", "u1", true, false,
         std::make_pair(std::string(kNotesNotRemovedMessage), true), 0},
    };
    // The account and slot are shared by the rows, so user and trigger count are reset here, and a
    // slot left taken would spoil the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui_ = std::make_shared<FakeUi>();
        account_->user = "u1";
        make();
        account_->mismatch = AccountMismatch{"owner", {}, "u1", {}};
        account_->setupTriggerRaised = 0;
        controller_->showAccountMismatchPrompt();
        FakeUi::answer(ui_->mismatch, AccountMismatchChoice::exportThenRemove);
        // The user changes while the export page is open. With "u2" signed in, the mismatch
        // recorded for "u1" no longer applies, and no removal dialog may follow.
        account_->user = c.userAfterExport;
        ui_->routes["data-management"]();
        EXPECT_EQ(ui_->shown.back() == "removal", c.answer.has_value());
        if (c.answer) {
            FakeUi::answer(ui_->removal, *c.answer);
        }
        if (c.removed) {
            account_->pendingRemoval(*c.removed);
        }
        // Without any snackbar the left side is an empty optional, which matches the rows that
        // expect silence.
        EXPECT_EQ(ui_->snackbars.empty() ? std::nullopt : std::optional(ui_->snackbars.back()),
                  c.snackbar);
        EXPECT_EQ(account_->setupTriggerRaised, c.trigger);
        EXPECT_FALSE(slot_->owner());
        EXPECT_FALSE(controller_->accountMismatchPromptVisible());
    }
}

TEST_F(PromptTest, DismissOrSwitchAccount) {
    account_->mismatch = AccountMismatch{"owner", {}, "u1", {}};
    controller_->showAccountMismatchPrompt();
    // No choice means the dialog was closed: the mismatch is dismissed, and no route opens.
    FakeUi::answer(ui_->mismatch, std::nullopt);
    EXPECT_EQ(account_->calls, std::vector<std::string>{"dismiss"});
    EXPECT_EQ(ui_->shown, std::vector<std::string>{"mismatch"});  // put off: nothing follows

    account_->calls.clear();
    account_->mismatch = AccountMismatch{"owner", {}, "u1", {}};
    account_->signOutError = "network down";  // must not stop the switch
    controller_->showAccountMismatchPrompt();
    FakeUi::answer(ui_->mismatch, AccountMismatchChoice::signInToOwner);
    // The order matters: sign-out comes first, and the mismatch is cleared even though it reported
    // an error. The extra parentheses keep the macro from splitting at the comma inside the
    // braces.
    EXPECT_EQ(account_->calls, (std::vector<std::string>{"signOut", "clear"}));
    EXPECT_EQ(ui_->shown.back(), "route:cloud-auth");
    EXPECT_FALSE(slot_->owner());
}

TEST_F(PromptTest, ADisposedControllerStillFreesTheSlotWhenItsDialogAnswers) {
    controller_->maybePromptLegalAcceptance();
    // Taken out of the fake so it can be run after the controller is gone, as with a dialog that
    // is still on screen.
    auto answer = std::move(ui_->legal);
    controller_.reset();
    EXPECT_EQ(slot_->owner(), RootPromptOwner::legalAcceptance);
    // The callback must be able to free the slot without the controller, or the slot would stay
    // taken for later prompts. The usual message about declined terms is left out.
    answer(false);
    EXPECT_FALSE(slot_->owner());
    EXPECT_TRUE(ui_->snackbars.empty());
}

}  // namespace
}  // namespace kestrova::app
