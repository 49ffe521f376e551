/*
 * Drives the reset page from the address it was opened with to a changed password, against a test
 * server that hands out real recovery tokens. The model first checks the link, which moves it to
 * ready or missing, and a save takes effect from ready and ends in done. Sign-ins through the
 * client then show which password the server really holds. The last test pins the wording chosen
 * for refusals from the service.
 */
#include <gtest/gtest.h>

#include "account_test_support.h"
#include "features/cloud_sync/account/reset_password_model.h"

namespace kestrova::cloud_account {
namespace {

using namespace testing;
using cloud_sync::RecoveryPhase;

using ResetPassword = cloud_sync::testing::SyncEngineTest;

TEST_F(ResetPassword, ANewPasswordNeedsTheLinksVerifiedTokenNotJustASession) {
    auto device = addDevice();  // signed in: an open session alone must not allow a change
    AccountDevice account(*device);

    ResetPasswordModel bare(account.account, "/reset-password?type=recovery");
    wait(bare.checkRecoveryLink());
    EXPECT_EQ(bare.phase(), RecoveryPhase::missing);
    EXPECT_EQ(bare.errorMessage(), std::nullopt);  // the page's own "open your link" text
    // The phase is missing, so this call must not reach the account. The sign-in with the old
    // password below proves that nothing changed.
    wait(bare.savePassword("hijacked!", "hijacked!"));
    EXPECT_NO_THROW(wait(device->client->auth().signInWithPassword(email, "correct horse")));

    // Errors may arrive in the fragment or in the query. The link's own description, such as
    // "Bad+link", is not shown; a fixed sentence takes its place. The third address has no error
    // but a token that the server refuses.
    for (const auto& [uri, expected] : std::vector<std::pair<std::string, std::string>>{
             {"/reset-password#error=access_denied&error_code=otp_expired",
              "That reset link has expired. Request a new one from the sign-in screen."},
             {"/reset-password?error_description=Bad+link",
              "That reset link could not be used. Request a new one from the sign-in screen."},
             {"/reset-password?token_hash=not-a-token",
              "That reset link has expired or was already used. Request a new one from the "
              "sign-in screen."}}) {
        ResetPasswordModel refused(account.account, uri);
        wait(refused.checkRecoveryLink());
        EXPECT_EQ(refused.phase(), RecoveryPhase::missing) << uri;
        EXPECT_EQ(refused.errorMessage(), expected) << uri;
    }

    // Asking for the mail makes the server issue a token, which the test reads from the server
    // instead of from a message.
    wait(account.backend->resetPasswordForEmail(email, "https://app.invalid/#/reset-password"));
    const std::string token = server->recoveryTokenFor(email);
    ASSERT_FALSE(token.empty());
    // Here the token sits in a query inside the fragment, behind the route, so the model has to
    // look there as well as in the ordinary query.
    ResetPasswordModel model(account.account,
                             "/reset-password#/reset-password?token_hash=" + token);
    wait(model.checkRecoveryLink());
    ASSERT_EQ(model.phase(), RecoveryPhase::ready);
    // A rejected entry must leave the model usable: two failed saves come before the one that
    // succeeds, all on the same verified link.
    wait(model.savePassword("short", "short"));
    EXPECT_EQ(model.passwordError(), "Password must be at least 6 characters");
    wait(model.savePassword("new horse", "new hose"));
    EXPECT_EQ(model.confirmError(), "Passwords do not match");
    // Spaces belong to the password. It must be stored untrimmed, as the sign-in with the same
    // spaces confirms.
    wait(model.savePassword(" new horse ", " new horse "));
    EXPECT_EQ(model.phase(), RecoveryPhase::done);
    EXPECT_THROW(wait(device->client->auth().signInWithPassword(email, "correct horse")),
                 std::exception);
    EXPECT_NO_THROW(wait(device->client->auth().signInWithPassword(email, " new horse ")));

    // The token opened one reset only.
    ResetPasswordModel again(account.account, "/reset-password?token_hash=" + token);
    wait(again.checkRecoveryLink());
    EXPECT_EQ(again.phase(), RecoveryPhase::missing);
}

TEST(ResetPasswordMessages, ServiceRefusalsReadAsTheUserShouldSeeThem) {
    EXPECT_EQ(resetErrorMessage("Auth session missing!", "session_not_found"),
              "Your reset link has expired. Request a new one from the sign-in screen.");
    EXPECT_EQ(resetErrorMessage("New password should be different from the old password.", ""),
              "Choose a password you have not used for this account before.");
    // A weak password keeps the service's own sentence, with the outer spaces trimmed, whereas
    // unknown text such as "boom" gives way to a general one.
    EXPECT_EQ(resetErrorMessage(" Password should be at least 6 characters. ", "weak_password"),
              "Password should be at least 6 characters.");
    EXPECT_EQ(resetErrorMessage("Too many requests", ""),
              "Too many attempts were made recently. Please wait a bit and try again.");
    EXPECT_EQ(resetErrorMessage("boom", ""),
              "We could not set the new password right now. Please try again.");
}

}  // namespace
}  // namespace kestrova::cloud_account
