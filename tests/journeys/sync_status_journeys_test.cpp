// What the sync status says when it matters, through the real app on the backend stand-in it
// started: each journey signs up through the app's own screens, then meets one trouble (the
// server out of reach, the encryption password changed on another computer) and reads what the
// window tells in words, with the way out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// A signed-up, synced app on a stand-in whose cloud is a file the journey can read and change;
// the keyring is left as it was found.
class SignedUpApp {
  public:
    SignedUpApp() : folder_(makeFolder()), cloud_((folder_ / "cloud.sqlite").string()) {}
    ~SignedUpApp() {
        app.reset();
        backend.process.stop();
        forgetAppSecrets();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Starts the stand-in and the app, and signs up as `email` with a first sync. `firstRun`
    // goes to this first start of the stand-in only.
    void start(const std::string& email, std::vector<std::string> firstRun = {}) {
        ASSERT_TRUE(startBackend(std::move(firstRun))) << "the backend stand-in did not start";
        g_setenv("KESTROVA_BACKEND_URL", backend.url.c_str(), TRUE);
        g_setenv("KESTROVA_BACKEND_KEY", backend.key.c_str(), TRUE);
        forgetAppSecrets();
        app = std::make_unique<JourneyApp>();
        ASSERT_TRUE(app->start()) << app->failure();
        ASSERT_NO_FATAL_FAILURE(signUpAndSync(*app, email));
    }

    // The stand-in again, on the address the app knows, over the same cloud.
    bool startBackend(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--db", cloud_});
        if (!backend.url.empty()) {
            arguments.push_back("--port");
            arguments.push_back(backend.url.substr(backend.url.rfind(':') + 1));
        }
        return backend.start(arguments);
    }

    // Seals the cloud again as another computer's password change does: its salt row gets a
    // salt this app has never seen, written by that computer under the server's next sequence
    // number (as the server numbers every write), so any way the app catches up finds it: a
    // full pass after the realtime channel rejoins, or the check for newer rows that a first
    // join runs when the channel was not up yet as the server went away. With the stand-in
    // stopped, so no answer is half old.
    bool replaceCloudSalt() {
        backend.process.stop();
        sqlite3* db = nullptr;
        bool done =
            sqlite3_open(cloud_.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "UPDATE counters SET value = value + 1 WHERE name = 'server_seq'",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "UPDATE sync_rows SET encrypted_data = "
                         "'c2FsdCBvZiBhbm90aGVyIGNvbXB1dGVyLCAzMiBieXQ=', "
                         "updated_at_us = updated_at_us + 1, "
                         "row_version = row_version + 1, "
                         "last_writer_device_id = 'another-computer', "
                         "server_seq = (SELECT value FROM counters "
                         "WHERE name = 'server_seq') "
                         "WHERE row_id = '__ENCRYPTION_SALT__'",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_changes(db) == 1;
        sqlite3_close(db);
        return done && startBackend();
    }

    Backend backend;
    std::unique_ptr<JourneyApp> app;

  private:
    static fs::path makeFolder() {
        char pattern[] = "/tmp/kestrova-journey-cloud-XXXXXX";
        return g_mkdtemp(pattern) != nullptr ? fs::path(pattern) : fs::path();
    }

    fs::path folder_;
    std::string cloud_;
};

bool settingsDrawerShown(const JourneyApp& app) {
    return app.findNamed("DesktopSettingsOverlayScreen") != nullptr;
}

// The terms are asked once at sign-up; the Manage Account page shows the signed-in state alone
// and one Escape closes the settings over the notes; with the server out of reach the cloud icon
// says so in words, not "Your notes are syncing.".
TEST(SyncStatusJourney, TheStatusSaysWhatIsWrongInWordsWithTheWayOut) {
    SignedUpApp signedUp;
    ASSERT_NO_FATAL_FAILURE(signedUp.start("status@example.com"));
    JourneyApp& app = *signedUp.app;

    // Settings › Account › "Manage Account": the account and "Sign Out", nothing of signing in.
    ASSERT_TRUE(runPaletteCommand(app, "settings", "Go to Settings")) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Account"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Manage Account"));
    ASSERT_NE(app.waitForText("Sign Out"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("status@example.com"), nullptr) << app.describeShown();
    for (const char* other : {"Sign In", "Create Account", "Password", "Email",
                              "Don't have an account? Sign up", "Forgot your password?"}) {
        EXPECT_EQ(app.findText(other), nullptr) << other << " shows on Manage Account";
    }
    shotsNarrowAndWide(app, "manage-account");
    ASSERT_FALSE(homeOnTop(app)) << "the home counts as on top under the settings";
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] { return !settingsDrawerShown(app) && homeOnTop(app); }, 5s))
        << "the settings stayed open after Escape: " << app.describeShown();
    for (int i = 0; i < 4 && settingsDrawerShown(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return !settingsDrawerShown(app); }, 2s);
    }

    // The server out of reach, a note written meanwhile.
    signedUp.backend.process.stop();
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Written while the server is away");
    const std::set<std::string> outOfReach = {
        "Background sync failed. Click the cloud icon to retry.",
        "Can't reach the sync server. Check your internet connection; sync tries again by itself.",
        "Sync couldn't finish. It tries again by itself."};
    std::string told;
    EXPECT_TRUE(app.waitFor(
        [&] {
            told = tooltipOf(app.findNamed("cloud-sync-indicator"));
            return outOfReach.contains(told);
        },
        60s))
        << "the cloud icon says: " << told;
    shotsNarrowAndWide(app, "home-server-down");
}

// A click on a settings row that reaches the app just as a sync ends (the Sync now row turning
// back from "Syncing\u2026" in the same turn) opens the row's page, and the next step goes on
// from there: the pass that ended meanwhile is stored as a success.
TEST(SyncStatusJourney, AClickOnARowAsASyncEndsOpensItsPage) {
    SignedUpApp signedUp;
    ASSERT_NO_FATAL_FAILURE(signedUp.start("press@example.com"));
    JourneyApp& app = *signedUp.app;
    ASSERT_TRUE(runPaletteCommand(app, "settings", "Go to Settings")) << app.describeShown();
    // The pass that follows the first sync may still run: start from an idle row.
    ASSERT_NE(app.waitForText("Run a full cloud sync", 30s), nullptr) << app.describeShown();

    // The server holds its answers, so the pass "Sync now" starts waits for it.
    const GPid server = signedUp.backend.process.pid();
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Sync now"));
    const bool running = app.waitForText("Syncing\u2026") != nullptr;
    GtkWidget* account = app.findText("Account");
    if (!running || account == nullptr) {
        kill(server, SIGCONT);
        FAIL() << "no sync running under the Account row: " << app.describeShown();
    }
    app.pointerTo(account, gtk_widget_get_allocated_width(account) / 2,
                  gtk_widget_get_allocated_height(account) / 2);

    // The server answers; the loop turns one step at a time until the row says the pass ended,
    // and the click comes in the very next turn, as a user's click does that lands then.
    kill(server, SIGCONT);
    const auto bound = std::chrono::steady_clock::now() + 30s;
    while (app.findText("Run a full cloud sync") == nullptr &&
           std::chrono::steady_clock::now() < bound) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    ASSERT_NE(app.findText("Run a full cloud sync"), nullptr)
        << "the sync never ended: " << app.describeShown();
    app.clickHereWhileBusy();

    ASSERT_NO_FATAL_FAILURE(clickText(app, "Manage Account", 10s));
    ASSERT_NE(app.waitForText("Sign Out"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("press@example.com"), nullptr) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT last_sync_status FROM sync_metadata"), "success");
}

std::string labelText(GtkWidget* label) {
    return label != nullptr && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

// With the server out of reach, Data & backups (opened from the settings, not the cloud icon)
// tells the failure in words beside "Sync now"; once the server is back, that button syncs and
// the line says so.
TEST(SyncStatusJourney, DataAndBackupsTellsTheFailureAndItsSyncNowRetries) {
    SignedUpApp signedUp;
    ASSERT_NO_FATAL_FAILURE(signedUp.start("hub-status@example.com"));
    JourneyApp& app = *signedUp.app;

    signedUp.backend.process.stop();
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Written while the server is away");
    const std::set<std::string> outOfReach = {
        "Background sync failed. Click the cloud icon to retry.",
        "Can't reach the sync server. Check your internet connection; sync tries again by itself.",
        "Sync couldn't finish. It tries again by itself.", "Cloud sync failed. Please try again."};
    ASSERT_TRUE(app.waitFor(
        [&] { return outOfReach.contains(tooltipOf(app.findNamed("cloud-sync-indicator"))); }, 60s))
        << "the cloud icon says: " << tooltipOf(app.findNamed("cloud-sync-indicator"));

    // From the settings, not the cloud icon: the failure is readable wherever the hub opens.
    GtkWidget* settings = app.findNamed("desktop-sidebar-settings");
    ASSERT_NE(settings, nullptr) << app.describeShown();
    app.click(settings);
    GtkWidget* data = app.waitForText("Data & backups");
    ASSERT_NE(data, nullptr) << app.describeShown();
    scrollIntoView(data);  // the signed-in list runs past the drawer's bottom
    app.click(data);
    GtkWidget* status = app.waitForNamed("data-hub-sync-status");
    GtkWidget* section = app.findNamed("data-hub-sync");
    ASSERT_NE(status, nullptr) << "Data & backups shows no sync status: " << app.describeShown();
    std::string told;
    EXPECT_TRUE(app.waitFor(
        [&] {
            told = labelText(status);
            return outOfReach.contains(told);
        },
        10s))
        << "Data & backups says: " << told;
    shotsNarrowAndWide(app, "data-hub-server-down");

    const std::string address = signedUp.backend.url;
    ASSERT_TRUE(signedUp.startBackend()) << "the backend stand-in did not start again";
    ASSERT_EQ(signedUp.backend.url, address) << "the stand-in came back elsewhere";
    GtkWidget* syncNow = app.find([&](GtkWidget* w) {
        const char* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
        return label != nullptr && gtk_widget_is_ancestor(w, section) &&
               std::string(label) == "Sync now";
    });
    ASSERT_NE(syncNow, nullptr) << "no \"Sync now\" beside the failure: " << app.describeShown();
    app.click(syncNow);
    EXPECT_TRUE(app.waitFor(
        [&] {
            told = labelText(status);
            return told == "Your notes are syncing." &&
                   app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << "Data & backups says: " << told << "; the last pass: "
        << app.queryValue(
                  "SELECT last_sync_status || ' ' || IFNULL(last_sync_error, '') FROM "
                  "sync_metadata")
               .value_or("")
        << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {

constexpr const char* kChangedElsewhere =
    "The encryption password was changed on another device. Enter the new password to keep "
    "syncing.";

GtkWidget* openDataHub(JourneyApp& app) {
    GtkWidget* settings = app.findNamed("desktop-sidebar-settings");
    if (settings == nullptr) {
        return nullptr;
    }
    app.click(settings);
    GtkWidget* data = app.waitForText("Data & backups");
    if (data == nullptr) {
        return nullptr;
    }
    scrollIntoView(data);
    app.click(data);
    return app.waitForNamed("data-hub-sync-status");
}

GtkWidget* syncNowIn(JourneyApp& app, GtkWidget* section) {
    return app.find([&](GtkWidget* w) {
        const char* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
        return label != nullptr && gtk_widget_is_ancestor(w, section) &&
               std::string(label) == "Sync now";
    });
}

// Another computer changed the encryption password (the cloud sealed again under a new salt).
// The way back to the server runs a pass by itself: the status tells the change in those words,
// and the password is asked for as that (by the home's own prompt, or by "Sync now" in Data &
// backups), never as on a first computer; the old password typed again is refused, and the
// question asked again and the status keep the change's words.
void passwordChangedElsewhereIsToldAndAskedFor(std::vector<std::string> firstRun) {
    // The pictures once, from the stand-in as it always runs.
    const bool pictures = firstRun.empty();
    SignedUpApp signedUp;
    ASSERT_NO_FATAL_FAILURE(signedUp.start("changed@example.com", std::move(firstRun)));
    JourneyApp& app = *signedUp.app;
    const std::string address = signedUp.backend.url;
    ASSERT_TRUE(signedUp.replaceCloudSalt()) << "the stand-in's salt row was not replaced";
    ASSERT_EQ(signedUp.backend.url, address) << "the stand-in came back elsewhere";

    auto inDialog = [&](const std::string& text) {
        return app.find([&](GtkWidget* w) {
            return GTK_IS_LABEL(w) && gtk_label_get_text(GTK_LABEL(w)) == text &&
                   GTK_IS_DIALOG(gtk_widget_get_toplevel(w));
        });
    };
    auto anyDialog = [&] { return app.find([](GtkWidget* w) { return GTK_IS_DIALOG(w); }); };
    auto lastPass = [&] {
        return app
            .queryValue(
                "SELECT last_sync_status || ' ' || IFNULL(last_sync_error, '') FROM sync_metadata")
            .value_or("");
    };
    const std::string firstDevice =
        "Enter the encryption password you created on your first device to decrypt your cloud "
        "data.";
    std::string told;
    EXPECT_TRUE(app.waitFor(
        [&] {
            told = tooltipOf(app.findNamed("cloud-sync-indicator"));
            return told == kChangedElsewhere;
        },
        60s))
        << "the cloud icon says: " << told << "; the last pass: " << lastPass();

    // The home may ask by itself; otherwise "Sync now" beside the notice asks.
    GtkWidget* status = nullptr;
    if (anyDialog() == nullptr) {
        status = openDataHub(app);
        GtkWidget* section = app.findNamed("data-hub-sync");
        GtkWidget* syncNow = section != nullptr ? syncNowIn(app, section) : nullptr;
        if (anyDialog() == nullptr) {
            ASSERT_NE(syncNow, nullptr)
                << "no \"Sync now\" beside the notice: " << app.describeShown();
            app.click(syncNow);
        }
    }
    EXPECT_TRUE(app.waitFor([&] { return inDialog(kChangedElsewhere) != nullptr; }, 20s))
        << "the password is not asked for as changed elsewhere: " << app.describeShown();
    EXPECT_EQ(inDialog(firstDevice), nullptr) << "asked for as on a first computer";

    // The old password again is refused (nothing goes up under it), and asked for again still as
    // the new one, in the change's words, never as on a first device.
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Continue"));
    EXPECT_NE(app.waitForText("Wrong encryption password. Try again.", 30s), nullptr)
        << "the old password was not refused: " << app.describeShown();
    EXPECT_TRUE(app.waitFor(
        [&] {
            GtkWidget* field = app.findText("Encryption Password");
            return inDialog(kChangedElsewhere) != nullptr && field != nullptr &&
                   std::string(gtk_entry_get_text(GTK_ENTRY(field))).empty();
        },
        30s))
        << "not asked again in the change's words: " << app.describeShown();
    const std::string refused =
        "That password does not open your cloud data. Enter the encryption password you created "
        "on your first device.";
    EXPECT_EQ(inDialog(refused), nullptr) << "asked for again as on a first computer";
    EXPECT_EQ(inDialog(firstDevice), nullptr) << "asked for again as on a first computer";
    EXPECT_EQ(tooltipOf(app.findNamed("cloud-sync-indicator")), kChangedElsewhere);
    if (pictures) {
        saveScreenshot(app, "sync-words-password-changed-asked-again");
    }
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Cancel"));
    ASSERT_TRUE(app.waitFor([&] { return anyDialog() == nullptr; }, 10s)) << app.describeShown();

    // Data & backups keeps the change's words beside "Sync now".
    for (int i = 0; i < 2 && (status == nullptr || !gtk_widget_get_mapped(status)); ++i) {
        if (anyDialog() != nullptr) {  // the home asking again, by itself
            app.keys({GDK_KEY_Escape});
            app.waitFor([&] { return anyDialog() == nullptr; }, 5s);
        }
        status = openDataHub(app);
    }
    ASSERT_NE(status, nullptr) << "Data & backups shows no sync status: " << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return labelText(status) == kChangedElsewhere; }, 10s))
        << "Data & backups says: " << labelText(status);
    if (pictures) {
        shotsNarrowAndWide(app, "data-hub-password-changed");
    }
}

TEST(SyncStatusJourney, APasswordChangedOnAnotherComputerIsToldAndAskedForInThoseWords) {
    passwordChangedElsewhereIsToldAndAskedFor({});
}

// The same when the realtime channel had not joined yet as the server went away (its join left
// unanswered): the app learns of the change from its first join's check for newer rows.
TEST(SyncStatusJourney, APasswordChangedBeforeTheRealtimeChannelJoinedIsToldAsWell) {
    passwordChangedElsewhereIsToldAndAskedFor({"--ignore-joins"});
}

}  // namespace
}  // namespace kestrova::journeys
