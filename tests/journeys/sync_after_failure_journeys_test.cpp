// What comes after a failure, with the sync server (the stand-in in this process) misbehaving
// between the keys the user types: one bad answer, an outage during which the terms could not be
// checked, and an account deleted from elsewhere. Each journey makes the failure, then takes the
// next step (the other computer's next edit, the server back, the next edit after the deletion)
// and reads what the databases hold and what the window says.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/second_window.h"
#include "journeys/sync_steps.h"
#include "standin_backend.h"

namespace kestrova::journeys {
namespace {

constexpr const char* kGardenSyncId = "6e1d9b8f-3c2a-4d4e-8f9b-0a1b2c3d4e5f";

// Gone at the end of the journey: the next one starts signed out.
// What the bookkeeping still holds of an account whose device was `device`: that device's row,
// or any row that synced, uploaded, was verified or failed. A row under a new device id, status
// "never", is not the account's: it is this device's new identity, made by the first local write
// after the let-go (a recap card, the next note), and nothing of the account's sync is in it.
std::string accountSyncStateIn(const JourneyApp& app, const std::string& device) {
    const std::string of = " FROM sync_metadata WHERE device_id = '" + device +
                           "' OR last_sync_at IS NOT NULL OR last_upload_at IS NOT NULL OR "
                           "last_sync_seq IS NOT NULL OR last_verified_at IS NOT NULL OR "
                           "last_sync_error IS NOT NULL OR last_sync_status <> 'never'";
    if (app.queryValue("SELECT COUNT(*)" + of) == "0") {
        return "";
    }
    return app
        .queryValue(
            "SELECT group_concat(device_id || ' ' || last_sync_status || ' ' || "
            "IFNULL(last_sync_error, '') || ' synced ' || IFNULL(last_sync_at, '-') || "
            "' uploaded ' || IFNULL(last_upload_at, '-'), '; ')" +
            of)
        .value_or("(unreadable)");
}

// Whether a shown text view (a block of the open note) holds `part`.
bool noteViewShows(const JourneyApp& app, const std::string& part) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_TEXT_VIEW(w)) {
            return false;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return std::string(text).find(part) != std::string::npos;
    }) != nullptr;
}

JourneyOptions withGardenNote() {
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, created_at, "
        "updated_at, sync_id) VALUES (1, 'Garden plan', 'Beans.', 'markdown', 'Beans.', " +
        nowSeconds(-3600s) + ", " + nowSeconds(-3600s) + ", '" + kGardenSyncId + "')"};
    return options;
}

// Back to the home list after the sign-up's pages.
// Types `words` on the second computer at the end of its open note's first line, where its user
// clicks to write on; a window that shows before its note has laid out takes no click yet, so
// its user clicks again until the note holds the words (bounded).
void typeOnSecond(JourneyApp& first, const SecondComputer& second, const std::string& words) {
    const auto holds = [&] {
        const auto text =
            second.queryValue("SELECT title || ' ' || body FROM thoughts WHERE id = 1");
        return text && text->find(words) != std::string::npos;
    };
    for (int attempt = 0; attempt < 5 && !holds(); ++attempt) {
        ASSERT_TRUE(first.waitFor([&] { return activeWindowPid() == second.process.pid(); }, 20s))
            << "the second computer's window is not active";
        ASSERT_TRUE(clickActiveWindowAt(0.6, 0.155));
        first.pump(300ms);
        // A line that grew past the click's point: End puts the caret back at its end.
        first.keys({GDK_KEY_End});
        first.type(words);
        first.waitFor(holds, 5s);
    }
    ASSERT_TRUE(holds())
        << "the second computer's note holds: "
        << second.queryValue("SELECT title || ' | ' || body FROM thoughts").value_or("(none)");
}

// Two computers, both open. One of the first computer's probes gets a proxy's HTML 502: the
// failure is told on its cloud icon and a retry waits. The second computer's next edit then
// reaches the first one's open note within seconds, not when the retry comes half a minute
// later: the other computer's upload was signalled, so the server answers.
TEST(SyncAfterFailureJourney, OneBadAnswerLeavesTheOtherComputersNextEditArrivingAtOnce) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp first(withGardenNote());
    ASSERT_TRUE(first.start()) << first.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(first, "one-bad-answer@example.com"));
    ASSERT_NO_FATAL_FAILURE(backToHomeList(first));
    first.laterStart({std::string("kestrova://thought/") + kGardenSyncId});
    ASSERT_TRUE(first.waitFor([&] { return showsOpenNote(first, "Garden plan"); }))
        << first.describeShown();

    SecondComputer second;
    ASSERT_TRUE(second.copyFrom(first));
    ASSERT_TRUE(second.start({std::string("kestrova://thought/") + kGardenSyncId}));
    ASSERT_TRUE(first.waitFor([&] { return activeWindowPid() == second.process.pid(); }, 60s))
        << "the second computer's window never became active";
    ASSERT_NO_FATAL_FAILURE(typeOnSecond(first, second, "Sunflowers"));
    ASSERT_TRUE(first.waitFor([&] { return noteViewShows(first, "Sunflowers"); }, 30s))
        << "the first edit never arrived; the first computer's last pass: "
        << lastPassRecord(first);

    // The first computer's next probe (its own device left out of the question) is answered
    // with a proxy's error page, once.
    const std::string device =
        first.queryValue("SELECT device_id FROM sync_metadata").value_or("(none)");
    cloud.change([&](standin::Switches& s) {
        s.scriptedFault = standin::Switches::ScriptedFault{
            "/rest/v1/sync_rows",
            "server_seq,updated_at",
            6,
            1,
            0,
            "or=(last_writer_device_id.is.null,last_writer_device_id.neq.\"" + device + "\")"};
    });
    ASSERT_NO_FATAL_FAILURE(typeOnSecond(first, second, " beans"));
    // The icon tells the failure by its cause, until a pass that succeeds (the next signal's)
    // clears it: seen once is enough.
    bool failureTold = false;
    ASSERT_TRUE(first.waitFor(
        [&] {
            failureTold = failureTold || kSyncFailureWords.contains(cloudIconSays(first));
            const auto fault = cloud.server->switches().scriptedFault;
            return fault && fault->uses == 0 && failureTold;
        },
        30s))
        << "the probe met no error page; the cloud icon says: " << cloudIconSays(first);

    // The second computer's next edit: here within seconds (the retry would come at 30 s).
    ASSERT_NO_FATAL_FAILURE(typeOnSecond(first, second, " marigolds"));
    const auto typed = std::chrono::steady_clock::now();
    EXPECT_TRUE(first.waitFor(
        [&] { return noteViewShows(first, "marigolds") && noteViewShows(first, "beans"); }, 10s))
        << "after "
        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            typed)
               .count()
        << " s the first computer's note holds: "
        << first.queryValue("SELECT title || ' | ' || body FROM thoughts WHERE id = 1")
               .value_or("(none)")
        << "; its last pass: " << lastPassRecord(first);
    const auto note = first.queryValue("SELECT title || ' ' || body FROM thoughts WHERE id = 1");
    EXPECT_TRUE(note && note->find("Sunflowers beans marigolds") != std::string::npos)
        << note.value_or("(none)");
    EXPECT_TRUE(
        first.waitFor([&] { return cloudIconSays(first) == "Your notes are syncing."; }, 10s))
        << "the cloud icon says: " << cloudIconSays(first);
    EXPECT_EQ(
        first.queryValue("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"),
        "0");
    second.process.stop();
}

// Signed in and synced, the user writes a note while the sync server is away; meanwhile the
// window goes to the back and comes to the front again, so the app checks the terms, which fails
// against the absent server. Once the server is back the note goes up by itself: the terms the
// user had accepted still stand after a check that got no answer.
TEST(SyncAfterFailureJourney, ATermsCheckFailedInAnOutageLeavesTheCatchUpToRunWhenTheServerIsBack) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signedUpAndSyncingAtHome(app, "outage-terms@example.com"));

    // The server goes away (every request refused, realtime closed); the requests it refuses
    // are recorded.
    cloud.change([](standin::Switches& s) {
        s.down = true;
        s.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    });
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    const std::string written = "Written while the server was away";
    app.type(written);
    const std::string noteSql = "SELECT sync_id FROM thoughts WHERE id > " + before +
                                " AND body_plaintext = '" + written + "'";
    ASSERT_TRUE(app.waitFor([&] { return app.queryValue(noteSql).has_value(); }, 10s));
    const std::string syncId = *app.queryValue(noteSql);

    // Another window comes to the front and goes: the app's window comes back to the front and
    // checks the terms, which the absent server does not answer.
    GtkWidget* window = gtk_widget_get_toplevel(app.findNamed("cloud-sync-indicator"));
    ASSERT_TRUE(GTK_IS_WINDOW(window));
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(other), "Another program");
    gtk_widget_show(other);
    gtk_window_present(GTK_WINDOW(other));
    EXPECT_TRUE(app.waitFor([&] { return !gtk_window_is_active(GTK_WINDOW(window)); }, 10s));
    gtk_widget_destroy(other);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(app.waitFor([&] { return gtk_window_is_active(GTK_WINDOW(window)); }, 10s));
    const auto termsAsked = [&] {
        for (const std::string& r : cloud.server->garbledRequests()) {
            if (r.find("rpc/get_my_legal_acceptance_status (down)") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(app.waitFor(termsAsked, 20s)) << "the terms were not checked on the return";
    EXPECT_EQ(readValue(cloud.databaseFile(),
                        "SELECT COUNT(*) FROM sync_rows WHERE row_id = '" + syncId + "'"),
              "0");

    // The server is back: the note goes up without anyone asking, and the icon says so.
    cloud.change([](standin::Switches& s) {
        s.down = false;
        s.garbledAnswers.reset();
    });
    const std::string inCloud = "SELECT COUNT(*) FROM sync_rows WHERE row_id = '" + syncId + "'";
    EXPECT_TRUE(app.waitFor([&] { return readValue(cloud.databaseFile(), inCloud) == "1"; }, 30s))
        << "the note never reached the cloud; the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app);
    EXPECT_TRUE(app.waitFor(
        [&] {
            return lastPassRecord(app).starts_with("success") &&
                   cloudIconSays(app) == "Your notes are syncing.";
        },
        30s))
        << "the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app);
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM sync_outbox"), "0");
}

// Signed in on this computer, the account is deleted from another one. This computer learns of
// it within seconds (the server ends the account's realtime channel), says so in the words of a
// deletion, and lets the account go as a deletion here does; the user's next edit stays here and
// nothing more is written to the server, no salt for the deleted account among it.
TEST(SyncAfterFailureJourney, AnAccountDeletedElsewhereIsToldAtOnceAndNothingMoreGoesUp) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string email = "deleted-elsewhere@example.com";
    ASSERT_NO_FATAL_FAILURE(signedUpAndSyncingAtHome(app, email));
    const std::string notes = app.queryValue("SELECT COUNT(*) FROM thoughts").value_or("0");
    const std::string device = app.queryValue("SELECT device_id FROM sync_metadata").value_or("");
    ASSERT_FALSE(device.empty());

    // Deleted from the other computer; everything the server is asked from now on is recorded.
    cloud.change([](standin::Switches& s) {
        s.garbledAnswers = standin::GarbledAnswers{"/nothing-is-garbled"};
    });
    cloud.server->deleteAccountOf(email);
    const std::string words =
        "This cloud account was deleted on another device. You're signed out here; your notes "
        "stay on this device.";
    EXPECT_TRUE(app.waitFor([&] { return app.findText(words) != nullptr; }, 15s))
        << "no word of the deletion; the cloud icon says: " << cloudIconSays(app)
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return cloudIconSays(app) == words; }, 10s))
        << "the cloud icon says: " << cloudIconSays(app);
    // Let go of as a deletion here does: nothing left of the account's sync bookkeeping, the
    // notes all here.
    EXPECT_TRUE(app.waitFor([&] { return accountSyncStateIn(app, device).empty(); }, 10s))
        << "the bookkeeping holds: " << accountSyncStateIn(app, device);
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts"), notes);

    // The next edit stays here: nothing is written to the server for the deleted account.
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Written after the deletion");
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE body_plaintext = "
                       "'Written after the deletion'") == "1";
        },
        10s));
    app.pump(3s);  // a deliberate hold: a watcher upload would be under way by now
    for (const std::string& r : cloud.server->garbledRequests()) {
        for (const char* write : {"POST /rest/v1/sync_rows", "upsert_sync_rows_cas",
                                  "record_sync_usage_event", "PATCH ", "DELETE "}) {
            EXPECT_EQ(r.find(write), std::string::npos) << "written to the server: " << r;
        }
    }
    EXPECT_EQ(readValue(cloud.databaseFile(), "SELECT COUNT(*) FROM sync_rows"), "0");
    // Nor here: nothing of the account's sync came back, and nothing waits to go up.
    EXPECT_EQ(accountSyncStateIn(app, device), "");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM sync_outbox"), "0");

    // Settings › Account reads what happened: sync is off here, not waiting "Offline".
    GtkWidget* settings = app.waitForNamed("desktop-sidebar-settings");
    ASSERT_NE(settings, nullptr) << app.describeShown();
    app.click(settings);
    EXPECT_NE(app.waitForText("Disabled", 10s), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Offline"), nullptr) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
