// End-to-end encrypted sync against a server that misbehaves while the user keeps writing: the
// backend stand-in runs in this process, so a journey can make it answer junk, cut its answers
// short, drop the connection, go away or end the session, between the keys the user types. Every
// such pass ends as an error the window tells in words, no word typed meanwhile is lost or
// doubled, and once the server behaves the next pass takes the words up, where another computer
// of the same user finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"
#include "journeys/temporary_profile.h"
#include "standin_backend.h"

namespace kestrova::journeys {
namespace {

using standin::GarbledAnswers;
using standin::GarbledBody;

// What the cloud icon says when the last try failed: the failure's own words, never the synced
// state's "Your notes are syncing.".

// The labels of the pass toasts shown now: a failure in words, or a success's counts.
std::vector<GtkWidget*> toastLabels(const JourneyApp& app) {
    std::vector<GtkWidget*> labels;
    for (GtkWidget* w : app.findAll([](GtkWidget* w) { return GTK_IS_LABEL(w); })) {
        const std::string text = gtk_label_get_text(GTK_LABEL(w));
        if (text.starts_with("Sync failed") || text.starts_with("Downloaded ")) {
            labels.push_back(w);
        }
    }
    return labels;
}

// A toast stays a while, so a pass's own toasts are those that came after it started. They are
// told apart by a mark on the label itself, not by its address: a toast that leaves frees its
// label, and the next one's label is often made at the same address (a pass's failure was taken
// for the toast before it that had just left, and never counted).
constexpr const char* kToastSeen = "journey-toast-seen";

void markToastsSeen(const JourneyApp& app) {
    for (GtkWidget* w : toastLabels(app)) {
        g_object_set_data(G_OBJECT(w), kToastSeen, GINT_TO_POINTER(1));
    }
}

// Adds the toasts shown since the last look to `shown` and marks them seen: a toast counts once
// it was on screen, also when it has left before the pass's state settled.
void collectNewToasts(const JourneyApp& app, std::vector<std::string>& shown) {
    for (GtkWidget* w : toastLabels(app)) {
        if (g_object_get_data(G_OBJECT(w), kToastSeen) == nullptr) {
            g_object_set_data(G_OBJECT(w), kToastSeen, GINT_TO_POINTER(1));
            shown.emplace_back(gtk_label_get_text(GTK_LABEL(w)));
        }
    }
}

// Back into the open note, at its end, as a click there and Ctrl+End put the caret.
void backIntoTheNote(JourneyApp& app) {
    GtkWidget* view = noteTextView(app);
    ASSERT_NE(view, nullptr) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(view)) << "the note never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
}

// The command palette's "Sync now", opened with Ctrl+P (Ctrl+K in a note's text links the
// selection); false when the palette or the command never showed.
bool paletteSyncNow(JourneyApp& app) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_p});
    if (app.waitForNamed("palette-title", 5s) == nullptr) {
        return false;
    }
    app.type("sync now");
    GtkWidget* row = nullptr;
    app.waitFor(
        [&] {
            row = app.find([&](GtkWidget* w) {
                return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "palette-title" &&
                       std::string(gtk_label_get_text(GTK_LABEL(w))) == "Sync now";
            });
            return row != nullptr;
        },
        5s);
    if (row == nullptr) {
        return false;
    }
    app.click(row);
    return true;
}

struct Fault {
    const char* name;
    std::function<void(standin::Switches&)> apply;
};

// Signed up, with a note being written: pass after pass the server answers what cannot be read
// (junk, an HTML error page, JSON of another shape, a 200 carrying an error, an answer cut
// short, a connection dropped in the download or in the upload) or is away. Each pass the user
// starts ends as an error in words, both in its toast and on the cloud icon; between them the
// server behaves and a pass succeeds. The words typed meanwhile are all in the note once, and
// the second computer of the same user receives them.
TEST(SyncFaultsJourney, UnreadableAnswersEndAsErrorsInWordsAndTheWordsTypedMeanwhileArrive) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "faults@example.com"));
    // The second computer starts later from the library as it is now, without the note, and
    // downloads the whole library as on its first sync.
    SecondComputer second;
    ASSERT_TRUE(
        second.copyFrom(app, "UPDATE sync_metadata SET last_sync_at = NULL, last_sync_seq = NULL"));
    ASSERT_NO_FATAL_FAILURE(backToHomeList(app));
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    std::string written = "Notes from the faulty day";
    app.type(written);

    const auto garbled = [](const char* prefix, GarbledBody body, std::int64_t after = 0) {
        return [=](standin::Switches& s) {
            s.garbledAnswers = GarbledAnswers{prefix, body, after};
        };
    };
    // The download's prefix lets the salt's read through first: the page after it fails.
    const std::vector<Fault> faults = {
        {"junk for every answer", garbled("/rest/v1/", GarbledBody::binaryJunk)},
        {"a proxy's HTML error page", garbled("/rest/v1/", GarbledBody::htmlErrorPage)},
        {"the download cut short", garbled("/rest/v1/sync_rows", GarbledBody::truncatedJson, 1)},
        {"the connection dropped in the download",
         garbled("/rest/v1/sync_rows", GarbledBody::droppedConnection, 1)},
        {"an object for the upload's outcomes",
         garbled("/rest/v1/rpc/upsert_sync_rows_cas", GarbledBody::wrongShape)},
        {"a 200 carrying the database's error",
         garbled("/rest/v1/rpc/upsert_sync_rows_cas", GarbledBody::errorInOk)},
        {"the connection dropped in the upload",
         garbled("/rest/v1/rpc/upsert_sync_rows_cas", GarbledBody::droppedConnection)},
        {"the server away", [](standin::Switches& s) { s.down = true; }},
    };
    int word = 0;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        cloud.change(fault.apply);
        const std::string more = " word" + std::to_string(++word);
        app.type(more);
        written += more;
        markToastsSeen(app);
        ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
        std::vector<std::string> toasts;
        bool successShown = false;
        const bool failed = app.waitFor(
            [&] {
                collectNewToasts(app, toasts);
                for (const std::string& t : toasts) {
                    successShown = successShown || t.starts_with("Downloaded ");
                }
                return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "error" &&
                       kSyncFailureWords.contains(cloudIconSays(app)) && !toasts.empty();
            },
            60s);
        EXPECT_TRUE(failed) << "the last pass: " << lastPassRecord(app)
                            << "; the cloud icon says: " << cloudIconSays(app)
                            << "; toasts: " << ::testing::PrintToString(toasts);
        EXPECT_FALSE(successShown) << ::testing::PrintToString(toasts);
        for (const std::string& t : toasts) {
            EXPECT_TRUE(t.starts_with("Sync failed: ") &&
                        kSyncFailureWords.contains(t.substr(std::string("Sync failed: ").size())))
                << "the toast says: " << t;
        }

        // The server behaves again: the next pass succeeds and says so.
        cloud.change([](standin::Switches& s) {
            s.garbledAnswers.reset();
            s.down = false;
        });
        // The watcher's own upload, once the server behaves, also stores a success: the pass's
        // counts are awaited too, or they come later and are taken for the next fault's pass.
        markToastsSeen(app);
        ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
        std::vector<std::string> told;
        EXPECT_TRUE(app.waitFor(
            [&] {
                collectNewToasts(app, told);
                return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success" &&
                       cloudIconSays(app) == "Your notes are syncing." &&
                       std::ranges::any_of(
                           told, [](const std::string& t) { return t.starts_with("Downloaded "); });
            },
            60s))
            << "the last pass: " << lastPassRecord(app)
            << "; the cloud icon says: " << cloudIconSays(app)
            << "; toasts: " << ::testing::PrintToString(told);
        ASSERT_NO_FATAL_FAILURE(backIntoTheNote(app));
    }

    // Every word once, in the one note written, and nothing conflicted.
    const std::string note =
        "SELECT body_plaintext FROM thoughts WHERE id > " + before + " AND deleted = 0";
    EXPECT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s))
        << "the note holds: " << app.queryValue(note).value_or("(none)");
    EXPECT_EQ(
        app.queryValue("SELECT COUNT(*) FROM thoughts WHERE id > " + before + " AND deleted = 0"),
        "1");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"),
              "0");
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    ASSERT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success"; },
        60s))
        << lastPassRecord(app);

    // The other computer of the same user receives the note whole, also when the connection
    // drops in the middle of its first download.
    cloud.change(garbled("/rest/v1/sync_rows", GarbledBody::droppedConnection, 1));
    ASSERT_TRUE(second.start());
    const auto dropped = [&] {
        for (const std::string& r : cloud.server->garbledRequests()) {
            if (r.ends_with(" (garbled)")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(app.waitFor(dropped, 60s)) << "the second computer downloaded nothing";
    cloud.change([](standin::Switches& s) { s.garbledAnswers.reset(); });
    const std::string there =
        "SELECT group_concat(body_plaintext, ' | ') FROM thoughts WHERE "
        "deleted = 0 AND body_plaintext LIKE 'Notes from the faulty day%'";
    EXPECT_TRUE(app.waitFor([&] { return second.queryValue(there) == written; }, 90s))
        << "the second computer holds: " << second.queryValue(there).value_or("(none)")
        << "; its last pass: "
        << second
               .queryValue(
                   "SELECT last_sync_status || ' ' || IFNULL(last_sync_error, '') FROM "
                   "sync_metadata")
               .value_or("(none)");
}

// The entry labelled `label` emptied and typed into, as select-all and typing over it do.
void retypeInto(JourneyApp& app, const std::string& label, const std::string& text) {
    GtkWidget* entry = app.waitForText(label);
    ASSERT_NE(entry, nullptr) << label << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(entry)) << label << " never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_a});
    app.keys({GDK_KEY_BackSpace});
    app.type(text);
    ASSERT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), text) << label;
}

// The server goes away in the middle of a pass (its upload held unanswered), stays away while
// the user writes on, and comes back with junk on its realtime channel: the words go up without
// anyone asking. Then the server ends the session: "Sync now" says so and opens the sign-in
// page, where a wrong password is refused in words and the right one with Enter pressed twice
// signs in once and syncs; every word typed throughout is in the note once.
TEST(SyncFaultsJourney, AnOutageMidPassAndAnEndedSessionLoseNoWord) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "outage@example.com"));
    ASSERT_NO_FATAL_FAILURE(backToHomeList(app));
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    std::string written = "Written through the outage";
    app.type(written);

    // An upload the server takes in and never answers; then the server goes.
    cloud.change([](standin::Switches& s) {
        s.silentPathPrefix = "/rest/v1/rpc/upsert_sync_rows_cas";
        s.garbledAnswers = GarbledAnswers{"/nothing-is-garbled", GarbledBody::binaryJunk, 0};
    });
    markToastsSeen(app);
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    const auto uploadHeld = [&] {
        for (const std::string& r : cloud.server->garbledRequests()) {
            if (r.starts_with("POST /rest/v1/rpc/upsert_sync_rows_cas")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(app.waitFor(uploadHeld, 30s))
        << "no upload reached the server; the last pass: " << lastPassRecord(app);
    cloud.stop();
    ASSERT_NO_FATAL_FAILURE(backIntoTheNote(app));
    app.type(" away");
    written += " away";
    std::vector<std::string> toasts;
    EXPECT_TRUE(app.waitFor(
        [&] {
            collectNewToasts(app, toasts);
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "error" &&
                   kSyncFailureWords.contains(cloudIconSays(app));
        },
        60s))
        << "the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app)
        << "; toasts: " << ::testing::PrintToString(toasts);
    for (const std::string& t : toasts) {
        EXPECT_TRUE(t.starts_with("Sync failed: ")) << "the toast says: " << t;
    }

    // The server comes back, its realtime channel sending junk before every join's answer: the
    // words typed while it was away go up without anyone asking.
    ASSERT_NO_FATAL_FAILURE(backIntoTheNote(app));
    app.type(" back");
    written += " back";
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    cloud.change([](standin::Switches& s) { s.junkRealtimeFrames = true; });
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success" &&
                   cloudIconSays(app) == "Your notes are syncing.";
        },
        90s))
        << "the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app);

    // The server ends the session: no pass goes on under it, and the user signs in again.
    cloud.change([](standin::Switches& s) { s.expireAllTokens = true; });
    app.type(" expired");
    written += " expired";
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    EXPECT_NE(app.waitForText("Session expired. Please sign in again.", 60s), nullptr)
        << "the last pass: " << lastPassRecord(app) << app.describeShown();
    ASSERT_NE(app.waitForText("Email", 20s), nullptr) << app.describeShown();
    cloud.change([](standin::Switches& s) { s.expireAllTokens = false; });
    ASSERT_NO_FATAL_FAILURE(retypeInto(app, "Email", "outage@example.com"));
    ASSERT_NO_FATAL_FAILURE(retypeInto(app, "Password", "wrong horse"));
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(
        app.waitFor([&] { return app.showsTextContaining("Incorrect email or password."); }, 20s))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(retypeInto(app, "Password", "correct horse"));
    app.keysWhileBusy({GDK_KEY_Return});
    app.keysWhileBusy({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.findText("Sign Out") != nullptr &&
                   app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << "the last pass: " << lastPassRecord(app) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("Incorrect email or password."))
        << "the second Enter was refused: " << app.describeShown();

    const std::string note =
        "SELECT body_plaintext FROM thoughts WHERE id > " + before + " AND deleted = 0";
    EXPECT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s))
        << "the note holds: " << app.queryValue(note).value_or("(none)");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"),
              "0");
}

// An older server: no compare-and-set procedure, no versions in its table. The user signs up,
// writes a note and syncs; then writes on and syncs again. Both passes succeed, the cloud holds
// the note's one row, and the note holds every word once.
TEST(SyncFaultsJourney, AnOlderServerWithoutVersionsTakesTheNoteAndItsEdits) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    cloud.change([](standin::Switches& s) {
        s.missingCasProcedure = true;
        s.missingColumns = {"row_version"};
    });
    forgetAppSecrets();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "older@example.com"));
    ASSERT_NO_FATAL_FAILURE(backToHomeList(app));
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    std::string written = "Kept on an older server";
    app.type(written);
    const std::string note =
        "SELECT body_plaintext FROM thoughts WHERE id > " + before + " AND deleted = 0";
    const std::string syncId =
        "SELECT sync_id FROM thoughts WHERE id > " + before + " AND deleted = 0";
    const auto synced = [&] {
        return app.queryValue(note) == written &&
               app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success" &&
               cloudIconSays(app) == "Your notes are syncing.";
    };
    const auto cloudRows = [&] {
        const auto id = app.queryValue(syncId);
        return id ? readValue(cloud.databaseFile(),
                              "SELECT COUNT(*) FROM sync_rows WHERE row_id = '" + *id + "'")
                        .value_or("?")
                  : std::string("(no sync id)");
    };
    ASSERT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s));
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return synced() && cloudRows() == "1"; }, 60s))
        << "the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app)
        << "; the cloud's rows of the note: " << cloudRows();

    // Written on and synced again: the same row takes the edit.
    ASSERT_NO_FATAL_FAILURE(backIntoTheNote(app));
    app.type(" and then some");
    written += " and then some";
    ASSERT_TRUE(app.waitFor([&] { return app.queryValue(note) == written; }, 10s))
        << "the note holds: " << app.queryValue(note).value_or("(none)");
    markToastsSeen(app);
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    std::vector<std::string> toasts;
    EXPECT_TRUE(app.waitFor(
        [&] {
            collectNewToasts(app, toasts);
            return synced() && std::ranges::any_of(toasts, [](const std::string& t) {
                       return t.starts_with("Downloaded ");
                   });
        },
        60s))
        << "the last pass: " << lastPassRecord(app)
        << "; the cloud icon says: " << cloudIconSays(app)
        << "; toasts: " << ::testing::PrintToString(toasts);
    EXPECT_EQ(cloudRows(), "1");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"),
              "0");
}

// The server answers the terms check with junk from the sign-up on. The user's own Sync now
// checks the terms again and, getting no status, says in words that sync stays paused until the
// check succeeds; nothing is synced. Once the server answers again, the next Sync now checks the
// terms, asks for the encryption password and syncs.
TEST(SyncFaultsJourney, AnUnreadableTermsCheckPausesSyncNowInWordsUntilTheServerAnswers) {
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    const std::string termsPath = "/rest/v1/rpc/get_my_legal_acceptance_status";
    cloud.change([&](standin::Switches& s) { s.garbledAnswers = GarbledAnswers{termsPath}; });
    const auto termsChecksGarbled = [&] {
        const std::vector<std::string> requests = cloud.server->garbledRequests();
        return std::count_if(requests.begin(), requests.end(), [](const std::string& r) {
            return r.find("get_my_legal_acceptance_status (garbled)") != std::string::npos;
        });
    };
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Email", "terms-junk@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm password", "correct horse"));
    GtkWidget* agree = app.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << app.describeShown();
    app.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Create Account"));
    ASSERT_TRUE(app.waitFor([&] { return termsChecksGarbled() > 0; }, 30s))
        << "the terms were never checked: " << app.describeShown();
    // The first sync's own check (three tries) has had its answer when Sync now is asked.
    for (int i = 0; i < 6 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }
    ASSERT_TRUE(homeOnTop(app)) << app.describeShown();

    const std::string paused =
        "Unable to verify the current cloud sync terms right now. Sync stays paused until that "
        "check succeeds.";
    const auto before = termsChecksGarbled();
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    // Every text about the terms shown meanwhile, so a toast in other words is named.
    std::set<std::string> termsTexts;
    const bool told = app.waitFor(
        [&] {
            for (GtkWidget* w : app.findAll([](GtkWidget* w) { return GTK_IS_LABEL(w); })) {
                const std::string text = gtk_label_get_text(GTK_LABEL(w));
                if (text.find("terms") != std::string::npos) {
                    termsTexts.insert(text);
                }
            }
            return termsTexts.contains(paused);
        },
        30s);
    EXPECT_TRUE(told) << "Sync now did not say the terms could not be checked; it said: "
                      << ::testing::PrintToString(termsTexts);
    EXPECT_GT(termsChecksGarbled(), before) << "Sync now did not check the terms again";
    EXPECT_EQ(app.findText("Encryption Password"), nullptr) << "a password was asked unchecked";
    EXPECT_NE(app.queryValue("SELECT last_sync_status FROM sync_metadata"), "success");

    // The server answers again: the next Sync now goes through to the password and the sync.
    cloud.change([](standin::Switches& s) { s.garbledAnswers.reset(); });
    app.waitFor([&] { return app.findText(paused) == nullptr; }, 15s);
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    bool typed = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            if (!typed && app.findText("Encryption Password") != nullptr &&
                app.findText("Confirm Password") != nullptr) {
                typed = true;
                typeInto(app, "Encryption Password", "Lantern-river-77");
                typeInto(app, "Confirm Password", "Lantern-river-77");
                clickText(app, "Set Password");
            }
            if (GtkWidget* offer = app.findText("Sync now")) {
                app.click(offer);
            }
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << "the pass after the server came back: " << lastPassRecord(app) << "; "
        << app.describeShown();
    EXPECT_EQ(app.findText(paused), nullptr);
}

// The encryption password gone from the keyring (its salt and derived key with it), as after a
// password refused on another device's change; the session stays.
void forgetEncryptionPassword() {
    static const SecretSchema kSchema = {"app.kestrova.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    for (const char* key : {"encryption_password", "encryption_salt", "encryption_derived_key"}) {
        g_autoptr(GError) error = nullptr;
        secret_password_clear_sync(&kSchema, nullptr, &error, "application", "app.kestrova", "key",
                                   key, nullptr);
    }
}

// Signed in with a synced cloud but no encryption password kept (gone from the keyring between
// two starts), the user presses "Sync now" while the cloud cannot be looked at (its reads of the
// notes' rows fail): which password to ask for, a new one or the one the cloud already uses,
// cannot be told. A failed look was taken for an empty cloud, and a new password was asked for,
// under the rules for one. Now the pass ends with the cloud out of reach, asks nothing and
// changes nothing; once the cloud answers, the next "Sync now" asks for the existing password
// and syncs.
TEST(SyncFaultsJourney, SyncNowWithoutAPasswordWhileTheCloudCannotBeReadAsksNothingUntilItAnswers) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "away-without-password@example.com"));
        quitWithCtrlQ(app);
        return;
    }
    ForgetSecretsAfterJourney forgetAtEnd;
    FaultyCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    forgetAppSecrets();
    const TemporaryProfile profile;
    ASSERT_TRUE(runFirstStart(profile.path)) << "the first start failed (its output is above)";
    forgetEncryptionPassword();
    cloud.change([](standin::Switches& s) {
        s.garbledAnswers = GarbledAnswers{"/rest/v1/sync_rows", GarbledBody::droppedConnection};
    });
    JourneyOptions options;
    options.profile = profile.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string bookkeeping =
        "SELECT last_sync_status || ' ' || IFNULL(last_sync_error, '') || ' ' || "
        "IFNULL(last_sync_at, '') || ' ' || IFNULL(last_upload_at, '') || ' ' || updated_at FROM "
        "sync_metadata";
    const std::string before = app.queryValue(bookkeeping).value_or("");

    // The start's own setup asks for the password the cloud uses (it cannot tell either, and asks
    // for that one); the user lets it go.
    ASSERT_NE(app.waitForText("Encryption Password", 30s), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Confirm Password"), nullptr) << "the setup asked for a new password";
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Cancel"));
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Encryption Password") == nullptr; }));

    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    const std::string away = "Couldn't reach the cloud to check the password. Try again.";
    bool asked = false;
    const bool told = app.waitFor(
        [&] {
            asked = asked || app.findText("Encryption Password") != nullptr;
            return asked || app.findText(away) != nullptr;
        },
        30s);
    ASSERT_FALSE(asked) << "a password was asked while the cloud could not be read"
                        << (app.waitForText("Confirm Password", 2s) != nullptr ? " (a new one)"
                                                                               : "");
    EXPECT_TRUE(told) << app.describeShown();
    EXPECT_EQ(app.queryValue(bookkeeping), before);

    // The cloud answers again: the next Sync now asks for the password it uses (no confirmation,
    // as for a new one) and syncs.
    cloud.change([](standin::Switches& s) { s.garbledAnswers.reset(); });
    app.waitFor([&] { return app.findText(away) == nullptr; }, 15s);
    ASSERT_TRUE(paletteSyncNow(app)) << app.describeShown();
    ASSERT_NE(app.waitForText("Encryption Password", 30s), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Confirm Password"), nullptr) << "a new password was asked for";
    EXPECT_TRUE(
        app.showsTextContaining("Enter the encryption password you created on your first "
                                "device"))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Continue"));
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success" &&
                   app.queryValue(bookkeeping) != before;
        },
        60s))
        << "the pass after the cloud came back: " << lastPassRecord(app) << "; "
        << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
