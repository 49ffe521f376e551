// Starts the real runner from the bundle with a stand-in application library and checks what
// the launcher handed over and how its window appeared.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "launcher/private_display.h"
#include "launcher/subprocess.h"
#include "my_application.h"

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

    fs::path dir_;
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

TEST_F(RunnerTest, WindowAppearsOnlyAfterTheFirstFrameWithTheLauncherSettings) {
    ProcessResult result;
    json r = run({}, result);
    ASSERT_TRUE(result.exited && result.status == 0) << result.output;
    ASSERT_TRUE(r.contains("width")) << r.dump(2) << result.output;

    EXPECT_TRUE(r["windowAtEntry"].get<bool>());
    EXPECT_FALSE(r["windowVisibleAtEntry"].get<bool>());
    EXPECT_FALSE(r["mappedBeforeFirstFrame"].get<bool>());
    EXPECT_TRUE(r["windowVisibleAfterFirstFrame"].get<bool>());
    EXPECT_EQ(r["firstFrames"], 1);
    EXPECT_EQ(r["width"], 1280);
    EXPECT_EQ(r["height"], 720);
    EXPECT_TRUE(r["viewHasFocus"].get<bool>());
    EXPECT_EQ(r["background"], json({0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(r["prgname"], "app.kestrova");
    EXPECT_EQ(r["applicationId"], "app.kestrova");
    EXPECT_EQ(r["applicationFlags"], 4);  // unique, G_APPLICATION_HANDLES_OPEN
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

// One app per session: later starts hand their link, their capture request or a plain start to
// the running app and end without a window of their own.
TEST_F(RunnerTest, LaterStartsHandOverToTheRunningApp) {
    const fs::path hold = dir_ / "release";
    const fs::path report = dir_ / "report-first.json";
    auto env = environment(report);
    env["KESTROVA_STANDIN_HOLD"] = hold.string();
    ChildProcess first({kRunner, "first"}, env, dir_ / "output-first.txt");
    const auto waitFor = [&](const std::function<bool(const json&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (!done(readReport(report)) && std::chrono::steady_clock::now() < deadline &&
               first.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return readReport(report);
    };
    ASSERT_TRUE(waitFor([](const json& r) { return r.contains("width"); }).contains("width"));

    const std::string link = "kestrova://cloud-auth?code=abc&type=signup#access_token=t";
    const std::vector<std::vector<std::string>> later = {{link}, {"--capture"}, {}};
    for (const auto& args : later) {
        ProcessResult result;
        const json own =
            run(args, result, {{"KESTROVA_STANDIN_REPORT", (dir_ / "own.json").string()}});
        EXPECT_TRUE(result.exited && result.status == 0) << result.output;
        EXPECT_TRUE(own.is_null()) << "a later start loaded the app itself: " << own.dump();
    }
    const json r = waitFor(
        [](const json& r) { return r.contains("handedOver") && r["handedOver"].size() >= 2; });
    EXPECT_EQ(r["handedOver"], json({{"app.kestrova/links", "open", link},
                                     {"app.kestrova/launch", "capture", nullptr}}));
    std::ofstream(hold) << "go";
    const ProcessResult result = first.wait(kTimeout);
    EXPECT_TRUE(result.exited && result.status == 0) << result.output;
    EXPECT_EQ(readReport(report)["argv"], json({"first"}));
    EXPECT_EQ(readReport(report)["firstFrames"], 1);
}

// The model self-test is a run of its own even while the app is open.
TEST(RunnerFlags, DiagnosticRunsAreNotUnique) {
    EXPECT_EQ(my_application_flags(FALSE), G_APPLICATION_HANDLES_OPEN);
    EXPECT_EQ(my_application_flags(TRUE), G_APPLICATION_NON_UNIQUE);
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
