// The launcher's application object, driven in-process.
#include "my_application.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

}  // namespace
