// Starts the real runner from the bundle with a stand-in application library and checks what
// the launcher handed over and how its window appeared.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "launch_screen.h"
#include "launcher/private_display.h"
#include "launcher/subprocess.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kRunner = std::string(KESTROVA_BUNDLE_DIR) + "/runner";
constexpr auto kTimeout = std::chrono::seconds(120);

const std::vector<std::string> kPluginOrder = {
    "file_selector",   "model_runtime",  "secret_store", "window_integration", "engine_context",
    "audio_recording", "sqlite_library", "clipboard",    "url_launcher"};

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (g_getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        dir_ = fs::temp_directory_path() /
               ("kestrova-runner-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "data");
        // Tests run side by side on one session bus: each has an application id of its own, or
        // one test's start would hand over to another test's window.
        appId_ = "app.kestrova.t" + std::to_string(getpid());
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::map<std::string, std::string> environment(const fs::path& report) const {
        return {{"KESTROVA_APP_LIBRARY", KESTROVA_APP_STANDIN},
                {"KESTROVA_STANDIN_REPORT", report.string()},
                {"KESTROVA_STANDIN_QUIT", "1"},
                {"GDK_BACKEND", "x11"},
                {"KESTROVA_APPLICATION_ID", appId_},
                {"XDG_DATA_HOME", (dir_ / "data").string()}};
    }

    // Runs runner to the end; the report is null when none was written.
    json run(const std::vector<std::string>& args, ProcessResult& result,
             std::map<std::string, std::string> extraEnv = {}) {
        const fs::path report = dir_ / "report.json";
        fs::remove(report);
        auto env = environment(report);
        for (auto& [k, v] : extraEnv)
            env[k] = v;
        std::vector<std::string> argv = {kRunner};
        argv.insert(argv.end(), args.begin(), args.end());
        result = runProcess(argv, env, dir_ / "output.txt", kTimeout);
        return readReport(report);
    }

    static json readReport(const fs::path& path) {
        std::ifstream in(path);
        if (!in)
            return nullptr;
        json j = json::parse(in, nullptr, false);
        return j.is_discarded() ? json(nullptr) : j;
    }

    // Waits until the report at `path` satisfies `done` (or the child ended, or time ran out).
    static json awaitReport(const fs::path& path, ChildProcess& child,
                            const std::function<bool(const json&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        json r = readReport(path);
        while (!(r.is_object() && done(r)) && std::chrono::steady_clock::now() < deadline &&
               child.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            r = readReport(path);
        }
        return r;
    }

    fs::path dir_;
    std::string appId_;
};

TEST_F(RunnerTest, ArgumentsReachTheEntryPointUnchanged) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--foo", "-x"},
        // Options GTK or GLib would act on if the launcher let them parse the command line.
        {"--help", "--gapplication-service", "--display=:99", "", "two words", "ünïcode"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(json(args).dump());
        ProcessResult result;
        json report = run(args, result);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.status, 0) << result.output;
        ASSERT_FALSE(report.is_null()) << result.output;
        EXPECT_EQ(report["argv"], json(args));
        EXPECT_TRUE(report["argvTerminated"].get<bool>());
        EXPECT_EQ(result.output.find("Unknown option"), std::string::npos) << result.output;
    }
}

// How many pixels of the snapshot differ from the launch look painted at its size by more than the
// few levels cairo's rasteriser gives an edge pixel outside GTK's painting; -1 when the snapshot
// is missing. A wrong colour or a mark moved by one pixel makes hundreds.
int pixelsOffTheLaunchLook(const fs::path& snapshot, const launcher::LaunchLook& look) {
    GdkPixbuf* image = gdk_pixbuf_new_from_file(snapshot.c_str(), nullptr);
    if (image == nullptr)
        return -1;
    const int w = gdk_pixbuf_get_width(image);
    const int h = gdk_pixbuf_get_height(image);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    launcher::paintLaunchScreen(cr, w, h, look);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    int off = 0;
    for (int y = 0; y < h; ++y) {
        const guint8* got = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image);
        const auto* want = reinterpret_cast<const guint32*>(
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < w; ++x) {
            const guint8* p = got + x * gdk_pixbuf_get_n_channels(image);
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int expected = static_cast<int>((want[x] >> (16 - 8 * c)) & 0xFF);
                worst = std::max(worst, std::abs(p[c] - expected));
            }
            off += worst > 8;
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(image);
    return off;
}

TEST_F(RunnerTest, WindowShowsTheLaunchLookBeforeTheApplicationStarts) {
    // The window is on screen, in the splash's colours for the desktop's brightness, before the
    // application library is even loaded.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const fs::path snapshot = dir_ / "at-entry.png";
        fs::remove(snapshot);
        ProcessResult result;
        json r = run({}, result,
                     {{"GTK_THEME", dark ? "Adwaita:dark" : "Adwaita"},
                      {"KESTROVA_STANDIN_SNAPSHOT", snapshot.string()}});
        ASSERT_TRUE(result.exited && result.status == 0) << result.output;
        ASSERT_TRUE(r.is_object()) << result.output;
        EXPECT_TRUE(r["windowMappedAtEntry"].get<bool>());
        EXPECT_EQ(pixelsOffTheLaunchLook(snapshot, launcher::launchLookFor(dark)), 0);
    }
}

TEST_F(RunnerTest, UnderAWindowManagerThatMapsLateTheLaunchLookIsOnScreenBeforeTheStart) {
    // What GTK paints before the window manager has mapped the window is lost: had the library
    // loaded then, the window would have stayed black for the whole load.
    PrivateDisplay display(dir_);
    if (display.name().empty())
        GTEST_SKIP() << "cannot start a private X server";
    PretendWindowManager manager(display.name(), "Framing", dir_, /*slowMaps=*/true);
    ASSERT_TRUE(manager.ready());
    const fs::path snapshot = dir_ / "at-entry.png";
    ProcessResult result;
    json r = run({}, result,
                 {{"DISPLAY", display.name()},
                  {"GTK_THEME", "Adwaita"},
                  {"KESTROVA_STANDIN_SNAPSHOT", snapshot.string()}});
    ASSERT_TRUE(result.exited && result.status == 0) << result.output;
    ASSERT_TRUE(r.is_object()) << result.output;
    EXPECT_EQ(pixelsOffTheLaunchLook(snapshot, launcher::launchLookFor(false)), 0);
}

TEST_F(RunnerTest, WindowKeepsTheLauncherSettingsThroughTheFirstFrame) {
    ProcessResult result;
    json r = run({}, result);
    ASSERT_TRUE(result.exited && result.status == 0) << result.output;
    ASSERT_TRUE(r.contains("width")) << r.dump(2) << result.output;

    EXPECT_TRUE(r["windowAtEntry"].get<bool>());
    EXPECT_TRUE(r["windowVisibleAtEntry"].get<bool>());
    EXPECT_TRUE(r["windowVisibleAfterFirstFrame"].get<bool>());
    EXPECT_EQ(r["firstFrames"], 1);
    EXPECT_EQ(r["width"], 1280);
    EXPECT_EQ(r["height"], 720);
    EXPECT_TRUE(r["viewHasFocus"].get<bool>());
    EXPECT_EQ(r["background"], json({0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(r["prgname"], "app.kestrova");
    EXPECT_EQ(r["applicationId"], appId_);
    // Single-instance: later starts hand their command line to this one.
    EXPECT_EQ(r["applicationFlags"], static_cast<int>(G_APPLICATION_HANDLES_COMMAND_LINE));
    EXPECT_EQ(r["applicationType"], "MyApplication");
    // Xvfb runs no window manager, so GDK names none ("unknown"): on X11 anything but GNOME Shell
    // gets the plain title.
    EXPECT_EQ(r["title"], "Kestrova");
    EXPECT_FALSE(r["headerBar"].get<bool>());
}

TEST_F(RunnerTest, PluginsRegisterInTheirFixedOrderBeforeTheApplicationStarts) {
    ProcessResult result;
    json r = run({}, result);
    ASSERT_TRUE(result.exited && result.status == 0) << result.output;
    EXPECT_EQ(r["plugins"], json(kPluginOrder));
    EXPECT_EQ(r["pluginsAtEntry"], json(kPluginOrder));
}

TEST_F(RunnerTest, LaterStartsHandTheirArgumentsToTheRunningWindowAndEnd) {
    const fs::path hold = dir_ / "release";
    const fs::path firstReport = dir_ / "report-first.json";
    auto env = environment(firstReport);
    env["KESTROVA_STANDIN_HOLD"] = hold.string();
    ChildProcess first({kRunner, "--first"}, env, dir_ / "output-first.txt");
    json r = awaitReport(firstReport, first, [](const json& j) { return j.contains("width"); });
    ASSERT_TRUE(r.contains("width")) << r.dump(2);

    // Each later start is a process of its own that ends at once, without a window or an
    // application of its own: its arguments, exactly as given, reach the running one.
    const std::vector<std::vector<std::string>> starts = {
        {"--capture"},
        {"kestrova://cloud-auth?code=1#x=2"},
        {},
        {"--gapplication-service", "--help", "", "ünïcode"},
    };
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(json(starts[i]).dump());
        const fs::path ownReport = dir_ / ("report-later-" + std::to_string(i) + ".json");
        std::vector<std::string> argv = {kRunner};
        argv.insert(argv.end(), starts[i].begin(), starts[i].end());
        ProcessResult later =
            runProcess(argv, environment(ownReport),
                       dir_ / ("output-later-" + std::to_string(i) + ".txt"), kTimeout);
        EXPECT_TRUE(later.exited && later.status == 0) << later.output;
        EXPECT_FALSE(fs::exists(ownReport)) << "a second application started";
        r = awaitReport(firstReport, first,
                        [&](const json& j) { return j["forwarded"].size() == i + 1; });
        ASSERT_EQ(r["forwarded"].size(), i + 1) << r.dump(2);
        EXPECT_EQ(r["forwarded"][i], json(starts[i]));
        EXPECT_EQ(r["forwardedMethod"], "handle");
        EXPECT_TRUE(r["windowVisibleWhenForwarded"].get<bool>());
    }
    EXPECT_TRUE(first.running());
    std::ofstream(hold) << "go";
    ProcessResult result = first.wait(kTimeout);
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    r = readReport(firstReport);
    EXPECT_EQ(r["argv"], json({"--first"}));
    EXPECT_EQ(r["firstFrames"], 1);
}

// A thread that still waits on something outside when the application quits (a keyring call
// with no Secret Service to answer it, joined by the exit) does not hold the process or its
// window.
TEST_F(RunnerTest, AQuitEndsTheProcessThoughAThreadStillWaitsOutside) {
    const fs::path report = dir_ / "report.json";
    auto env = environment(report);
    env["KESTROVA_STANDIN_STUCK"] = "1";
    ChildProcess child({kRunner}, env, dir_ / "output.txt");
    json r = awaitReport(report, child, [](const json& j) { return j.contains("width"); });
    ASSERT_TRUE(r.contains("width")) << r.dump(2);
    // The stand-in quits right after its final report; generous against a loaded machine.
    ProcessResult result = child.wait(std::chrono::seconds(20));
    EXPECT_TRUE(result.exited && result.status == 0) << "the exit waited on the stuck call";
}

// A start on another session bus cannot be handed over to the running instance; the profile's
// lock keeps it from opening the same notes beside it. It says why and waits, and opens the notes
// once the first has ended.
TEST_F(RunnerTest, AStartOnAnotherBusWaitsUntilTheProfileIsFree) {
    g_autofree char* otherSession = g_find_program_in_path("dbus-run-session");
    if (otherSession == nullptr)
        GTEST_SKIP() << "no dbus-run-session";
    const fs::path hold = dir_ / "release";
    const fs::path firstReport = dir_ / "report-first.json";
    auto env = environment(firstReport);
    env["KESTROVA_STANDIN_HOLD"] = hold.string();
    ChildProcess first({kRunner, "--first"}, env, dir_ / "output-first.txt");
    json r = awaitReport(firstReport, first, [](const json& j) { return j.contains("width"); });
    ASSERT_TRUE(r.contains("width")) << r.dump(2);

    const fs::path secondReport = dir_ / "report-second.json";
    const fs::path secondOutput = dir_ / "output-second.txt";
    ChildProcess second({otherSession, "--", kRunner, "--second"}, environment(secondReport),
                        secondOutput);
    const auto told = [&] {
        std::ifstream in(secondOutput);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.find("Kestrova is already open") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!told() && second.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(told()) << "the second start did not say the notes are in use";
    EXPECT_TRUE(second.running());
    EXPECT_FALSE(fs::exists(secondReport)) << "a second application opened the same notes";

    std::ofstream(hold) << "go";
    ProcessResult firstResult = first.wait(kTimeout);
    EXPECT_TRUE(firstResult.exited && firstResult.status == 0) << firstResult.output;
    ProcessResult secondResult = second.wait(kTimeout);
    EXPECT_TRUE(secondResult.exited && secondResult.status == 0) << secondResult.output;
    EXPECT_EQ(readReport(secondReport)["argv"], json({"--second"}));
}

TEST_F(RunnerTest, GnomeShellOnX11KeepsTheHeaderBar) {
    PrivateDisplay display(dir_);
    if (display.name().empty())
        GTEST_SKIP() << "cannot start a private X server";
    PretendWindowManager gnomeShell(display.name(), "GNOME Shell", dir_);
    ASSERT_TRUE(gnomeShell.ready());

    ProcessResult result;
    json r = run({}, result, {{"DISPLAY", display.name()}});
    ASSERT_TRUE(result.exited && result.status == 0) << result.output;
    ASSERT_TRUE(r.contains("headerBar")) << result.output;
    EXPECT_TRUE(r["headerBar"].get<bool>());
    EXPECT_EQ(r["headerBarTitle"], "Kestrova");
    EXPECT_TRUE(r["headerBarCloseButton"].get<bool>());
    EXPECT_TRUE(r["windowVisibleAfterFirstFrame"].get<bool>());
}

}  // namespace
}  // namespace kestrova::testing
