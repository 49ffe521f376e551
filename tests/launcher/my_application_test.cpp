// The launcher's application object, driven in-process.
#include "my_application.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(MyApplication, HeaderBarUnlessX11WithAWindowManagerOtherThanGnomeShell) {
    struct Case {
        gboolean x11;
        const char* wm;
        gboolean headerBar;
    };
    const Case cases[] = {
        {TRUE, "GNOME Shell", TRUE},  {TRUE, "unknown", FALSE},     {TRUE, "Xfwm4", FALSE},
        {TRUE, "gnome shell", FALSE}, {TRUE, nullptr, FALSE},       {FALSE, nullptr, TRUE},
        {FALSE, "Xfwm4", TRUE},       {FALSE, "GNOME Shell", TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(my_application_use_header_bar(c.x11, c.wm), c.headerBar)
            << "x11=" << c.x11 << " wm=" << (c.wm ? c.wm : "(null)");
    }
}

std::vector<std::string> warnings;

void collectWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    warnings.push_back(message);
}

TEST(MyApplication, FailedRegistrationWarnsAndExitsWithStatusOneWithoutAWindow) {
    // Another application object of this process already holds the application id's object
    // path on the session bus, so registering ours fails.
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        GTEST_SKIP() << "no session bus";
    g_unsetenv("KESTROVA_APPLICATION_ID");
    g_autoptr(GApplication) holder = g_application_new("app.kestrova", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(holder, nullptr, nullptr));

    const guint handler = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, collectWarning, nullptr);
    MyApplication* app = my_application_new();
    EXPECT_STREQ(g_get_prgname(), "app.kestrova");
    char arg0[] = "runner";
    char arg1[] = "--foo";
    char* argv[] = {arg0, arg1, nullptr};
    const int status = g_application_run(G_APPLICATION(app), 2, argv);
    g_log_remove_handler(nullptr, handler);

    EXPECT_EQ(status, 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Failed to register: ", 0), 0u) << warnings[0];
    EXPECT_GT(warnings[0].size(), std::string("Failed to register: ").size());
    EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);

    // Dispose may run more than once; the argument vector is freed only the first time.
    g_object_run_dispose(G_OBJECT(app));
    g_object_run_dispose(G_OBJECT(app));
    g_object_unref(app);
}

TEST(MyApplication, EmptyArgumentVectorStartsTheApplicationWithNoArguments) {
    if (g_getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    const fs::path report =
        fs::temp_directory_path() / ("kestrova-empty-argv-" + std::to_string(getpid()) + ".json");
    g_setenv("KESTROVA_APP_LIBRARY", KESTROVA_APP_STANDIN, TRUE);
    g_setenv("KESTROVA_STANDIN_REPORT", report.c_str(), TRUE);
    g_setenv("KESTROVA_STANDIN_QUIT", "1", TRUE);
    // An id of its own: another test's instance on the bus would take the start instead.
    const std::string id = "app.kestrova.t" + std::to_string(getpid());
    g_setenv("KESTROVA_APPLICATION_ID", id.c_str(), TRUE);

    // A process may be started with no argv[0] at all; there is then nothing to skip.
    MyApplication* app = my_application_new();
    char* argv[] = {nullptr};
    const int status = g_application_run(G_APPLICATION(app), 0, argv);
    g_object_unref(app);

    EXPECT_EQ(status, 0);
    std::ifstream in(report);
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    fs::remove(report);
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["argv"], nlohmann::json::array());
    EXPECT_EQ(r["firstFrames"], 1);
}

// The notes are in use by another process: the window that says so focuses the harmless answer,
// so a space typed at it (meant for the other window) brings that one forward instead of ending
// this start; Quit is neither focused nor the default.
struct BusyWindowSeen {
    GApplication* app = nullptr;
    GtkWidget* dialog = nullptr;
    std::string focused;
    std::string byDefault;
    bool keySent = false;
    int ticks = 0;
    bool stillThere = false;
    bool done = false;  // the watch has removed itself
};

std::string buttonLabel(GtkWidget* widget) {
    if (widget == nullptr)
        return "nothing";
    return GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget))
                                 : G_OBJECT_TYPE_NAME(widget);
}

gboolean watchBusyWindow(gpointer data) {
    auto& s = *static_cast<BusyWindowSeen*>(data);
    ++s.ticks;
    if (s.dialog == nullptr) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next) {
            if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                s.dialog = GTK_WIDGET(w->data);
        }
        g_list_free(windows);
        if (s.dialog == nullptr && s.ticks > 400) {  // bounded: 20 s without the window
            g_application_quit(s.app);
            s.done = true;
            return G_SOURCE_REMOVE;
        }
        if (s.dialog != nullptr)
            s.ticks = 0;
        return G_SOURCE_CONTINUE;
    }
    GtkWindow* window = GTK_WINDOW(s.dialog);
    if (!s.keySent) {
        s.focused = buttonLabel(gtk_window_get_focus(window));
        s.byDefault = buttonLabel(gtk_window_get_default_widget(window));
        GtkWidget* focus = gtk_window_get_focus(window);
        gtk_test_widget_send_key(focus != nullptr ? focus : s.dialog, GDK_KEY_space,
                                 GdkModifierType(0));
        s.keySent = true;
        s.ticks = 0;
        return G_SOURCE_CONTINUE;
    }
    // The window has had its chance to act on the key: it must still be there.
    if (s.ticks < 6)
        return G_SOURCE_CONTINUE;
    s.stillThere = true;
    gtk_dialog_response(GTK_DIALOG(s.dialog), GTK_RESPONSE_CLOSE);  // Quit, to end the start
    s.done = true;
    return G_SOURCE_REMOVE;
}

TEST(MyApplication, AKeyTypedAtTheAlreadyOpenWindowDoesNotQuitIt) {
    if (g_getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    const fs::path data = fs::temp_directory_path() / ("kestrova-busy-" + std::to_string(getpid()));
    fs::create_directories(data / "app.kestrova");
    g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
    // Another holder of the profile: a lock of its own on the same file.
    const int holder = ::open((data / "app.kestrova" / ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    g_setenv("KESTROVA_APP_LIBRARY", KESTROVA_APP_STANDIN, TRUE);
    const std::string id = "app.kestrova.busy" + std::to_string(getpid());
    g_setenv("KESTROVA_APPLICATION_ID", id.c_str(), TRUE);

    MyApplication* app = my_application_new();
    BusyWindowSeen seen;
    seen.app = G_APPLICATION(app);
    const guint watch = g_timeout_add(50, watchBusyWindow, &seen);
    char arg0[] = "runner";
    char* argv[] = {arg0, nullptr};
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    if (!seen.done)
        g_source_remove(watch);
    g_object_unref(app);
    ::close(holder);
    fs::remove_all(data);

    EXPECT_EQ(status, 0);
    ASSERT_NE(seen.dialog, nullptr) << "the start did not say the notes are in use";
    EXPECT_EQ(seen.focused, "Show the open window");
    EXPECT_EQ(seen.byDefault, "Show the open window");
    EXPECT_TRUE(seen.stillThere) << "a space typed at the window ended the start";
}

}  // namespace
