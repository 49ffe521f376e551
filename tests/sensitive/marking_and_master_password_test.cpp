// The follow-ups of a mark, the hidden notice's due rule and texts, and the master password's
// mode and form rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/async/run_until_complete.h"
#include "features/cloud_sync/account/encryption_password_rule.h"
#include "features/sensitive/logic/master_password.h"
#include "features/sensitive/logic/sensitive_marking_rules.h"
#include "support/temp_dir.h"

namespace kestrova::sensitive {
namespace {

TEST(SensitiveMarking, FirstMarkOffersAPinOnlyWithoutOne) {
    const auto dir = kestrova::testing::processTempDir() / "marking-prefs";
    // Preferences outlast a test in this folder, so it is emptied to make the next mark the first
    // one ever.
    std::filesystem::remove_all(dir);
    PreferencesStore prefs(dir);
    // This call stores that a first mark has happened. The later calls on the same store depend on
    // it, so their order matters.
    auto first = recordSensitiveMark(&prefs, true, false);
    EXPECT_TRUE(first.offerPin);
    EXPECT_EQ(first.snackbar, "");
    EXPECT_EQ(prefs.getBool(kHiddenNoticePreference), true);
    // The second mark (the offer declined) only tells, by whether the item vanished.
    EXPECT_EQ(recordSensitiveMark(&prefs, true, false).snackbar,
              "Marked sensitive. It's hidden until you show sensitive notes.");
    // The second argument says whether the item vanished from view; an item still in sight gets
    // the short text without the part about hiding.
    EXPECT_EQ(recordSensitiveMark(&prefs, false, false).snackbar, "Marked sensitive.");

    // Each store gets a folder of its own, so its mark is again a first one and only the PIN
    // argument can hold the offer back.
    PreferencesStore fresh(dir / "other");
    EXPECT_FALSE(recordSensitiveMark(&fresh, false, true).offerPin);  // a PIN is set
    PreferencesStore unreadable(dir / "third");
    // An unknown PIN state is treated like a set PIN: offering to set one could be wrong.
    EXPECT_FALSE(recordSensitiveMark(&unreadable, false, std::nullopt).offerPin);
    EXPECT_FALSE(recordSensitiveMark(nullptr, false, false).offerPin);  // no store: not first
}

TEST(SensitiveMarking, HiddenNoticeIsDueForAnythingSensitiveUntilDismissed) {
    const auto dir = kestrova::testing::processTempDir() / "notice-prefs";
    std::filesystem::remove_all(dir);
    PreferencesStore prefs(dir);
    SensitiveScope none;
    SensitiveScope folder;
    // One id in the scope is enough to make the notice due, without any sensitive chat.
    folder.riverIds = {4};
    EXPECT_FALSE(sensitiveHiddenNoticeDue(&prefs, none, false));
    EXPECT_TRUE(sensitiveHiddenNoticeDue(&prefs, none, true));  // one live sensitive chat
    EXPECT_TRUE(sensitiveHiddenNoticeDue(&prefs, folder, false));
    dismissSensitiveHiddenNotice(&prefs);
    // Both reasons for the notice hold here, a folder and a chat, and the dismissal still
    // outweighs them.
    EXPECT_FALSE(sensitiveHiddenNoticeDue(&prefs, folder, true));

    // The argument says whether a PIN is set. Without one the text ends in advice to set it; with
    // one it names the eye beside the folders as a second way to show the items.
    EXPECT_EQ(sensitiveHiddenNoticeText(false),
              "Notes, folders and chats marked sensitive are hidden everywhere until you show "
              "them, in Settings \u203a Sensitive notes. They are all still here. Set a PIN so "
              "only you can show them.");
    EXPECT_EQ(sensitiveHiddenNoticeText(true),
              "Notes, folders and chats marked sensitive are hidden everywhere until you show "
              "them, with the eye beside your folders, or in Settings \u203a Sensitive notes. "
              "They are all still here.");
    // When the PIN state could not be read, the text must not suggest that no PIN exists.
    EXPECT_EQ(sensitiveHiddenNoticeText(std::nullopt).find("Set a PIN"), std::string::npos);
    EXPECT_EQ(pinOfferTitle(true), "Marked sensitive and hidden");
    EXPECT_EQ(pinOfferMessage(false),
              "It hides whenever sensitive notes do. Without a PIN, anyone using this device can "
              "show them from Settings. Set a PIN so only you can.");
}

// Runs the mode lookup to its end before returning. The row check may be a coroutine lambda whose
// captures live in the lambda object, so ports has to stay alive until the lookup is done, as it
// does here.
MasterPasswordMode modeFor(bool signedIn, std::function<Task<std::optional<bool>>()> rows) {
    MasterPasswordPorts ports;
    ports.isSignedIn = [signedIn] { return signedIn; };
    ports.cloudHoldsRows = std::move(rows);
    return runUntilComplete(findMasterPasswordMode(ports));
}

TEST(MasterPassword, ModeFollowsTheAccountAndAnUnreachableBackendIsOffline) {
    auto answer = [](std::optional<bool> rows) {
        // The answer is captured by value, since the outer lambda's parameter is gone by the time
        // the task runs.
        return [rows]() -> Task<std::optional<bool>> { co_return rows; };
    };
    // The backend would answer that rows exist, but a signed-out device still creates a password:
    // the sign-in state decides first.
    EXPECT_EQ(modeFor(false, answer(true)), MasterPasswordMode::create);
    EXPECT_EQ(modeFor(true, answer(false)), MasterPasswordMode::create);
    EXPECT_EQ(modeFor(true, answer(true)), MasterPasswordMode::existing);
    // No answer (no network, an error answer, no client) never leads to inventing a password.
    EXPECT_EQ(modeFor(true, answer(std::nullopt)), MasterPasswordMode::offline);
    EXPECT_EQ(modeFor(true,
                      []() -> Task<std::optional<bool>> {
                          throw std::runtime_error("session expired");
                          // Never reached, but it makes the lambda a coroutine. Without it the
                          // exception would leave the call itself instead of coming out of the
                          // awaited task, and a different path would be tested.
                          co_return true;
                      }),
              MasterPasswordMode::offline);
    // A missing port counts as no answer; calling the empty function would throw
    // std::bad_function_call.
    EXPECT_EQ(modeFor(true, nullptr), MasterPasswordMode::offline);
}

TEST(MasterPassword, FormRulesAndKindCount) {
    // One character of each kind: uppercase, lowercase, number and symbol.
    EXPECT_EQ(cloud_account::passwordKindCount("Ab1!"), 4);
    EXPECT_EQ(cloud_account::passwordKindCount("abc"), 1);
    EXPECT_EQ(cloud_account::passwordKindCount(""), 0);
    const std::string rule =
        "Use at least 12 characters and include 3 of: uppercase, lowercase, number, symbol.";
    // Each refused row breaks one rule at a time. "abcdefgh1234" has 12 characters but only two
    // kinds, "Abcdefgh123" has three kinds but 11 characters, and the next pair differs in its
    // last digit. An existing password only has to reach 8 characters: "short7!" has 7, and
    // "eightchr" passes with a single kind.
    const struct {
        MasterPasswordMode mode;
        const char* password;
        const char* confirmation;
        std::optional<std::string> error;
    } cases[] = {
        {MasterPasswordMode::create, "", "", "Password cannot be empty."},
        {MasterPasswordMode::create, "abcdefgh1234", "abcdefgh1234", rule},
        {MasterPasswordMode::create, "Abcdefgh123", "Abcdefgh123", rule},
        {MasterPasswordMode::create, "Abcdefgh1234", "Abcdefgh1235",
         "The two passwords are not the same."},
        {MasterPasswordMode::create, "Abcdefgh1234", "Abcdefgh1234", std::nullopt},
        {MasterPasswordMode::existing, "short7!", "", "Password must be at least 8 characters."},
        {MasterPasswordMode::existing, "eightchr", "", std::nullopt},
    };
    // The password is printed on failure to tell which row went wrong.
    for (const auto& c : cases) {
        EXPECT_EQ(masterPasswordFormError(c.mode, c.password, c.confirmation), c.error)
            << c.password;
    }
}

}  // namespace
}  // namespace kestrova::sensitive
