// Steps of the journeys that sync through the backend stand-in: the stand-in program started
// and stopped, the keyring left as a fresh profile has it, and the sign-up with a first sync
// through the app's own screens.
#pragma once

#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_backend.h"
#include "support/test_paths.h"

namespace kestrova::journeys {

// What the cloud icon and a failed pass's toast may say of a pass that failed, by its cause.
inline const std::set<std::string> kSyncFailureWords = {
    "Background sync failed. Click the cloud icon to retry.",
    "Cloud sync failed. Please try again.",
    "Can't reach the sync server. Check your internet connection; sync tries again by itself.",
    "The sync server sent an answer this app couldn't read. Sync tries again later.",
    "The sync server is having trouble right now. Sync tries again later.",
    "Sync couldn't finish. It tries again by itself.",
};

// Every secret the app keeps (the session, the encryption password, the sync switch) lives in the
// desktop keyring under its application's name: a journey starts and ends without any.
inline void forgetAppSecrets() {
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
    g_autoptr(GError) error = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &error, "application", "app.kestrova", nullptr);
}

// Forgets them again as the journey ends, whichever way it ends.
struct ForgetSecretsAfterJourney {
    ForgetSecretsAfterJourney() = default;
    ForgetSecretsAfterJourney(const ForgetSecretsAfterJourney&) = delete;
    ForgetSecretsAfterJourney& operator=(const ForgetSecretsAfterJourney&) = delete;
    ~ForgetSecretsAfterJourney() { forgetAppSecrets(); }
};

// Back to the home list from the pages a sign-in left open.
inline void backToHomeList(JourneyApp& app) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 4 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }
    ASSERT_TRUE(homeOnTop(app)) << app.describeShown();
}

// A child process this journey started and ends (SIGTERM, then SIGKILL when it does not go).
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts argv with env; with `out`, its standard output comes back through that pipe.
    bool start(const std::vector<std::string>& argv, gchar** env, int* out = nullptr) {
        std::vector<gchar*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<gchar*>(a.c_str()));
        }
        args.push_back(nullptr);
        g_autoptr(GError) error = nullptr;
        return g_spawn_async_with_pipes(nullptr, args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD,
                                        nullptr, nullptr, &pid_, nullptr, out, nullptr, &error);
    }
    GPid pid() const { return pid_; }

    void stop() {
        if (pid_ == 0) {
            return;
        }
        kill(pid_, SIGTERM);
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                g_spawn_close_pid(pid_);
                pid_ = 0;
                return;
            }
            g_usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        g_spawn_close_pid(pid_);
        pid_ = 0;
    }

  private:
    GPid pid_ = 0;
};

// The stand-in backend as `make run` starts it: its address and key come on its first lines.
struct Backend {
    Child process;
    std::string url;
    std::string key;

    bool start(std::vector<std::string> arguments = {}) {
        int out = -1;
        arguments.insert(arguments.begin(),
                         std::string(KESTROVA_BINARY_DIR) + "/bin/standin-backend");
        url.clear();
        key.clear();
        if (!process.start(arguments, nullptr, &out)) {
            return false;
        }
        FILE* lines = fdopen(out, "r");
        char line[512];
        while ((url.empty() || key.empty()) && fgets(line, sizeof line, lines) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            if (text.rfind("KESTROVA_BACKEND_URL=", 0) == 0) {
                url = text.substr(21);
            } else if (text.rfind("KESTROVA_BACKEND_KEY=", 0) == 0) {
                key = text.substr(21);
            }
        }
        fclose(lines);
        return !url.empty() && !key.empty();
    }
};

// The stand-in in this process over a cloud kept in a file, on one port for the whole journey:
// stopped, the address refuses connections; started again it is the same server.
class FaultyCloud {
  public:
    FaultyCloud() {
        char pattern[] = "/tmp/kestrova-journey-faults-XXXXXX";
        folder_ = g_mkdtemp(pattern) != nullptr ? std::filesystem::path(pattern)
                                                : std::filesystem::path();
    }
    ~FaultyCloud() {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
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
    // The cloud's own database file (readable beside the running server).
    std::filesystem::path databaseFile() const { return folder_ / "cloud.sqlite"; }

    void change(const std::function<void(standin::Switches&)>& edit) {
        standin::Switches switches = server->switches();
        edit(switches);
        server->setSwitches(switches);
    }

    std::unique_ptr<standin::StandinBackend> server;

  private:
    std::filesystem::path folder_;
    int port_ = 0;
};

// A consistent copy of a live database (SQLite's online backup), then `sql` run on the copy.
inline bool copyDatabase(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::string& sql) {
    std::filesystem::create_directories(to.parent_path());
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open(to.c_str(), &target) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, 5000);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        ok = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        ok = ok && sqlite3_exec(target, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return ok;
}

// The first column of the first row `sql` reads from a database file (read-only), if any.
inline std::optional<std::string> readValue(const std::filesystem::path& file,
                                            const std::string& sql) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// A second computer of the same user: the real runner on a profile of its own (its own folders
// and application id), holding a copy of the first computer's database under a device id of its
// own and sharing the desktop keyring (the session and the encryption password), as one user's
// second profile does. Its window cannot be read from the journey: its database can.
class SecondComputer {
  public:
    SecondComputer() {
        char pattern[] = "/tmp/kestrova-journey-second-XXXXXX";
        if (g_mkdtemp(pattern) != nullptr) {
            folder_ = pattern;
        }
    }
    SecondComputer(const SecondComputer&) = delete;
    SecondComputer& operator=(const SecondComputer&) = delete;
    ~SecondComputer() {
        process.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The first computer's database as it is now (with its preferences), under this device id,
    // then `sql` run on the copy.
    bool copyFrom(const JourneyApp& first, const std::string& sql = {}) {
        if (folder_.empty()) {
            return false;
        }
        database_ = folder_ / "data" / first.databaseFile().parent_path().filename() /
                    first.databaseFile().filename();
        if (!copyDatabase(first.databaseFile(), database_,
                          "UPDATE sync_metadata SET device_id = "
                          "'c3a1f2e4-8b7d-4e6f-9a5c-1d2e3f4a5b6c'; " +
                              sql)) {
            return false;
        }
        const std::filesystem::path preferences =
            first.databaseFile().parent_path() / "preferences.json";
        std::error_code ignored;
        std::filesystem::copy_file(preferences, database_.parent_path() / "preferences.json",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        return true;
    }

    // Starts the runner on the copy, with `arguments` after the program's name.
    bool start(const std::vector<std::string>& arguments = {}) {
        gchar** env = g_get_environ();
        for (const char* folder : {"home", "config", "cache", "state"}) {
            std::filesystem::create_directories(folder_ / folder);
        }
        env = g_environ_setenv(env, "HOME", (folder_ / "home").c_str(), TRUE);
        env = g_environ_setenv(env, "XDG_DATA_HOME", (folder_ / "data").c_str(), TRUE);
        env = g_environ_setenv(env, "XDG_CONFIG_HOME", (folder_ / "config").c_str(), TRUE);
        env = g_environ_setenv(env, "XDG_CACHE_HOME", (folder_ / "cache").c_str(), TRUE);
        env = g_environ_setenv(env, "XDG_STATE_HOME", (folder_ / "state").c_str(), TRUE);
        const std::string id = std::string(g_getenv("KESTROVA_APPLICATION_ID")) + "second";
        env = g_environ_setenv(env, "KESTROVA_APPLICATION_ID", id.c_str(), TRUE);
        std::vector<std::string> argv = {KESTROVA_RUNNER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const bool spawned = process.start(argv, env);
        g_strfreev(env);
        return spawned;
    }

    const std::filesystem::path& databaseFile() const { return database_; }
    std::optional<std::string> queryValue(const std::string& sql) const {
        return readValue(database_, sql);
    }

    Child process;

  private:
    std::filesystem::path folder_;
    std::filesystem::path database_;
};

// Clicks the entry whose label (its tooltip) is `label` and types into it.
inline void typeInto(JourneyApp& app, const std::string& label, const std::string& text) {
    GtkWidget* entry = app.waitForText(label);
    ASSERT_NE(entry, nullptr) << label << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(entry)) << label << " never took the keyboard";
    app.type(text);
    ASSERT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), text) << label;
}

inline void clickText(JourneyApp& app, const std::string& text,
                      std::chrono::milliseconds bound = 20s) {
    GtkWidget* widget = app.waitForText(text, bound);
    ASSERT_NE(widget, nullptr) << text << app.describeShown();
    app.click(widget);
}

// The window's picture, kept beside the other test pictures (to look at, not to compare).
inline void saveShot(const JourneyApp& app, const std::string& name) {
    GtkWidget* any = app.findNamed("cloud-sync-indicator");
    GtkWidget* top = any != nullptr ? gtk_widget_get_toplevel(any) : nullptr;
    if (top == nullptr || gtk_widget_get_window(top) == nullptr) {
        return;
    }
    GdkWindow* window = gtk_widget_get_window(top);
    g_autoptr(GdkPixbuf) shot = gdk_pixbuf_get_from_window(
        window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    const std::filesystem::path folder =
        std::filesystem::path(KESTROVA_BINARY_DIR) / "test-artifacts" / "journeys";
    std::filesystem::create_directories(folder);
    const char* theme = g_getenv("GTK_THEME");
    const std::string file =
        (folder /
         (name +
          (theme != nullptr && std::string(theme).find("dark") != std::string::npos ? "-dark"
                                                                                    : "") +
          ".png"))
            .string();
    if (shot != nullptr) {
        gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
    }
}

// The window narrow, then wide, each pictured.
inline void shotsNarrowAndWide(JourneyApp& app, const std::string& name) {
    GtkWidget* any = app.findNamed("cloud-sync-indicator");
    if (any == nullptr) {
        return;
    }
    GtkWindow* top = GTK_WINDOW(gtk_widget_get_toplevel(any));
    for (const auto& [suffix, width] : {std::pair<const char*, int>{"-narrow", 720},
                                        std::pair<const char*, int>{"-wide", 1440}}) {
        gtk_window_resize(top, width, 860);
        app.waitFor(
            [&, width = width] {
                return std::abs(gtk_widget_get_allocated_width(GTK_WIDGET(top)) - width) < 40;
            },
            3s);
        app.pump(400ms);  // a deliberate hold: the page lays itself out before its picture
        saveShot(app, name + suffix);
    }
}

inline std::string tooltipOf(GtkWidget* widget) {
    g_autofree char* text = widget != nullptr ? gtk_widget_get_tooltip_text(widget) : nullptr;
    return text != nullptr ? text : "";
}

// The last pass's status and error as the sync bookkeeping holds them.
inline std::string lastPassRecord(const JourneyApp& app) {
    return app
        .queryValue(
            "SELECT last_sync_status || ' ' || IFNULL(last_sync_error, '') FROM sync_metadata")
        .value_or("(none)");
}

// What the cloud icon says now (its tooltip).
inline std::string cloudIconSays(const JourneyApp& app) {
    return tooltipOf(app.findNamed("cloud-sync-indicator"));
}

// Signs up on the sign-in page (the terms box ticked once), sets the encryption password and
// runs the first sync from the offer. It returns once that pass has told its counts: its status
// is stored before the pass ends, and a toast that came later was taken for the next pass's.
inline void signUpAndSync(JourneyApp& app, const std::string& email) {
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Don't have an account? Sign up"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Email", email));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm password", "correct horse"));
    GtkWidget* agree = app.find([](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); });
    ASSERT_NE(agree, nullptr) << app.describeShown();
    app.click(agree);
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Create Account"));
    // The box on the form was the acceptance: "Terms for cloud sync" is not asked again.
    bool termsAgain = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            termsAgain = termsAgain || app.findNamed("legal-accept") != nullptr;
            return termsAgain || app.findText("Encryption Password") != nullptr;
        },
        20s))
        << app.describeShown();
    ASSERT_FALSE(termsAgain) << "the terms were asked a second time";
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Encryption Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(typeInto(app, "Confirm Password", "Lantern-river-77"));
    ASSERT_NO_FATAL_FAILURE(clickText(app, "Set Password"));
    bool setUp = false;
    bool told = false;
    ASSERT_TRUE(app.waitFor(
        [&] {
            if (GtkWidget* offer = app.findText("Sync now")) {
                app.click(offer);
            } else if (GtkWidget* setup = app.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                app.click(setup);
            }
            told = told || app.find([](GtkWidget* w) {
                return GTK_IS_LABEL(w) && std::string_view(gtk_label_get_text(GTK_LABEL(w)))
                                              .starts_with("Downloaded ");
            }) != nullptr;
            return told &&
                   app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << "the first sync's counts shown: " << told << app.describeShown();
}

// Signed up and synced, back at the home list, the cloud icon saying all is well.
inline void signedUpAndSyncingAtHome(JourneyApp& app, const std::string& email) {
    using namespace std::chrono_literals;
    ASSERT_NO_FATAL_FAILURE(signUpAndSync(app, email));
    ASSERT_NO_FATAL_FAILURE(backToHomeList(app));
    ASSERT_TRUE(app.waitFor([&] { return cloudIconSays(app) == "Your notes are syncing."; }, 20s))
        << cloudIconSays(app);
}

}  // namespace kestrova::journeys
