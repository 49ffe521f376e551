// Notes written on this device before it recorded which account owns them (as older versions
// kept them): the account last asked to sync here owns them. Another account signing up here is
// asked, at its first sync, whether these notes are its own, and none of them reach its cloud.
#include <gtest/gtest.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"

namespace kestrova::journeys {
namespace {

constexpr const char* kFirstAccount = "7d1f0c2a-5b4e-4c39-8a61-2f9e0b7c3d15";
constexpr const char* kNoteSyncId = "0b6e2f8d-91c4-4a7b-b3d5-6c8e1f2a9d40";
// The question's words (its title stands in the window's frame).
constexpr const char* kQuestion = "so sync is paused to keep the two accounts apart";

JourneyOptions notesOfAnotherAccount() {
    JourneyOptions options;
    const std::string t = nowSeconds(-3600s);
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, created_at, "
        "updated_at, sync_id) VALUES (1, 'Tax papers', 'Receipts in the blue box.', 'markdown', "
        "'Receipts in the blue box.', " +
            t + ", " + t + ", '" + kNoteSyncId + "')",
        std::string("INSERT INTO user_settings (last_sync_prompt_user_id, updated_at, version) "
                    "VALUES ('") +
            kFirstAccount + "', " + t + ", 1)"};
    return options;
}

// Whether the cloud holds the note.
bool noteInCloud(const FaultyCloud& cloud) {
    return readValue(cloud.databaseFile(),
                     std::string("SELECT COUNT(*) FROM sync_rows WHERE row_id = '") + kNoteSyncId +
                         "'") == "1";
}

// Types on the kept note, signs up a new account and runs the offered first sync, up to the
// question about the note's account.
void signUpOverTheNote(JourneyApp& app, const FaultyCloud& cloud) {
    ASSERT_TRUE(app.start()) << app.failure();
    // Written on here while nobody is signed in: the note is this device's.
    app.laterStart({std::string("kestrova://thought/") + kNoteSyncId});
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        view = showsOpenNote(app, "Tax papers") ? noteTextView(app) : nullptr;
        return view != nullptr;
    })) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.type(" Car tax too.");
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT body LIKE '%Car tax too.%' AND last_writer_device_id IS "
                       "NOT NULL FROM thoughts WHERE id = 1") == "1";
        },
        20s))
        << app.queryValue("SELECT body FROM thoughts WHERE id = 1").value_or("(none)");

    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Email", "new-owner@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm password", "correct horse"));
    GtkWidget* agree = app.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << app.describeShown();
    app.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Create Account"));
    ASSERT_NE(app.waitForText("Encryption Password", 20s), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Set Password"));

    // The offered first sync runs; it stops at the question instead of uploading the note.
    bool setUp = false;
    bool asked = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            asked = app.showsTextContaining(kQuestion);
            if (asked) {
                return true;
            }
            if (GtkWidget* offer = app.findText("Sync now")) {
                app.click(offer);
            } else if (GtkWidget* setup = app.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                app.click(setup);
            }
            return noteInCloud(cloud);
        },
        60s))
        << app.describeShown();
    ASSERT_TRUE(asked) << "the note went up into the new account's cloud";
    EXPECT_TRUE(app.showsTextContaining("You're signed in as new-owner@example.com"))
        << app.describeShown();
}

TEST(AccountOwnerJourney, AnotherAccountsFirstSyncAsksAboutTheNotesAndSendsNoneOfThem) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app(notesOfAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(signUpOverTheNote(app, cloud));

    // Put off: the notes stay here, in this device's database only, and sync stays paused.
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Not now"));
    ASSERT_TRUE(app.waitFor([&] { return !app.showsTextContaining(kQuestion); }))
        << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT title FROM thoughts WHERE id = 1"), "Tax papers");
    EXPECT_NE(app.queryValue("SELECT last_sync_status FROM sync_metadata"), "success");
    EXPECT_FALSE(noteInCloud(cloud));
}

// "Sign in to the other account": this session ends here, the sign-in page opens, and the note
// stays on this device, never sent to the account that was signed in.
TEST(AccountOwnerJourney, SigningInToTheNotesAccountEndsThisSessionAndKeepsTheNote) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app(notesOfAnotherAccount());
    ASSERT_NO_FATAL_FAILURE(signUpOverTheNote(app, cloud));

    ASSERT_NO_FATAL_FAILURE(clickText(app, "Sign in to the other account"));
    ASSERT_NE(app.waitForText("Sign In to Sync", 20s), nullptr) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining(kQuestion)) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT body LIKE '%Car tax too.%' FROM thoughts WHERE id = 1"), "1");
    EXPECT_FALSE(noteInCloud(cloud));
}

}  // namespace
}  // namespace kestrova::journeys
