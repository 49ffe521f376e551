// Steps of the journeys that sync through the backend stand-in: the stand-in program started
// and stopped, the keyring left as a fresh profile has it, and the sign-up with a first sync
// through the app's own screens.
#pragma once

#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "support/test_paths.h"

namespace kestrova::journeys {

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

// Signs up on the sign-in page (the terms box ticked once), sets the encryption password and
// runs the first sync from the offer.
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
    ASSERT_TRUE(app.waitFor(
        [&] {
            if (GtkWidget* offer = app.findText("Sync now")) {
                app.click(offer);
            } else if (GtkWidget* setup = app.findText("Setup Sync"); setup && !setUp) {
                setUp = true;
                app.click(setup);
            }
            return app.queryValue("SELECT last_sync_status FROM sync_metadata") == "success";
        },
        60s))
        << app.describeShown();
}

}  // namespace kestrova::journeys
