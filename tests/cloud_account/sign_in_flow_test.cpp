/*
 * Runs the sign-in screen's model against a test server, from creating an account to signing out,
 * and checks the model's state next to the account's. The model takes typed fields and calls the
 * backend; the account then follows the session, the accepted terms and the stored switch, which
 * together decide whether sync is allowed. Time and navigation come in through hooks, so the tests
 * move the clock by hand and count visits home. Work that goes on after a call returns is awaited
 * by pumping the loop until the state changes.
 */
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/account/cloud_auth_model.h"

namespace kestrova::cloud_account {
namespace {

using cloud_sync::CloudSyncLegalGate;
using namespace testing;

// Builds a device, the account on it and the screen's model before each test. The hooks write into
// the fixture's own counter and clock, so a test can read the one and advance the other.
class SignInFlow : public cloud_sync::testing::SyncEngineTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because the server and the folder used below belong to the
        // base class.
        SyncEngineTest::SetUp();
        device = std::make_unique<cloud_sync::testing::SyncDevice>(*server, folder / "d",
                                                                   std::chrono::seconds(20));
        account = std::make_unique<AccountDevice>(*device);
        CloudAuthHooks hooks;
        hooks.goHome = [this] { ++wentHome; };
        hooks.now = [this] { return clock; };
        model = std::make_unique<CloudAuthModel>(account->account, hooks, "/cloud-auth",
                                                 "https://app.invalid/#/reset-password");
    }

    // Members are destroyed in reverse order, so the model goes before the account it was given,
    // and the account before its device.
    std::unique_ptr<cloud_sync::testing::SyncDevice> device;
    std::unique_ptr<AccountDevice> account;
    std::unique_ptr<CloudAuthModel> model;
    int wentHome = 0;
    // Stands still unless a test adds to it, which makes the cooldown labels exact.
    std::chrono::steady_clock::time_point clock{};
};

TEST_F(SignInFlow, AccountWaitsForItsConfirmationBeforeItSignsIn) {
    // The switches are read, changed in one place and written back, so the server's other settings
    // stay as they were.
    auto switches = server->switches();
    switches.requireEmailConfirmation = true;
    server->setSwitches(switches);

    model->toggleSignUp();
    // The spaces are deliberate: the email is trimmed, as the pending address below shows, while
    // the password keeps its spaces and must be typed with them again.
    model->fields() = {"  new@example.com ", " pass word ", " pass word "};
    wait(model->handleAuth());  // the terms box is not ticked
    EXPECT_EQ(model->state().errorMessage,
              "Please accept the Terms of Service and acknowledge the Privacy Policy to create an "
              "account.");
    model->setAcceptedLegal(true);
    wait(model->handleAuth());
    EXPECT_EQ(model->state().errorMessage, std::nullopt);
    EXPECT_EQ(model->state().successMessage,
              "Account created. Verify your email before signing in to sync.");
    EXPECT_FALSE(model->state().isSignUp);
    EXPECT_EQ(model->state().pendingVerificationEmail, "new@example.com");
    EXPECT_EQ(model->resendLabel(), "Resend in 2:00");
    // The label is worked out from the clock when asked for: one second after 2:00 it reads 1:59
    // without a tick.
    clock += std::chrono::seconds(1);
    EXPECT_EQ(model->resendLabel(), "Resend in 1:59");
    EXPECT_TRUE(model->fields().email.empty());
    EXPECT_FALSE(account->account->state().signedIn());
    EXPECT_FALSE(account->account->state().syncSetupTrigger);

    // Signing in before the link was followed keeps the typed fields and offers the resend.
    model->fields() = {"new@example.com", " pass word ", ""};
    wait(model->handleAuth());
    EXPECT_EQ(model->state().errorMessage,
              "Verify your email address before signing in. Check your inbox and spam folder, "
              "then try again. (Code: 400)");
    EXPECT_TRUE(model->state().showVerificationHelp);
    EXPECT_EQ(model->fields().password, " pass word ");
    wait(model->resendVerificationEmail());  // still cooling down: nothing sent
    EXPECT_EQ(server->resentConfirmations(), 0);
    // A whole cooldown is added on top of the second already passed, so the wait is over even if
    // the failed sign-in had started it anew.
    clock += kResendCooldown;
    model->tick();
    EXPECT_EQ(model->resendLabel(), "Resend Verification Email");
    wait(model->resendVerificationEmail());
    EXPECT_EQ(server->resentConfirmations(), 1);

    server->confirmEmail("new@example.com");
    // Uses the fields that the failed attempt left in place; nothing is typed again.
    wait(model->handleAuth());
    EXPECT_EQ(model->state().successMessage, "Signed in successfully!");
    EXPECT_EQ(wentHome, 1);
    EXPECT_TRUE(account->account->state().signedIn());
    EXPECT_TRUE(account->account->state().syncSetupTrigger);
    // The terms box ticked on the sign-up form was the acceptance: sync is allowed without
    // asking again.
    ASSERT_TRUE(pumpUntil(
        [&] { return account->account->state().legalGate() != CloudSyncLegalGate::checking; }));
    EXPECT_EQ(account->account->state().legalGate(), CloudSyncLegalGate::accepted);
    EXPECT_TRUE(account->account->state().cloudSyncAllowed());
}

TEST_F(SignInFlow, WrongPasswordKeepsTheFieldsAndSaysWhy) {
    wait(device->client->auth().signUp("ann@example.com", "correct horse"));
    wait(device->client->auth().signOut());
    // The sign-up and sign-out went straight through the client, so the account is told to look at
    // the session again.
    account->account->sessionChanged();

    model->fields() = {"ann@example.com", "wrong horse", ""};
    wait(model->handleAuth());
    EXPECT_EQ(model->state().errorMessage, "Incorrect email or password. (Code: 400)");
    EXPECT_EQ(model->fields().password, "wrong horse");
    EXPECT_FALSE(model->state().isLoading);
    EXPECT_FALSE(account->account->state().signedIn());
    EXPECT_EQ(wentHome, 0);

    // A reset for an unknown address looks like one for a known address.
    model->setResetMode(true);
    model->fields().email = "nobody@example.com";
    wait(model->sendPasswordReset());
    EXPECT_EQ(model->state().resetEmailSentTo, "nobody@example.com");
    EXPECT_EQ(model->state().errorMessage, std::nullopt);
    // The screen named the address as if a mail had gone out, yet the server issued no token for
    // it.
    EXPECT_TRUE(server->recoveryTokenFor("nobody@example.com").empty());
}

TEST_F(SignInFlow, TermsGateOpensAfterAcceptanceAndClosesWhenTheyChange) {
    // Signing up through the client bypasses the form and its terms box, so the gate has to ask
    // for acceptance.
    wait(device->client->auth().signUp("terms@example.com", "correct horse"));
    ASSERT_TRUE(pumpUntil([&] {
        return account->account->state().legalGate() == CloudSyncLegalGate::acceptanceRequired;
    }));
    wait(account->account->acceptLegalDocuments("settings_screen"));
    EXPECT_EQ(account->account->state().legalGate(), CloudSyncLegalGate::accepted);
    EXPECT_TRUE(account->account->state().cloudSyncAllowed());

    auto switches = server->switches();
    switches.termsVersion = "2026-06-01";
    server->setSwitches(switches);
    // The new version reaches the state through this reload. The earlier acceptance is still
    // reported as a prior one, but it was for other terms and no longer opens the gate.
    wait(account->account->reloadLegalStatus());
    const auto& legal = account->account->state().legal;
    ASSERT_TRUE(legal.status);
    EXPECT_TRUE(legal.status->hasPriorAcceptance);
    EXPECT_EQ(legal.status->termsVersion, "2026-06-01");
    EXPECT_EQ(account->account->state().legalGate(), CloudSyncLegalGate::acceptanceRequired);

    // Signed out: no gate to pass, whatever the last status said.
    wait(device->client->auth().signOut());
    EXPECT_EQ(account->account->state().legalGate(), CloudSyncLegalGate::signedOut);
}

TEST_F(SignInFlow, TurningSyncOffFailsClosed) {
    wait(device->client->auth().signUp("switch@example.com", "correct horse"));
    wait(account->account->acceptLegalDocuments("settings_screen"));
    ASSERT_TRUE(account->account->state().cloudSyncAllowed());

    // One write is set to fail, so turning sync off cannot be stored. The caller gets the error,
    // but the state must still say off, because the user's wish to stop syncing counts more than
    // the failed write.
    account->switchStore->failNextWrites(1, services::SecretStoreError("io", "keyring locked"));
    EXPECT_THROW(wait(account->account->setCloudSyncEnabled(false)), services::SecretStoreError);
    EXPECT_EQ(account->account->state().cloudSyncEnabled, false);
    EXPECT_FALSE(account->account->state().cloudSyncAllowed());
    EXPECT_EQ(account->account->state().switchError,
              "Failed to write cloud sync status: keyring locked");

    // The single failure is used up, so this write is stored and sync is allowed again.
    wait(account->account->setCloudSyncEnabled(true));
    EXPECT_TRUE(account->account->state().cloudSyncAllowed());
    EXPECT_EQ(account->switchStore->peek(kCloudSyncEnabledKey), "true");
}

TEST_F(SignInFlow, StoredSwitchReadsOnlyExactTrueAsOn) {
    struct Case {
        std::optional<std::string> stored;
        bool readable;
        bool expected;
    };
    // A missing value and a failed read both count as on, the default. The last row shows the
    // difference: "false" is stored, but the read fails, so the result is true. A value that can
    // be read must match exactly, hence "TRUE" is off.
    for (const Case& c : std::vector<Case>{{std::nullopt, true, true},
                                           {"false", true, false},
                                           {"TRUE", true, false},
                                           {"true", true, true},
                                           {"false", false, true}}) {
        auto store = std::make_shared<services::MemorySecretStore>();
        if (c.stored) {
            wait(store->write(kCloudSyncEnabledKey, *c.stored));
        }
        if (!c.readable) {
            // Armed after the write above, so that it hits the read made by start().
            store->failNextReads(1, services::SecretStoreError("io", "no keyring"));
        }
        CloudAccount fresh(account->backend, store);
        wait(fresh.start());
        EXPECT_EQ(fresh.state().cloudSyncEnabled, c.expected) << c.stored.value_or("(none)");
    }
}

TEST_F(SignInFlow, LeavingTheScreenWhileARequestRunsChangesNothing) {
    wait(device->client->auth().signUp("gone@example.com", "correct horse"));
    wait(device->client->auth().signOut());
    account->account->sessionChanged();
    model->fields() = {"gone@example.com", "correct horse", ""};
    bool finished = false;
    // The lambda captures nothing and takes pointers instead: parameters are copied into the
    // coroutine's frame, whereas captures would stay in the closure and depend on its lifetime.
    auto run = [](CloudAuthModel* m, bool* done) -> Task<void> {
        // The model pointer is used just here, to create the request. After the await this wrapper
        // touches nothing but the flag, so it may finish once the model is gone.
        auto request = m->handleAuth();
        co_await std::move(request);
        *done = true;
    };
    spawn(run(model.get(), &finished), "sign-in");
    // No loop has been pumped yet, so loading must be set before the request first suspends.
    EXPECT_TRUE(model->state().isLoading);
    // The request's frame outlives the model; it must not touch it when it ends.
    auto keepAlive = std::move(model);
    // Destroys the model while its request is still waiting for the server.
    keepAlive.reset();
    ASSERT_TRUE(pumpUntil([&] { return finished; }));
    // The success path would have called goHome; with its screen gone the request must skip that.
    EXPECT_EQ(wentHome, 0);
    EXPECT_TRUE(account->account->state().signedIn());  // the sign-in itself went through
}

TEST_F(SignInFlow, ConfirmationLinkErrorsOpenTheVerificationHelp) {
    // Link errors are read in the constructor, so the state can be checked at once and empty hooks
    // are enough.
    CloudAuthModel expired(account->account, {},
                           "/cloud-auth#error=access_denied&error_code=otp_expired", "");
    EXPECT_TRUE(expired.state().verificationLinkExpired);
    EXPECT_TRUE(expired.state().showVerificationHelp);
    // A description without an error code is ignored: neither the help nor a message appears.
    CloudAuthModel quiet(account->account, {}, "/cloud-auth?error_description=hidden", "");
    EXPECT_FALSE(quiet.state().showVerificationHelp);
    EXPECT_EQ(quiet.state().errorMessage, std::nullopt);
}

// "Export notes" in the sign-out dialog opens the export and leaves the account and the notes.
TEST_F(SignInFlow, SignOutsExportChoiceOpensTheExportInsteadOfSigningOut) {
    wait(device->client->auth().signUp("keep@example.com", "correct horse"));
    account->account->sessionChanged();
    ASSERT_TRUE(pumpUntil([&] { return account->account->state().signedIn(); }));
    int exports = 0;
    int signOuts = 0;
    std::vector<std::string> routes;
    CloudAuthHooks hooks;
    hooks.pushRoute = [&](std::string route) { routes.push_back(std::move(route)); };
    hooks.openNotesExport = [&] { ++exports; };
    // Answers the dialog at once with the export choice, so signOut() runs straight through to the
    // branch under test.
    hooks.confirmSignOut = []() -> Task<std::optional<cloud_sync::SignOutChoice>> {
        co_return cloud_sync::SignOutChoice::exportFirst;
    };
    hooks.runSignOut = [&]() -> Task<void> {
        ++signOuts;
        co_return;
    };
    CloudAuthModel screen(account->account, hooks, "/cloud-auth", "");
    wait(screen.signOut());
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(signOuts, 0);
    // The export opens through its own hook, so no route may be pushed besides it.
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(account->account->state().signedIn());
}

}  // namespace
}  // namespace kestrova::cloud_account
