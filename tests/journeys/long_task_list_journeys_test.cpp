// A long task list (about 20 MB, 22,560 check boxes, as the app stores a note after one edit)
// restored in its tab at start: the window answers while it opens, and SIGTERM during the open
// ends the app through its close, with the typed text saved and the database closed cleanly.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/temporary_profile.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTasks = 22560;

std::string taskText(int i) {
    std::string text = "Task " + std::to_string(i) + ":";
    while (text.size() < 860) {
        text += " check the shelves in the back room and write down what is missing";
    }
    return text;
}

// The note as the editor stores it: its Markdown and the document's own form beside it.
std::vector<std::string> longTaskListSeed() {
    std::string markdown;
    std::string ops = "{\"ops\":[";
    for (int i = 0; i < kTasks; ++i) {
        const std::string text = taskText(i);
        const bool done = i % 7 == 3;
        markdown += std::string(done ? "- [x] " : "- [ ] ") + text + "\n";
        ops += std::string(i == 0 ? "" : ",") + "{\"insert\":\"" + text +
               "\"},{\"insert\":\"\\n\",\"attributes\":{\"list\":\"" +
               (done ? "checked" : "unchecked") + "\"}}";
    }
    ops += "]}";
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_json, body_format, body_plaintext, "
        "preview, created_at, updated_at) VALUES (22, 'Stock take', '" +
        markdown + "', '" + ops + "', 'superdoc', '" + taskText(0) + "', 'Task 0', " + t + ", " +
        t + ")"};
}

// The note's tab open in the workspace, as the last run left it.
void restoreTab(const fs::path& databaseFile) {
    std::ofstream(databaseFile.parent_path() / "preferences.json")
        << R"({"home_editor_workspace_v1":"{\"focusedPaneId\":1,\"panes\":[{\"id\":1,)"
           R"(\"activeTabId\":1,\"tabs\":[{\"id\":1,\"thoughtId\":22}]}]}"})";
}

std::string bodyStart(const JourneyApp& app) {
    return app.queryValue("SELECT substr(body, 1, 40) FROM thoughts WHERE id = 22").value_or("");
}

// The longest the main loop was held since it was made, read by a beat at a high priority.
class LoopHolds {
  public:
    LoopHolds() {
        beat_ = g_timeout_add_full(G_PRIORITY_HIGH, 10, &LoopHolds::onBeat, this, nullptr);
    }
    ~LoopHolds() { g_source_remove(beat_); }
    LoopHolds(const LoopHolds&) = delete;
    LoopHolds& operator=(const LoopHolds&) = delete;
    long longestMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count();
    }

  private:
    static gboolean onBeat(gpointer data) {
        auto* self = static_cast<LoopHolds*>(data);
        const auto now = std::chrono::steady_clock::now();
        self->longest_ = std::max(self->longest_, now - self->last_);
        self->last_ = now;
        return G_SOURCE_CONTINUE;
    }
    guint beat_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest_{};
};

long residentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return 0;
}

// Restored in its tab at start, the long note fills in over many turns: a key typed into it
// meanwhile is stored at once and the next one follows, and no turn holds the window for
// seconds (a key typed while the note filled in put in all the rest at once, and check boxes
// were made for every line filled in so far, each laid out in the next allocation).
TEST(LongTaskListJourney, RestoredAtStartItAnswersAndStoresTheKeysTypedWhileItOpens) {
    JourneyOptions options;
    options.seedSql = longTaskListSeed();
    // From the app's start on: the test's own write of the 20 MB seed is not the app's hold.
    std::optional<LoopHolds> holds;
    options.beforeStart = [&](const fs::path& databaseFile) {
        restoreTab(databaseFile);
        holds.emplace();
    };
    JourneyApp app(options);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.start(120s)) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Stock take"); }, 60s))
        << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }, 60s));
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Z");
    EXPECT_TRUE(app.waitFor([&] { return bodyStart(app).substr(0, 12) == "- [ ] ZTask "; }, 30s))
        << bodyStart(app);
    const auto stored = std::chrono::steady_clock::now() - started;
    app.type("Y");
    EXPECT_TRUE(app.waitFor([&] { return bodyStart(app).substr(0, 13) == "- [ ] ZYTask "; }, 30s))
        << bodyStart(app);
    EXPECT_NE(textOfView(view).find("ZYTask 0:"), std::string::npos)
        << textOfView(view).substr(0, 60);

    // The whole note in: the boxes made are those of the lines near the shown top, not one for
    // every line filled in (each allocation walks every box the view holds).
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    EXPECT_TRUE(app.waitFor([&] { return gtk_text_buffer_get_line_count(buffer) >= kTasks; }, 90s))
        << gtk_text_buffer_get_line_count(buffer) << " lines";
    GList* children = gtk_container_get_children(GTK_CONTAINER(view));
    const guint widgets = g_list_length(children);
    g_list_free(children);
    EXPECT_LT(widgets, 1000u) << "widgets in the text";
    ASSERT_TRUE(holds.has_value());
    RecordProperty("longest_hold_ms", std::to_string(holds->longestMs()));
    RecordProperty("resident_mb", std::to_string(residentMb()));
    std::cerr << "first key stored "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stored).count()
              << " ms after the start; longest hold " << holds->longestMs() << " ms; resident "
              << residentMb() << " MB; " << widgets << " widgets in the text\n";
    EXPECT_LT(holds->longestMs(), 2000) << "the window was held";
}

constexpr const char* kReadyFile = "typed-during-the-open";

// The first start, in a process of its own: types into the note while it opens, says so beside
// the profile, and goes on running its loop until the close that SIGTERM starts has hidden the
// window; leaving the test then ends the process as the launcher does after the loop.
void firstStartTypesWhileTheNoteOpens(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = longTaskListSeed();
    options.beforeStart = restoreTab;
    JourneyApp app(options);
    ASSERT_TRUE(app.start(120s)) << app.failure();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }, 60s));
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Z");
    std::ofstream(profile / kReadyFile) << "typed";
    EXPECT_TRUE(app.waitFor(
        [&] {
            GtkWindow* window = app.window();
            return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
        },
        90s))
        << "SIGTERM never closed the window";
}

// SIGTERM while the long note opens, right after a key typed into it: the process ends by
// itself (not by the signal), the key is in the note, the database was closed cleanly (the
// marker beside it), and the next start shows the note with the key and takes the next one.
TEST(LongTaskListJourney, SigtermDuringTheOpenSavesTheKeyAndClosesTheDatabase) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartTypesWhileTheNoteOpens(first);
        return;
    }
    const TemporaryProfile temporary;
    const fs::path& profile = temporary.path;
    ASSERT_FALSE(profile.empty());

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(filter.c_str()), nullptr};
    g_auto(GStrv) env = g_get_environ();
    env = g_environ_setenv(env, kFirstStartProfile, profile.c_str(), TRUE);
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_spawn_async(
        nullptr, argv, env,
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN), nullptr,
        nullptr, &pid, &error))
        << error->message;
    int status = 0;
    const auto exited = [&](std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + 120s;
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < until) {
        ready = fs::exists(profile / kReadyFile);
        if (!ready && waitpid(pid, &status, WNOHANG) == pid) {
            FAIL() << "the first start ended before it typed (its output is above)";
        }
        std::this_thread::sleep_for(20ms);
    }
    if (!ready) {
        kill(pid, SIGKILL);
        exited(10s);
        FAIL() << "the first start never typed into the note";
    }
    kill(pid, SIGTERM);
    if (!exited(90s)) {
        kill(pid, SIGKILL);
        exited(10s);
        FAIL() << "SIGTERM did not end the app";
    }
    ASSERT_FALSE(WIFSIGNALED(status))
        << "the app ended by signal " << WTERMSIG(status) << ", not through its close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    EXPECT_TRUE(fs::exists(app.databaseFile().string() + ".closed"))
        << "the database was not closed cleanly";
    EXPECT_EQ(bodyStart(app).substr(0, 12), "- [ ] ZTask ") << bodyStart(app);

    ASSERT_TRUE(app.start(120s)) << app.failure();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }, 60s));
    EXPECT_TRUE(app.waitFor([&] { return textOfView(view).find("ZTask 0:") != std::string::npos; }))
        << textOfView(view).substr(0, 60);
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Y");
    EXPECT_TRUE(app.waitFor([&] { return bodyStart(app).substr(0, 13) == "- [ ] YZTask "; }, 60s))
        << bodyStart(app);
}

}  // namespace
}  // namespace kestrova::journeys
