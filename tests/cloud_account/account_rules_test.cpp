/*
 * Checks the rules that turn account and sync state into texts, gates and routes, without a server
 * or a window. Most tests call plain functions with made-up state and compare the exact wording,
 * so a changed text has to be changed here too. Two others go through a ProviderContainer: reports
 * are sent to the sync indicator, and the state it then holds is read back or passed to the icon
 * and card rules. The recurring question is which of several true facts wins, for example a
 * failure over queued changes, or switched-off sync over both.
 */
#include <gtest/gtest.h>

#include "features/cloud_sync/account/account_backend.h"
#include "features/cloud_sync/account/auth_messages.h"
#include "features/cloud_sync/account/encryption_password_rule.h"
#include "features/cloud_sync/account/legal_acceptance.h"
#include "features/cloud_sync/account/logout_service.h"

namespace kestrova::cloud_account {
namespace {

using cloud_sync::CloudSyncLegalGate;

// A failure has a message, an optional status and an optional code, and the text can be chosen by
// any of them. The first three cases match by code, by status alone and by a code inside a JSON
// message. The number in the status is appended: "HTTP 503" gives "(Code: 503)", while "x" and a
// missing status add nothing.
TEST(AuthMessages, FailuresReadAsTheUserShouldSeeThem) {
    struct Case {
        AuthFailure failure;
        bool creating;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"Invalid login credentials", "400", "invalid_credentials"},
         false,
         "Incorrect email or password. (Code: 400)"},
        {{"anything at all", "HTTP 503", ""},
         false,
         "The authentication service is temporarily unavailable. Please try again in a moment. "
         "(Code: 503)"},
        {{R"({"code":"email_not_confirmed","message":"nope"})", std::nullopt, ""},
         false,
         "Verify your email address before signing in. Check your inbox and spam folder, then "
         "try again."},
        {{R"({"code":"email_not_confirmed","message":"nope"})", std::nullopt, ""},
         true,
         "We could not complete that request right now. Please try again."},
        {{"User already registered", "422", ""},
         true,
         "An account with this email already exists. Try signing in instead. (Code: 422)"},
        {{"Request timed out", std::nullopt, ""},
         true,
         "The request took too long to complete. Please try again in a moment."},
        {{"Email rate limit exceeded", "429", ""},
         false,
         "Too many attempts were made recently. Please wait a bit and try again. (Code: 429)"},
        {{"Signups not allowed: Signup is disabled", "x", ""},
         true,
         "New account creation is currently unavailable."},
    };
    // The flag says whether an account is being created. The same unconfirmed-email failure asks
    // for verification at sign-in, but gives the general text at creation.
    for (const auto& c : cases) {
        EXPECT_EQ(friendlyAuthMessage(c.failure, c.creating), c.expected) << c.failure.message;
    }
    // Either the message or the code is enough to recognise the case, so "Bad request" with the
    // right code counts as well. While creating an account it never counts in these checks.
    EXPECT_TRUE(isEmailNotConfirmed({"Email not confirmed", "400", ""}, false));
    EXPECT_FALSE(isEmailNotConfirmed({"Email not confirmed", "400", ""}, true));
    EXPECT_TRUE(isEmailNotConfirmed({"Bad request", "400", "email_not_confirmed"}, false));
}

TEST(AuthMessages, FormChecksAndResendCountdown) {
    // An empty field and a malformed address get different texts.
    EXPECT_EQ(validateEmailField(""), "Please enter your email");
    EXPECT_EQ(validateEmailField("ann.example.com"), "Please enter a valid email");
    // Six is the shortest length accepted: five characters give the message, six give no error.
    EXPECT_EQ(validatePasswordField("12345"), "Password must be at least 6 characters");
    EXPECT_EQ(validatePasswordField("123456"), std::nullopt);
    EXPECT_EQ(validateConfirmField("abcdef", "abcdeg"), "Passwords do not match");
    EXPECT_EQ(resendButtonLabel(std::nullopt), "Resend Verification Email");
    // Part seconds are cut off, not rounded: 119,999 ms is 119 whole seconds, so 1:59 and not
    // 2:00.
    EXPECT_EQ(resendButtonLabel(std::chrono::milliseconds(119'999)), "Resend in 1:59");
    // 9,500 ms becomes 9 seconds, padded to two digits. Without a remaining time the label is the
    // plain button text.
    EXPECT_EQ(resendButtonLabel(std::chrono::milliseconds(9'500)), "Resend in 0:09");
}

TEST(AuthMessages, ConfirmationLinkErrorsFromQueryOrFragment) {
    // The parameters stand after the # here and not after a ?, and both places must be read. The
    // specific error_code decides that the link has expired, although the general error says just
    // access_denied.
    const auto expired = linkErrorOutcome(linkParameters(
        "/cloud-auth#error=access_denied&error_code=otp_expired&error_description=Email+link"));
    ASSERT_TRUE(expired);
    EXPECT_TRUE(expired->verificationLinkExpired);
    EXPECT_NE(expired->errorMessage.find("has expired"), std::string::npos);

    // The same error as a query and as a fragment that starts with its own question mark. Without
    // an expiry code the text says that the link could not be used.
    for (const char* uri :
         {"/cloud-auth?error=access_denied", "/cloud-auth#?error=access_denied"}) {
        const auto denied = linkErrorOutcome(linkParameters(uri));
        ASSERT_TRUE(denied) << uri;
        EXPECT_FALSE(denied->verificationLinkExpired);
        EXPECT_NE(denied->errorMessage.find("could not be used"), std::string::npos);
    }
    // A description without an error is not taken as a failure.
    EXPECT_FALSE(linkErrorOutcome(linkParameters("/cloud-auth?error_description=Only+this")));
    // The encoded %2B must come out as a plus sign. Decoding it a second time would make it a
    // space and spoil the token.
    EXPECT_EQ(linkParameters("/reset-password#token_hash=a%2Bb&type=recovery").at("token_hash"),
              "a+b");
    // Just the host is left: user name, port, path and query are all removed.
    EXPECT_EQ(hostOf("https://user@legal.example.org:8443/terms?x=1"), "legal.example.org");
}

// A new password is held to the full rule, an existing one just to a minimum length, so that a
// password already in use can still be entered. The cases sit at the limits: "Abcdefghij12" has 12
// characters of three kinds and passes, while the same text in lower case has two kinds and fails.
// Having all four kinds does not make up for ten characters.
TEST(EncryptionPasswordRule, SetAndEnterModes) {
    struct Case {
        std::string password;
        bool isNew;
        std::optional<std::string> expected;
    };
    const std::string rule = kEncryptionPasswordRule;
    const std::vector<Case> cases = {
        {"", true, "Password cannot be empty."},
        {"", false, "Password cannot be empty."},
        {"Abcdefghij12", true, std::nullopt},
        {"abcdefghij12", true, rule},
        {"Ab1!Ab1!Ab", true, rule},            // all four kinds, ten characters
        {" abcdefghij1", true, std::nullopt},  // the space counts as the fourth kind
        {"abcdefgh", false, std::nullopt},
        {"abcdefg", false, "Password must be at least 8 characters."},
        {"ééééééé", false, "Password must be at least 8 characters."},  // UTF-16 units, not bytes
    };
    for (const auto& c : cases) {
        // No value means that the password is accepted; otherwise the result is the text to show.
        EXPECT_EQ(validateEncryptionPassword(c.password, c.isNew), c.expected) << c.password;
    }
    // Lower case, upper case, digit and anything else are the four kinds.
    EXPECT_EQ(passwordKindCount("aA1-"), 4);
    // A letter outside ASCII counts once, as one kind, even though it takes two bytes in UTF-8.
    EXPECT_EQ(passwordKindCount("Ω"), 1);
}

// Follows the answer about the legal terms from its JSON form to the gate for syncing, then to the
// version line and the link the user sees.
TEST(LegalAcceptance, StatusGateAndVersionTexts) {
    // The flags are given as text and as a number, and are still understood: "T " with a space is
    // true, 1 is true, "no" is false.
    const auto status =
        LegalAcceptanceStatus::fromJson(backend::Json{{"terms_version", "2025-03-01"},
                                                      {"accepted_current_documents", "T "},
                                                      {"requires_acceptance", 1},
                                                      {"has_prior_acceptance", "no"}});
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->acceptedCurrentDocuments);
    EXPECT_FALSE(status->hasPriorAcceptance);
    // Accepted but still required: the requirement wins.
    EXPECT_EQ(legalGateFor(true, {false, false, status}), CloudSyncLegalGate::acceptanceRequired);
    // Being signed out is decided first, so the status that came with it has no effect.
    EXPECT_EQ(legalGateFor(false, {false, false, status}), CloudSyncLegalGate::signedOut);
    // The first flag means that a check is running. With no answer yet, that shows as checking.
    EXPECT_EQ(legalGateFor(true, {true, false, std::nullopt}), CloudSyncLegalGate::checking);
    // No check running and no answer gives the same gate as a check that failed, the next line:
    // sync cannot go on without knowing.
    EXPECT_EQ(legalGateFor(true, {false, false, std::nullopt}), CloudSyncLegalGate::unavailable);
    EXPECT_EQ(legalGateFor(true, {false, true, std::nullopt}), CloudSyncLegalGate::unavailable);
    // A check that failed after an answer keeps that answer (the load carries it on).
    EXPECT_EQ(legalGateFor(true, {false, true, status}), CloudSyncLegalGate::acceptanceRequired);
    // A status made by default requires nothing, so setting the accepted flag is enough for the
    // gate to open.
    LegalAcceptanceStatus accepted;
    accepted.acceptedCurrentDocuments = true;
    EXPECT_EQ(legalGateFor(true, {false, false, accepted}), CloudSyncLegalGate::accepted);
    // A failed repeat does not take back an acceptance that is already known.
    EXPECT_EQ(legalGateFor(true, {false, true, accepted}), CloudSyncLegalGate::accepted);
    // JSON that is not an object gives no status at all, rather than one filled with defaults.
    EXPECT_FALSE(LegalAcceptanceStatus::fromJson(backend::Json("text")));

    // A version that begins with a date is shown as that date, with the month as a word and no
    // leading zero on the day.
    EXPECT_EQ(legalVersionText("2025-03-01"), "Last updated 1 Mar 2025");
    // 2024 was a leap year, so 29 February is a real date; the text after the date is left out.
    EXPECT_EQ(legalVersionText("2024-02-29-rev2"), "Last updated 29 Feb 2024");
    // 30 February has the form of a date but does not exist, so the version is shown as it came.
    EXPECT_EQ(legalVersionText("2025-02-30"), "Version 2025-02-30");
    EXPECT_EQ(legalVersionText("beta"), "Version beta");
    // An empty version keeps the word and the space after it.
    EXPECT_EQ(legalVersionText(""), "Version ");

    EXPECT_TRUE(isOpenableLegalUrl("https://example.org/terms"));
    for (const char* refused : {"http://example.org/terms", "file:///etc/passwd", "https:///x",
                                "javascript:alert(1)", ""}) {
        EXPECT_FALSE(isOpenableLegalUrl(refused)) << refused;
    }
}

// A user with an address needs a confirmation time to count as signed in. One without an address
// has nothing to confirm, and spaces alone count as no address.
TEST(Session, OnlyConfirmedUsersCountAsSignedIn) {
    EXPECT_FALSE(isConfirmedUser(std::nullopt));
    EXPECT_FALSE(isConfirmedUser(AccountUser{"u", "ann@example.com", std::nullopt}));
    EXPECT_TRUE(isConfirmedUser(AccountUser{"u", "ann@example.com", "2025-01-01T00:00:00Z"}));
    EXPECT_TRUE(isConfirmedUser(AccountUser{"u", "  ", std::nullopt}));  // no address at all
}

// The summary has three parts, and each may be unknown: whether the notes here have synced, how
// many changes are waiting, and which account owns the notes.
TEST(SignOutTexts, ExplanationAndWarningFollowTheSummary) {
    SignOutSummary neverSynced{false, 5, std::nullopt};
    EXPECT_NE(signOutExplanation(neverSynced).find("deletes these notes for good"),
              std::string::npos);
    // Five changes are waiting, but there is no warning about them: the explanation already says
    // that all these notes are deleted.
    EXPECT_EQ(unsyncedChangesWarning(neverSynced), std::nullopt);

    // One waiting change gives the singular wording throughout: "change", "hasn't", "it". Three,
    // further down, give the plural.
    SignOutSummary synced{true, 1, std::nullopt};
    EXPECT_NE(signOutExplanation(synced).find("anything that hasn't synced yet is deleted"),
              std::string::npos);
    EXPECT_EQ(unsyncedChangesWarning(synced),
              "At least 1 change on this device hasn't synced yet. Signing out now loses it.");
    // Neither zero changes nor an unknown number gives a warning, so a missing count is not
    // reported as a loss.
    EXPECT_EQ(unsyncedChangesWarning({true, 0, std::nullopt}), std::nullopt);
    EXPECT_EQ(unsyncedChangesWarning({true, std::nullopt, std::nullopt}), std::nullopt);

    // The notes have a known owner, another account. The explanation says so, and unlike in the
    // first summary the waiting changes are warned about.
    SignOutSummary other{false, 3, cloud_sync::LocalDataOwner{"a", std::nullopt}};
    EXPECT_NE(signOutExplanation(other).find("These notes belong to another account"),
              std::string::npos);
    EXPECT_EQ(unsyncedChangesWarning(other),
              "At least 3 changes on this device haven't synced yet. Signing out now loses them.");
    // With nothing known, the text covers both outcomes and claims neither.
    EXPECT_EQ(signOutExplanation({std::nullopt, std::nullopt, std::nullopt}),
              "Notes that have synced stay in your account. Anything that hasn't synced is "
              "deleted.");
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/account/sync_progress_texts.h"

namespace kestrova::cloud_account {
namespace {

// One state object is changed step by step, so each check builds on the fields set before it. The
// banner and the counter are two views of the same sweep and have different conditions for
// showing.
TEST(SyncProgressTexts, CountsBannerAndCounterFollowTheSweep) {
    // Below 1,000 the number stays as it is, and from 10,000 on it loses its decimal.
    EXPECT_EQ(compactCount(999), "999");
    EXPECT_EQ(compactCount(1500), "1.5k");
    EXPECT_EQ(compactCount(12345), "12k");
    // Still under 10,000, so it keeps one decimal, and 9.999 rounds up to 10.0.
    EXPECT_EQ(compactCount(9999), "10.0k");

    cloud_sync::SyncIndicatorState state;
    // With no sweep under way there is neither a banner nor a counter.
    EXPECT_FALSE(firstSyncBannerTexts(state));
    EXPECT_FALSE(batchCounterTexts(state));
    state.sweepPhase = cloud_sync::SyncSweepPhase::downloading;
    // One below the banner's limit; at 1,000 rows the banner appears as well.
    state.sweepRows = 999;
    EXPECT_FALSE(firstSyncBannerTexts(state));  // the counter only
    EXPECT_EQ(batchCounterTexts(state)->accessibleLabel, "Downloading your data, 999 items so far");
    state.sweepRows = 1000;
    EXPECT_EQ(firstSyncBannerTexts(state)->firstLine, "Downloading your library \u2014 1.0k items");
    // A download does not know its total, so there is no fraction to draw a bar from.
    EXPECT_FALSE(firstSyncBannerTexts(state)->fraction);

    state.sweepPhase = cloud_sync::SyncSweepPhase::importing;
    // Every row is in place: 2,500 of 2,500 leaves 0 for the counter, which hides, while the
    // banner shows a fraction of 1.0.
    state.sweepRows = 2500;
    state.sweepTotalRows = 2500;
    EXPECT_FALSE(batchCounterTexts(state));  // nothing remaining
    const auto banner = firstSyncBannerTexts(state);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->firstLine, "Putting everything back in place \u2014 2.5k of 2.5k");
    EXPECT_EQ(banner->fraction, 1.0);
    state.sweepTotalRows.reset();  // total unknown: neither view
    EXPECT_FALSE(firstSyncBannerTexts(state));
    EXPECT_FALSE(batchCounterTexts(state));

    // One file takes the singular in the first sentence; the rest of the text is the way to solve
    // it.
    EXPECT_EQ(cloudOnlyFilesMessage(1),
              "1 file in your notes is not on this device, so it can't be encrypted again. Set "
              "\u201cDownload attachments\u201d to Always in Settings, wait for them to arrive, "
              "then try again.");
    // The 48 characters compared are plain ASCII, so the cut cannot fall inside one of the curly
    // quotes later in the text. They cover the words that change with the number.
    EXPECT_EQ(cloudOnlyFilesMessage(3).substr(0, 48),
              "3 files in your notes are not on this device, so");
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/account/sync_state_rules.h"

namespace kestrova::cloud_account {
namespace {

// Three separate gates: whether the first sync counts as done, how much is waiting to go up, and
// whether attachments may be downloaded in bulk.
TEST(SyncStateRules, FirstSyncOutboxAndMediaGates) {
    // No stored record means that no pass has ever completed.
    EXPECT_FALSE(hasCompletedInitialSync(std::nullopt));
    // The status is compared without regard to case or surrounding spaces.
    EXPECT_TRUE(hasCompletedInitialSync(SyncMetadataSummary{" SUCCESS ", {}, false, false}));
    EXPECT_FALSE(hasCompletedInitialSync(SyncMetadataSummary{"error", {}, false, false}));
    // The last result was an error, yet a rejection for quota counts as having completed the first
    // sync. A plain error, the line above, does not.
    EXPECT_TRUE(hasCompletedInitialSync(
        SyncMetadataSummary{"error", "REJECTED_QUOTA_EXCEEDED", false, false}));
    // The last flag is enough by itself, whatever the status says.
    EXPECT_TRUE(hasCompletedInitialSync(SyncMetadataSummary{"error", {}, false, true}));

    // Three entries for the same note count as one pending change, since table and row id together
    // name it. The recap card is not counted.
    const auto stats = syncOutboxStats({{"thoughts", "a", 5},
                                        {"thoughts", "a", 7},
                                        {"thoughts", "a", std::nullopt},
                                        {"recap_cards", "r", 9}});
    EXPECT_EQ(stats.pendingCount, 1);
    // The latest of 5, 7 and 9; the entry without a time is passed over.
    EXPECT_EQ(stats.latestNextAttemptAt, 9);  // the uncounted table's time too
    // An empty outbox is simply zero.
    EXPECT_EQ(syncOutboxStats({}).pendingCount, 0);

    using cloud_sync::NetworkKind;

    using P = cloud_sync::MediaDownloadPolicy;
    // Under "always" a network of unknown kind is good enough, and so is a metered one; being
    // offline is not.
    EXPECT_TRUE(mediaSweepAllowed(true, P::always, NetworkKind::unknown));
    EXPECT_TRUE(mediaSweepAllowed(true, P::always, NetworkKind::metered));
    EXPECT_FALSE(mediaSweepAllowed(true, P::always, NetworkKind::offline));
    // "Wi-Fi only" goes by metered or unmetered.
    EXPECT_TRUE(mediaSweepAllowed(true, P::wifiOnly, NetworkKind::unmetered));
    EXPECT_FALSE(mediaSweepAllowed(true, P::wifiOnly, NetworkKind::metered));
    // On demand means no bulk download, not even on an unmetered network.
    EXPECT_FALSE(mediaSweepAllowed(true, P::onDemand, NetworkKind::unmetered));
    EXPECT_FALSE(mediaSweepAllowed(false, P::always, NetworkKind::unmetered));  // terms, switch
    // Without a known policy nothing is downloaded, rather than falling back to one of the three.
    EXPECT_FALSE(mediaSweepAllowed(true, std::nullopt, NetworkKind::unmetered));
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "core/state/provider_container.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"

namespace kestrova::cloud_account {
namespace {

// Two limits work side by side: the same issue repeated within 30 seconds changes nothing, and
// generic failure texts are shown to the user once in 300 seconds, whichever generic text it is.
TEST(SyncIndicatorRules, RepeatsAreQuietAndGenericFailuresSurfaceOncePerFiveMinutes) {
    ProviderContainer container;
    auto indicator = container.notifier(cloud_sync::syncIndicatorProvider);
    DateTime clock{1'000'000'000'000, true};
    // The indicator reads this variable through a reference, so `advance` moves its time without
    // any waiting.
    indicator->setClock([&] { return clock; });
    // The clock counts microseconds, hence the factor of a million.
    auto advance = [&](std::int64_t seconds) { clock.epochMicros += seconds * 1'000'000; };

    indicator->reportIssue("X", false);
    const auto first = indicator->state().lastErrorAt;
    advance(29);
    indicator->reportIssue("X", false);
    EXPECT_EQ(indicator->state().lastErrorAt, first);  // within 30 s: nothing changes
    // 29 and 1 make exactly 30 seconds, at which the repeat is taken as new and gets a new time.
    advance(1);
    indicator->reportIssue("X", false);
    EXPECT_NE(indicator->state().lastErrorAt, first);
    indicator->reportIssue("Y", true);  // another issue shows at once
    EXPECT_EQ(indicator->state().issueMessage, "Y");
    EXPECT_TRUE(indicator->state().lastErrorWasUserVisible);

    // The first generic failure is shown and starts the five minutes.
    indicator->reportIssue("Cloud sync failed. Please try again.", true);
    EXPECT_TRUE(indicator->state().lastErrorWasUserVisible);
    advance(240);
    // Another wording, 240 seconds later. It is quiet all the same, because the limit is shared by
    // the generic texts.
    indicator->reportIssue("Background sync failed. Click the cloud icon to retry.", true);
    EXPECT_FALSE(indicator->state().lastErrorWasUserVisible);  // a generic text, too soon
    // 240 and 60 make 300 seconds since the failure that was shown. The quiet one in between did
    // not start the time again, or this one would be quiet too.
    advance(60);
    indicator->reportIssue("Cloud sync failed. Please try again.", true);
    EXPECT_TRUE(indicator->state().lastErrorWasUserVisible);

    // A sign-out forgets the throttle; a re-sign-in need clears the sweep.
    indicator->signedOut();
    // No time has passed since the last visible one, so it shows just because signing out cleared
    // the limit.
    indicator->reportIssue("Cloud sync failed. Please try again.", true);
    EXPECT_TRUE(indicator->state().lastErrorWasUserVisible);
    // Puts a sweep into the state first, so that its removal by the next call can be seen.
    indicator->showDownloadProgress(50);
    indicator->requireReauth("Session expired. Please sign in again.");
    EXPECT_FALSE(indicator->state().sweepPhase);
    // The expired session is an issue that the user must act on, so the clean-up of stale texts
    // leaves it alone.
    indicator->clearStaleGenericIssue();  // not while a sign-in is needed
    EXPECT_TRUE(indicator->state().requiresReauth);
    indicator->setPendingLocalChanges(3);
    // A successful pass clears the sign-in need, the error time and the number of waiting changes
    // together.
    indicator->markSuccess();
    EXPECT_FALSE(indicator->state().requiresReauth);
    EXPECT_FALSE(indicator->state().lastErrorAt);
    EXPECT_EQ(indicator->state().pendingLocalChanges, 0);
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "core/async/run_until_complete.h"
#include "features/cloud_sync/account/sensitive_pin_reset.h"

namespace kestrova::cloud_account {
namespace {

// Removing another account's notes takes the sensitive-notes PIN and its throttle, nothing else;
// a store failing on the first key still loses the second.
TEST(SensitivePinReset, ClearsThePinAndItsThrottleOnly) {
    auto secrets = std::make_shared<services::MemorySecretStore>();
    runUntilComplete(secrets->write(kSensitivePinKey, "hash"));
    runUntilComplete(secrets->write(kSensitivePinThrottleKey, "3"));
    // A third, unrelated key, there to show that the store is not emptied as a whole.
    runUntilComplete(secrets->write("encryption_salt", "kept"));
    runUntilComplete(clearSensitivePin(secrets));
    EXPECT_EQ(secrets->peek(kSensitivePinKey), std::nullopt);
    EXPECT_EQ(secrets->peek(kSensitivePinThrottleKey), std::nullopt);
    EXPECT_EQ(secrets->peek("encryption_salt"), "kept");

    // A store whose first removal fails and whose later ones work. The list records the calls: an
    // empty string for the failed one, the key for the others.
    struct FirstRemoveFails : services::SecretStore {
        std::vector<std::string> removed;
        Task<std::optional<std::string>> read(std::string) override { co_return std::nullopt; }
        Task<void> write(std::string, std::string) override { co_return; }
        Task<void> remove(std::string key) override {
            // An empty list marks the first call. The entry is added before the throw, so that the
            // next call finds the list filled and goes through.
            if (removed.empty()) {
                removed.push_back("");
                throw std::runtime_error("keyring locked");
            }
            removed.push_back(key);
            co_return;
        }
    };
    auto failing = std::make_shared<FirstRemoveFails>();
    // The failure still reaches the caller, although the second key is removed as well.
    EXPECT_THROW(runUntilComplete(clearSensitivePin(failing)), std::runtime_error);
    // Exactly two calls were made, the failed one first and then the throttle's key. Stopping at
    // the first error would leave the list one entry long.
    EXPECT_EQ(failing->removed, (std::vector<std::string>{"", kSensitivePinThrottleKey}));
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/account/sync_indicator_rules.h"
#include "features/cloud_sync/engine/sync_failure_text.h"

namespace kestrova::cloud_account {
namespace {

// What the cloud icon and the account card say, and where the icon's click goes, in the states
// a desktop user meets: each tells the truth and a click does what the words promise.
TEST(SyncIndicatorRules, IconAndCardSayWhatTheUserCanDo) {
    CloudAccountState account;
    account.user = AccountUser{"u1", "a@example.com", "2026-01-01T00:00:00Z"};
    account.cloudSyncEnabled = true;
    account.legal.status = LegalAcceptanceStatus{};
    account.legal.status->acceptedCurrentDocuments = true;
    // The cases below are about the state of syncing, so the account itself must not be what holds
    // sync back.
    ASSERT_TRUE(account.cloudSyncAllowed());

    const std::string serverDown = cloud_sync::kServerUnreachableText;
    const std::string unreadable = cloud_sync::kAnswerNotUnderstoodText;
    const std::string rekeyed = cloud_sync::kPasswordChangedElsewhereText;
    // One state and what each place makes of it: the icon with its tooltip and click target, then
    // the card's short label and its sentence.
    struct Case {
        const char* name;
        cloud_sync::SyncIndicatorState indicator;
        bool busy;
        CloudIconState icon;
        std::string tooltip;
        std::string route;
        std::string pill;
        std::string status;
    };
    // No success time is what sets this state apart from `quiet`. The words are the same for both,
    // but just `quiet` gets the synced icon.
    cloud_sync::SyncIndicatorState neverSynced;
    cloud_sync::SyncIndicatorState quiet;
    quiet.lastSuccessAt = DateTime{1'000'000'000'000, true};
    cloud_sync::SyncIndicatorState waiting;
    waiting.waitingForUser = true;
    cloud_sync::SyncIndicatorState down;
    down.issueMessage = serverDown;
    // Six changes are waiting as well, so this state has two things to tell, and the failure has
    // to win over the queue.
    down.pendingLocalChanges = 6;
    cloud_sync::SyncIndicatorState other;
    other.issueMessage = rekeyed;
    cloud_sync::SyncIndicatorState junk;
    junk.issueMessage = unreadable;
    cloud_sync::SyncIndicatorState queued;
    queued.pendingLocalChanges = 1;
    cloud_sync::SyncIndicatorState ended;
    ended.requiresReauth = true;
    // The ended session has an issue text too, yet its click leads to the sign-in and not to
    // another try.
    ended.issueMessage = "Your session expired. Please sign in again.";
    const std::vector<Case> cases{
        {"in step", quiet, false, CloudIconState::synced, "Your notes are syncing.",
         "data-management", "Connected", "Your notes are syncing."},
        // Signed up, no pass yet (a first computer at the offer to sync): no check mark.
        {"no pass yet", neverSynced, false, CloudIconState::notSyncedYet, "Your notes are syncing.",
         "data-management", "Connected", "Your notes are syncing."},
        {"first download put off", waiting, false, CloudIconState::paused, kWaitingForUserText,
         kSyncNowRoute, "Paused", kWaitingForUserCardText},
        // Once the user asked, the running pass shows as such.
        {"put off, then asked", waiting, true, CloudIconState::syncing, "Syncing\u2026",
         "data-management", "Paused", kWaitingForUserCardText},
        {"server out of reach, changes queued", down, false, CloudIconState::issue, serverDown,
         kSyncNowRoute, "Not synced", serverDown},
        {"password changed elsewhere", other, false, CloudIconState::issue, rekeyed, kSyncNowRoute,
         "Not synced", rekeyed},
        {"an answer it could not read", junk, false, CloudIconState::issue, unreadable,
         kSyncNowRoute, "Not synced", unreadable},
        // Written here, not uploaded yet: no check mark, and a click sends it now.
        {"changes waiting", queued, false, CloudIconState::pending, kChangesWaitingText,
         kSyncNowRoute, "Connected", kChangesWaitingText},
        {"changes going up", queued, true, CloudIconState::syncing, "Syncing\u2026",
         "data-management", "Connected", kChangesWaitingText},
        {"session ended", ended, false, CloudIconState::reauth,
         "Your session expired. Please sign in again.", "cloud-auth", "Not synced",
         "Your session expired. Please sign in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The icon takes the running pass into account, while the card below has no such argument.
        // That is why "put off, then asked" spins on the icon and still reads "Paused" on the
        // card.
        const CloudIconLook look = cloudIconLook(account, c.indicator, c.busy);
        EXPECT_EQ(look.state, c.icon);
        EXPECT_EQ(look.tooltip, c.tooltip);
        EXPECT_EQ(look.route, c.route);
        const CloudSyncCardTexts texts = cloudSyncCardTexts(account, c.indicator);
        EXPECT_EQ(texts.pill, c.pill);
        EXPECT_EQ(texts.status, c.status);
    }

    // Sync switched off: every place says so, whatever the server did last.
    CloudAccountState off = account;
    off.cloudSyncEnabled = false;
    // A good state, a failed one and one with waiting changes all give the same words once sync is
    // off.
    for (const auto& indicator : {quiet, down, queued}) {
        EXPECT_EQ(cloudIconLook(off, indicator, false).tooltip, "Sync is off.");
        EXPECT_EQ(cloudSyncCardTexts(off, indicator).pill, "Disabled");
        EXPECT_EQ(cloudSyncCardTexts(off, indicator).status, "Sync is off.");
    }

    // Signed out, nothing of a stale issue or a put-off download shows.
    CloudAccountState out;
    out.cloudSyncEnabled = true;
    // `down` would send the click to another try if someone were signed in; without a user it goes
    // to the sign-in page.
    EXPECT_EQ(cloudIconLook(out, down, false).route, "cloud-auth");
    EXPECT_EQ(cloudSyncCardTexts(out, waiting).status, "Sign in to back up your notes.");
}

}  // namespace
}  // namespace kestrova::cloud_account

#include "features/cloud_sync/models/sync_result.h"

namespace kestrova::cloud_account {
namespace {

// Kept conflicted copies are told on the icon and the card until the user has seen them (a click
// on the icon): later passes that succeed do not wipe the notice away.
TEST(SyncIndicatorRules, AConflictNoticeStaysUntilSeen) {
    CloudAccountState account;
    account.user = AccountUser{"u1", "a@example.com", "2026-01-01T00:00:00Z"};
    account.cloudSyncEnabled = true;
    account.legal.status = LegalAcceptanceStatus{};
    account.legal.status->acceptedCurrentDocuments = true;
    ProviderContainer container;
    // The port and the notifier work on the same container, so what is reported through one is
    // read through the other, as the engine and the screens do.
    cloud_sync::ContainerSyncIndicator port(container);
    auto indicator = container.notifier(cloud_sync::syncIndicatorProvider);
    const std::string notice = cloud_sync::conflictCopiesMessage(1);

    port.reportConflictCopies(notice);
    // Both the success and the clearing would wipe an ordinary issue. The notice has to survive
    // each of them.
    port.markSuccess();  // the next pass
    port.clearIssue();
    const CloudIconLook look = cloudIconLook(account, indicator->state(), false);
    EXPECT_EQ(look.state, CloudIconState::issue);
    EXPECT_EQ(look.tooltip, notice);
    // The click leads to the notice and not to another sync, since there is nothing to try again.
    EXPECT_EQ(look.route, kConflictNoticeRoute);
    const CloudSyncCardTexts texts = cloudSyncCardTexts(account, indicator->state());
    EXPECT_EQ(texts.status, notice);
    EXPECT_EQ(texts.pill, "Connected");  // nothing failed

    // A failure meanwhile is told first, and its click retries; the notice waits behind it.
    port.reportIssue("Background sync failed. Click the cloud icon to retry.", false);
    // The route shows which message is in front: with a failure present, the click starts a sync
    // again.
    EXPECT_EQ(cloudIconLook(account, indicator->state(), false).route, kSyncNowRoute);
    // Success removes the failure, and the notice behind it shows again without being reported a
    // second time.
    port.markSuccess();
    EXPECT_EQ(cloudIconLook(account, indicator->state(), false).tooltip, notice);

    // Just this call ends the notice. The icon then goes back to synced, because a pass has
    // succeeded in the meantime.
    indicator->conflictNoticeSeen();
    EXPECT_EQ(cloudIconLook(account, indicator->state(), false).state, CloudIconState::synced);
    EXPECT_EQ(cloudSyncCardTexts(account, indicator->state()).status, "Your notes are syncing.");
}

// The data hub's line tells a failed try in the icon's words, also when the same unreachable
// server left the terms unchecked, and offers "Sync now" (which checks them again) then; a kept
// conflict notice or a switched-off sync asks nothing.
TEST(SyncIndicatorRules, TheDataHubLineTellsAFailureWithItsWayOut) {
    const std::string failure = "Cloud sync failed. Please try again.";
    const std::string notice = cloud_sync::conflictCopiesMessage(1);
    // The inputs come first, then the line expected from them. `issue` and `conflictNotice` are
    // separate fields, and the conflict case sets both to the same text.
    struct Case {
        const char* name;
        bool termsChecked;
        bool enabled;
        std::optional<std::string> issue;
        std::optional<std::string> conflictNotice;
        std::string text;
        bool offersSyncNow;
    };
    const std::vector<Case> cases = {
        {"failed", true, true, failure, std::nullopt, failure, true},
        {"failed, terms unchecked", false, true, failure, std::nullopt, failure, true},
        {"terms unchecked alone", false, true, std::nullopt, std::nullopt,
         "Could not verify legal terms. Sync stays paused.", true},
        {"conflict notice", true, true, notice, notice, notice, false},
        {"synced", true, true, std::nullopt, std::nullopt, "Your notes are syncing.", false},
        {"switched off", true, false, failure, std::nullopt, "Sync is off.", false},
    };
    for (const Case& c : cases) {
        // A new account and indicator for each case, so nothing is carried over from the one
        // before.
        CloudAccountState account;
        account.user = AccountUser{"u1", "a@example.com", "2026-01-01T00:00:00Z"};
        account.cloudSyncEnabled = c.enabled;
        if (c.termsChecked) {
            account.legal.status = LegalAcceptanceStatus{};
            account.legal.status->acceptedCurrentDocuments = true;
        } else {
            // The check of the terms failed and left no status, which is how an unreachable server
            // looks to the account.
            account.legal.failed = true;
        }
        cloud_sync::SyncIndicatorState indicator;
        indicator.issueMessage = c.issue;
        indicator.conflictNotice = c.conflictNotice;
        const SyncStatusLine line = dataHubSyncLine(account, indicator);
        EXPECT_EQ(line.text, c.text) << c.name;
        // The button is offered for a failure or unchecked terms, where a new pass can help. It is
        // absent when sync is off, even though that case has a failure text too.
        EXPECT_EQ(line.offersSyncNow, c.offersSyncNow) << c.name;
    }
}

}  // namespace
}  // namespace kestrova::cloud_account
