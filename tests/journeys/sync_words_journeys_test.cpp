// Every sync state told in words, the same on the cloud icon, the Account card and the Manage
// Account page, through the real app on a backend stand-in (in this process) that goes away,
// stalls, or answers junk: an idle computer learns the server is gone and back, an upload that
// waits is never shown as synced, the usage last known stays through an outage, a first computer
// keeps its notes in sight, and a junk answer at sign-in keeps the password typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"
#include "standin_backend.h"

// Their own names: the journeys build in batches, several files to one unit.
namespace kestrova::journeys::sync_words {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreachable =
    "Can't reach the sync server. Check your internet connection; sync tries again by itself.";
constexpr const char* kUnreadable =
    "The sync server sent an answer this app couldn't read. Sync tries again later.";
constexpr const char* kSynced = "Your notes are syncing.";
constexpr const char* kUsageHeading = "C L O U D   U S A G E";

// The stand-in in this process over a cloud kept in a file, on one port for the whole journey:
// stopped, the address refuses connections; started again it is the same server.
class WordsCloud {
  public:
    WordsCloud() {
        char pattern[] = "/tmp/kestrova-journey-words-XXXXXX";
        folder_ = g_mkdtemp(pattern) != nullptr ? fs::path(pattern) : fs::path();
        forgetAppSecrets();
    }
    ~WordsCloud() {
        server.reset();
        forgetAppSecrets();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void start() {
        standin::StandinOptions options;
        options.databasePath = (folder_ / "cloud.sqlite").string();
        options.port = port_;
        server = std::make_unique<standin::StandinBackend>(options);
        port_ = server->port();
        g_setenv("KESTROVA_BACKEND_URL", server->baseUrl().c_str(), TRUE);
        g_setenv("KESTROVA_BACKEND_KEY", server->publicKey().c_str(), TRUE);
    }
    void stop() { server.reset(); }
    void change(const std::function<void(standin::Switches&)>& edit) {
        standin::Switches switches = server->switches();
        edit(switches);
        server->setSwitches(switches);
    }

    std::unique_ptr<standin::StandinBackend> server;

  private:
    fs::path folder_;
    int port_ = 0;
};

std::string iconSays(const JourneyApp& app) {
    return tooltipOf(app.findNamed("cloud-sync-indicator"));
}

// The picture the cloud icon shows (its image's icon name).
std::string iconShown(const JourneyApp& app) {
    GtkWidget* button = app.findNamed("cloud-sync-indicator");
    std::string name;
    std::function<void(GtkWidget*)> visit = [&](GtkWidget* w) {
        if (GTK_IS_IMAGE(w) && name.empty()) {
            const gchar* shown = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(w), &shown, nullptr);
            name = shown != nullptr ? shown : "";
        } else if (GTK_IS_CONTAINER(w)) {
            g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* c = children; c != nullptr; c = c->next) {
                visit(GTK_WIDGET(c->data));
            }
        }
    };
    if (button != nullptr) {
        visit(button);
    }
    return name;
}

std::string labelOf(GtkWidget* w) {
    return w != nullptr && GTK_IS_LABEL(w) ? gtk_label_get_text(GTK_LABEL(w)) : "";
}

std::string theme() {
    const char* name = g_getenv("GTK_THEME");
    return name != nullptr && std::string(name).find("dark") != std::string::npos ? "dark"
                                                                                  : "light";
}

// The window at 760 and at 1440 pixels, each pictured (`name`-<theme>-<width>.png).
void shotsAtBothWidths(JourneyApp& app, const std::string& name) {
    for (const int width : {760, 1440}) {
        gtk_window_resize(app.window(), width, 860);
        app.waitFor(
            [&] {
                return std::abs(gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) - width) <
                       8;
            },
            3s);
        app.pump(400ms);  // a deliberate hold: the page lays itself out before its picture
        saveScreenshot(app, name + "-" + theme() + "-" + std::to_string(width));
    }
}

void closeSettings(JourneyApp& app) {
    for (int i = 0; i < 5 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }
}

// Settings › Account: the card, with its pill and status line.
void openAccountCard(JourneyApp& app) {
    ASSERT_TRUE(runPaletteCommand(app, "settings", "Go to Settings")) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Account"));
    ASSERT_NE(app.waitForText("Manage Account"), nullptr) << app.describeShown();
}

// The card's pill and status, as the card shows them now.
bool cardSays(const JourneyApp& app, const std::string& pill, const std::string& status) {
    return app.findText(pill) != nullptr && app.findText(status) != nullptr;
}

// From the Account card, the Manage Account page: its heading and the line under it.
GtkWidget* openManageAccount(JourneyApp& app) {
    if (GtkWidget* manage = app.waitForText("Manage Account")) {
        app.click(manage);
    }
    return app.waitForNamed("cloud-auth-sync-status");
}

bool manageAccountSays(const JourneyApp& app, const std::string& heading,
                       const std::string& status) {
    return labelOf(app.findNamed("cloud-auth-sync-status")) == status &&
           app.findText(heading) != nullptr;
}

// Data management, where Cloud Usage is.
void openDataHub(JourneyApp& app) {
    ASSERT_TRUE(runPaletteCommand(app, "data management", "Go to Data management"))
        << app.describeShown();
    ASSERT_NE(app.waitForNamed("data-hub-sync-status"), nullptr) << app.describeShown();
}

// A synced computer left alone while the server goes away: the cloud icon, the Account card and
// Manage Account all say it cannot be reached (no check mark, no "Connected"), Cloud Usage keeps
// the figures it had; the server back, all three say synced again by themselves; sync switched
// off, all three say so.
void walkAnOutage() {
    WordsCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "outage-" + theme() + "@example.com"));
    ASSERT_TRUE(app.waitFor([&] { return iconSays(app) == kSynced; }, 30s)) << iconSays(app);

    // The usage the server gave while it was there.
    ASSERT_NO_FATAL_FAILURE(openDataHub(app));
    ASSERT_NE(app.waitForText(kUsageHeading, 20s), nullptr) << app.describeShown();
    closeSettings(app);

    // Nothing written, nothing pressed: only the lost connection tells.
    cloud.stop();
    EXPECT_TRUE(app.waitFor([&] { return iconSays(app) == kUnreachable; }, 60s))
        << "an idle computer's icon says: " << iconSays(app);
    ASSERT_NO_FATAL_FAILURE(openAccountCard(app));
    EXPECT_TRUE(app.waitFor([&] { return cardSays(app, "Not synced", kUnreachable); }, 10s))
        << "the Account card: " << app.describeShown();
    EXPECT_EQ(app.findText("Connected"), nullptr) << "\"Connected\" with the server gone";
    // The signed-in address sits beside a person avatar.
    EXPECT_NE(app.find([](GtkWidget* w) {
        const gchar* name = nullptr;
        if (GTK_IS_IMAGE(w) && gtk_widget_get_mapped(w)) {
            gtk_image_get_icon_name(GTK_IMAGE(w), &name, nullptr);
        }
        return name != nullptr && std::string(name) == "avatar-default-symbolic";
    }),
              nullptr)
        << app.describeShown();
    shotsAtBothWidths(app, "sync-words-card-unreachable");
    ASSERT_NE(openManageAccount(app), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return manageAccountSays(app, "Not synced", kUnreachable); }))
        << "Manage Account: " << app.describeShown();
    EXPECT_EQ(app.findText("Connected"), nullptr) << "\"Connected\" with the server gone";
    shotsAtBothWidths(app, "sync-words-manage-unreachable");
    closeSettings(app);

    // Cloud Usage, opened during the outage, keeps the last figures.
    ASSERT_NO_FATAL_FAILURE(openDataHub(app));
    app.pump(2s);  // a deliberate hold: the hub's refresh of the usage fails meanwhile
    EXPECT_NE(app.findText(kUsageHeading), nullptr)
        << "the usage went during the outage: " << app.describeShown();
    EXPECT_EQ(app.findText("No usage data"), nullptr);
    shotsAtBothWidths(app, "sync-words-usage-unreachable");
    closeSettings(app);

    // The server back on the same address: the words go back to synced by themselves.
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    EXPECT_TRUE(app.waitFor([&] { return iconSays(app) == kSynced; }, 60s))
        << "the icon after the server came back: " << iconSays(app);
    ASSERT_NO_FATAL_FAILURE(openAccountCard(app));
    EXPECT_TRUE(app.waitFor([&] { return cardSays(app, "Connected", kSynced); }, 10s))
        << app.describeShown();
    ASSERT_NE(openManageAccount(app), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return manageAccountSays(app, "Connected", kSynced); }))
        << app.describeShown();
    shotsAtBothWidths(app, "sync-words-manage-synced");
    closeSettings(app);

    // Sync switched off on the card: nowhere "Connected".
    ASSERT_NO_FATAL_FAILURE(openAccountCard(app));
    GtkWidget* toggle = app.waitForNamed("cloud-sync-switch");
    ASSERT_NE(toggle, nullptr) << app.describeShown();
    app.click(toggle);
    EXPECT_TRUE(app.waitFor([&] { return cardSays(app, "Disabled", "Sync is off."); }, 10s))
        << app.describeShown();
    EXPECT_EQ(iconSays(app), "Sync is off.");
    shotsAtBothWidths(app, "sync-words-card-off");
    ASSERT_NE(openManageAccount(app), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return manageAccountSays(app, "Disabled", "Sync is off."); }))
        << app.describeShown();
    EXPECT_EQ(app.findText("Connected"), nullptr) << "\"Connected\" with sync off";
    shotsAtBothWidths(app, "sync-words-manage-off");
}

TEST(SyncWordsJourney, AnIdleComputerTellsTheServerGoneAndBackInTheLightTheme) {
    walkAnOutage();
}

TEST(SyncWordsJourney, AnIdleComputerTellsTheServerGoneAndBackInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkAnOutage();
}

// An upload the server holds without answering: the icon shows sync at work, never the check
// mark; the server going away ends it in words, and back again the note goes up.
TEST(SyncWordsJourney, AnUploadThatWaitsIsNeverShownAsSynced) {
    WordsCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, "waiting@example.com"));
    ASSERT_TRUE(app.waitFor([&] { return iconSays(app) == kSynced; }, 30s)) << iconSays(app);

    cloud.change([](standin::Switches& s) { s.silentPathPrefix = "/rest/v1/rpc/upsert_sync"; });
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Held by a silent server");
    ASSERT_TRUE(app.waitFor([&] { return iconSays(app) == "Syncing\u2026"; }, 20s))
        << "while the upload waits the icon says: " << iconSays(app);
    // For as long as the server keeps it, the icon never claims the note is in the cloud.
    for (int i = 0; i < 10; ++i) {
        app.pump(500ms);  // a deliberate hold: the check mark must not come while it waits
        ASSERT_NE(iconSays(app), kSynced) << "the waiting upload is shown as synced";
    }
    saveScreenshot(app, "sync-words-upload-waiting");

    cloud.stop();
    EXPECT_TRUE(app.waitFor([&] { return iconSays(app) == kUnreachable; }, 60s))
        << "after the server went: " << iconSays(app);
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    EXPECT_TRUE(app.waitFor(
        [&] {
            return iconSays(app) == kSynced &&
                   app.queryValue("SELECT COUNT(*) FROM sync_outbox") == "0";
        },
        90s))
        << "after the server came back: " << iconSays(app);
}

// A junk answer to the salt read at sign-in: the password question stays with the password as
// typed and the trouble in words; the server sane again, Continue takes it and the first sync
// runs.
TEST(SyncWordsJourney, AJunkSaltAnswerAtSignInKeepsThePasswordTypedAndSaysWhy) {
    WordsCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    cloud.change([](standin::Switches& s) {
        s.garbledAnswers =
            standin::GarbledAnswers{"/rest/v1/sync_rows", standin::GarbledBody::binaryJunk, 0};
    });
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Email", "junk-salt@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm password", "correct horse"));
    GtkWidget* agree = app.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << app.describeShown();
    app.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Create Account"));
    ASSERT_NE(app.waitForText("Encryption Password", 30s), nullptr) << app.describeShown();
    const bool create = app.findText("Confirm Password") != nullptr;
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    if (create) {
        ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm Password", "Lantern-river-77"));
    }
    ASSERT_NO_FATAL_FAILURE(clickText(app, create ? "Set Password" : "Continue"));

    // Asked again: the password as typed, the trouble said under it.
    auto errorInDialog = [&] {
        return app.find([&](GtkWidget* w) {
            return GTK_IS_LABEL(w) && labelOf(w) == kUnreadable &&
                   GTK_IS_DIALOG(gtk_widget_get_toplevel(w));
        });
    };
    ASSERT_TRUE(app.waitFor([&] { return errorInDialog() != nullptr; }, 30s))
        << "the junk answer is not told: " << app.describeShown();
    GtkWidget* field = app.findText("Encryption Password");
    ASSERT_NE(field, nullptr) << "the question went: " << app.describeShown();
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(field))), "Lantern-river-77")
        << "the typed password was dropped";
    saveScreenshot(app, "sync-words-junk-salt");
    // The question is a window of its own: pictured alone.
    if (GdkWindow* dialog = gtk_widget_get_window(gtk_widget_get_toplevel(field))) {
        if (g_autoptr(GdkPixbuf) shot = gdk_pixbuf_get_from_window(
                dialog, 0, 0, gdk_window_get_width(dialog), gdk_window_get_height(dialog))) {
            const fs::path folder(KESTROVA_ARTIFACT_DIR);
            fs::create_directories(folder);
            gdk_pixbuf_save(shot, (folder / "sync-words-junk-salt-question.png").c_str(), "png",
                            nullptr, nullptr);
        }
    }

    // The next step: the server sane again, the same password goes on.
    cloud.change([](standin::Switches& s) { s.garbledAnswers.reset(); });
    ASSERT_NO_FATAL_FAILURE(clickText(app, create ? "Set Password" : "Continue"));
    bool offered = false;
    bool setUp = false;
    EXPECT_TRUE(app.waitFor(
        [&] {
            if (GtkWidget* offer = app.findText("Sync now"); offer != nullptr && !offered) {
                offered = true;
                app.click(offer);
            } else if (GtkWidget* setup = app.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                app.click(setup);
            }
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return iconSays(app) == kSynced; }, 30s)) << iconSays(app);
}

// A first computer, its account's cloud empty: the welcome notes stay listed through the setup
// (no downloading card hides them) and the header counts what the list shows; after the first
// sync they are still there.
TEST(SyncWordsJourney, AFirstComputerKeepsItsNotesInSightWhileItsEmptyCloudSyncs) {
    WordsCloud cloud;
    ASSERT_NO_FATAL_FAILURE(cloud.start());
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_TRUE(app.waitFor([&] { return labelOf(app.findNamed("home-note-count")) == "3 notes"; }))
        << labelOf(app.findNamed("home-note-count"));
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Email", "first@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm password", "correct horse"));
    GtkWidget* agree = app.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << app.describeShown();
    app.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Create Account"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Set Password"));

    // The offer to sync, on the home: no pass has run, and the notes are where they were.
    bool setUp = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            if (GtkWidget* setup = app.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                app.click(setup);
            }
            return app.findText("Sync your data?") != nullptr;
        },
        30s))
        << app.describeShown();
    EXPECT_EQ(app.findNamed("home-downloading-card"), nullptr)
        << "the downloading card hides the notes of a first computer";
    EXPECT_EQ(labelOf(app.findNamed("home-note-count")), "3 notes");
    // Nothing has reached the cloud yet: the plain cloud, no check mark.
    EXPECT_EQ(iconShown(app), "weather-overcast-symbolic") << iconSays(app);
    saveScreenshot(app, "sync-words-first-computer-offer");

    bool offered = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            if (GtkWidget* offer = app.findText("Sync now"); offer != nullptr && !offered) {
                offered = true;
                app.click(offer);
            }
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << app.describeShown();
    // The first pass went through: now the check mark.
    EXPECT_TRUE(app.waitFor([&] { return iconShown(app) == "emblem-ok-symbolic"; }, 20s))
        << iconShown(app) << "; the cloud icon says: " << iconSays(app);
    EXPECT_EQ(iconSays(app), kSynced);
    EXPECT_EQ(app.findNamed("home-downloading-card"), nullptr);
    EXPECT_EQ(labelOf(app.findNamed("home-note-count")), "3 notes");
}

}  // namespace
}  // namespace kestrova::journeys::sync_words
