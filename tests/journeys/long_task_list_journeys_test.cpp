// A long task list (about 20 MB, 22,560 check boxes, as the app stores a note after one edit)
// restored in its tab at start: the window answers while it opens, and SIGTERM during the open
// ends the app through its close, with the typed text saved and the database closed cleanly. The
// same list stored as Markdown only (an import, an older profile) opened from the list: a box
// ticked and a key typed, another note opened at once, and both kept across a restart.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

#include "features/thought_editor/view/ui/buffer_retirement.h"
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

// The list as an import leaves it: the Markdown alone, no block form beside it.
std::vector<std::string> markdownOnlyTaskListSeed() {
    std::string markdown;
    for (int i = 0; i < kTasks; ++i) {
        markdown += std::string(i % 7 == 3 ? "- [x] " : "- [ ] ") + taskText(i) + "\n";
    }
    const std::string older = nowSeconds(-std::chrono::hours(1));
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (22, 'Stock take', '" +
            markdown + "', 'markdown', '" + taskText(0) + "', 'Task 0', " + older + ", " + older +
            ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (23, 'Shopping', 'Milk and bread.', 'markdown', "
        "'Milk and bread.', 'Shopping', " +
            t + ", " + t + ")"};
}

// The check box in front of the text view's first line, if it is made.
GtkWidget* firstBox(GtkWidget* view) {
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &start);
    GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(&start);
    if (anchor == nullptr) {
        return nullptr;
    }
    GList* widgets = gtk_text_child_anchor_get_widgets(anchor);
    GtkWidget* box = widgets != nullptr ? GTK_WIDGET(widgets->data) : nullptr;
    g_list_free(widgets);
    return box;
}

std::string boxSays(GtkWidget* box) {
    const char* name =
        box != nullptr ? atk_object_get_name(gtk_widget_get_accessible(box)) : nullptr;
    return name != nullptr ? name : "";
}

bool wholeListIn(GtkWidget* view) {
    return view != nullptr &&
           gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view))) >= kTasks;
}

// Opens the list from its row (the rows are drawn: a row is found by opening its note, the list
// last; a note open already is found with it), and waits until the whole list is in its view.
GtkWidget* openFromTheList(JourneyApp& app, std::map<std::string, int>& rows,
                           const std::vector<std::string>& titles) {
    GtkWidget* list = app.waitForNamed("home-note-list", 30s);
    if (list == nullptr) {
        ADD_FAILURE() << "no list " << app.describeShown();
        return nullptr;
    }
    rows = rowsOfNotes(app, list, titles);
    if (rows.size() != titles.size()) {
        ADD_FAILURE() << "no row of the list opens each of the notes";
        return nullptr;
    }
    GtkWidget* view = nullptr;
    EXPECT_TRUE(app.waitFor(
        [&] {
            view = showsOpenNote(app, "Stock take") ? noteTextView(app) : nullptr;
            return wholeListIn(view);
        },
        120s))
        << (view != nullptr
                ? gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)))
                : 0)
        << " lines";
    return wholeListIn(view) ? view : nullptr;
}

std::string storedStart(const JourneyApp& app, const char* column) {
    return app
        .queryValue(std::string("SELECT substr(") + column + ", 1, 60) FROM thoughts WHERE id = 22")
        .value_or("");
}

// The first start: the list opened from its row, a key typed at its top and the first box
// ticked, then the other note opened at once (the editor of the list goes while its draft is
// still being made); both changes reach the note's row, and Ctrl+Q.
void firstStartTicksAndTypes(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = markdownOnlyTaskListSeed();
    std::optional<LoopHolds> holds;
    JourneyApp app(options);
    ASSERT_TRUE(app.start(120s)) << app.failure();
    holds.emplace();
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Shopping", "Stock take"});
    ASSERT_NE(view, nullptr);
    const long openHold = holds->longestMs();
    GList* children = gtk_container_get_children(GTK_CONTAINER(view));
    const guint widgets = g_list_length(children);
    g_list_free(children);
    std::cerr << "opened from the list; longest hold " << openHold << " ms, resident "
              << residentMb() << " MB, " << widgets << " widgets in the text\n";
    EXPECT_LT(widgets, 1000u) << "widgets in the text";
    EXPECT_LT(openHold, 2000) << "the window was held while the list opened";

    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Z");
    GtkWidget* box = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (box = firstBox(view)) != nullptr; }));
    app.click(box);
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    app.clickAt(list, 120, rows.at("Shopping"));
    EXPECT_TRUE(
        app.waitFor([&] { return storedStart(app, "body").starts_with("- [x] ZTask 0:"); }, 60s))
        << storedStart(app, "body");
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Shopping"); })) << app.describeShown();
    quitWithCtrlQ(app);
}

// Stored as Markdown only, the list opens from its row as the stored-block one does (the window
// answers throughout); a key and a tick made there, with another note opened at once, are in
// the row, in both its forms, and after a restart the list shows them and takes the next key.
TEST(LongTaskListJourney, StoredAsMarkdownOnlyItOpensFromTheListAndKeepsATickAndAKey) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartTicksAndTypes(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    EXPECT_EQ(storedStart(app, "body").substr(0, 14), "- [x] ZTask 0:");
    // Written by the editor since: the block form is stored beside the Markdown.
    const std::string json =
        app.queryValue("SELECT body_json FROM thoughts WHERE id = 22").value_or("").substr(0, 400);
    EXPECT_NE(json.find("ZTask 0:"), std::string::npos) << json;
    EXPECT_EQ(app.queryValue("SELECT body_format FROM thoughts WHERE id = 22"), "superdoc");

    ASSERT_TRUE(app.start(120s)) << app.failure();
    // The other note is open again in its tab.
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Stock take"});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOfView(view).substr(0, 9), "ZTask 0: ") << textOfView(view).substr(0, 60);
    GtkWidget* box = nullptr;
    EXPECT_TRUE(app.waitFor([&] { return (box = firstBox(view)) != nullptr; }));
    EXPECT_EQ(boxSays(box), "Task, done");
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Y");
    EXPECT_TRUE(
        app.waitFor([&] { return storedStart(app, "body").starts_with("- [x] YZTask 0:"); }, 60s))
        << storedStart(app, "body");
}

// The first start of the return: the list opened from its row, the other note opened and the
// list again at once, as its first page's text is let go a slice at a time; a key typed at its top,
// the other note opened, and Ctrl+Q at once.
void firstStartReturnsToTheList(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = markdownOnlyTaskListSeed();
    JourneyApp app(options);
    ASSERT_TRUE(app.start(120s)) << app.failure();
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Shopping", "Stock take"});
    ASSERT_NE(view, nullptr);
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    std::optional<LoopHolds> holds;
    holds.emplace();
    app.clickAt(list, 120, rows.at("Shopping"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Shopping"); })) << app.describeShown();
    app.clickAt(list, 120, rows.at("Stock take"));
    ASSERT_TRUE(app.waitFor(
        [&] {
            view = showsOpenNote(app, "Stock take") ? noteTextView(app) : nullptr;
            return wholeListIn(view);
        },
        120s))
        << app.describeShown();
    std::cerr << "away and back; longest hold " << holds->longestMs() << " ms\n";
    ::testing::Test::RecordProperty("away_and_back_longest_hold_ms",
                                    std::to_string(holds->longestMs()));
    const std::string text = textOfView(view);
    EXPECT_TRUE(text.starts_with(taskText(0))) << text.substr(0, 60);
    EXPECT_NE(text.find(taskText(kTasks - 1)), std::string::npos);
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("R");
    app.clickAt(list, 120, rows.at("Shopping"));
    quitWithCtrlQ(app);
}

// Opened again right after switching away, while the text its first page held is let go, the list
// is whole; a key typed there, then another note opened and Ctrl+Q at once: after a restart the
// list shows the key and takes the next one.
TEST(LongTaskListJourney,
     AwayAndBackAtOnceItIsWholeAndAKeyTypedJustBeforeSwitchingAndQuittingIsKept) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartReturnsToTheList(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    EXPECT_EQ(storedStart(app, "body").substr(0, 14), "- [ ] RTask 0:");
    ASSERT_TRUE(app.start(120s)) << app.failure();
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Stock take"});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOfView(view).substr(0, 9), "RTask 0: ") << textOfView(view).substr(0, 60);
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Y");
    EXPECT_TRUE(
        app.waitFor([&] { return storedStart(app, "body").starts_with("- [ ] YRTask 0:"); }, 60s))
        << storedStart(app, "body");
}

constexpr const char* kTwelveKeys = "abcdefghijkl";
constexpr const char* kKeysKeptFile = "twelve-keys-kept";

// What a kill leaves of the list's start: the dirty draft's text when there is one, else the
// note's.
std::string startAKillLeaves(const JourneyApp& app) {
    return app
        .queryValue(
            "SELECT substr(coalesce((SELECT draft_body FROM thought_drafts WHERE "
            "thought_id = 22 AND dirty = 1), body), 1, 60) FROM thoughts WHERE id = 22")
        .value_or("");
}

// The first start of the kill: the list opened from its row and twelve keys typed at its top at
// a typist's pace, while the forms of each key's text are still being made; once what a kill
// leaves holds them all it says so beside the profile and runs on until it is killed.
void firstStartTypesTwelveKeys(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = markdownOnlyTaskListSeed();
    JourneyApp app(options);
    ASSERT_TRUE(app.start(120s)) << app.failure();
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Stock take"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    for (const char key : std::string(kTwelveKeys)) {
        app.type(std::string(1, key));
        app.pump(250ms);  // a typist's pace
    }
    const std::string typed = std::string("- [ ] ") + kTwelveKeys + "Task 0:";
    ASSERT_TRUE(app.waitFor([&] { return startAKillLeaves(app).starts_with(typed); }, 90s))
        << startAKillLeaves(app);
    std::ofstream(profile / kKeysKeptFile) << "kept";
    app.waitFor([] { return false; }, 120s);  // until the kill
}

// Twelve keys typed into the 20 MB list stored as Markdown only, each while the forms of the text
// before it are still being made (one conversion at a time, the drafts asked meanwhile giving way
// to the last), then kill -9 once they are written: the next start shows all twelve in the list,
// the note's row holds them, and the next key is stored after them.
TEST(LongTaskListJourney, TwelveKeysTypedWhileItsFormsAreMadeOutliveAKill) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartTypesTwelveKeys(first);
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
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + 300s;
    bool kept = false;
    while (!kept && !ended && std::chrono::steady_clock::now() < until) {
        kept = fs::exists(profile / kKeysKeptFile);
        ended = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(20ms);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(kept) << "the first start never had the twelve keys written (its output is above)";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    const std::string typed = std::string("- [ ] ") + kTwelveKeys + "Task 0:";
    EXPECT_TRUE(startAKillLeaves(app).starts_with(typed)) << startAKillLeaves(app);
    ASSERT_TRUE(app.start(120s)) << app.failure();
    std::map<std::string, int> rows;
    GtkWidget* view = openFromTheList(app, rows, {"Stock take"});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOfView(view).substr(0, 19), std::string(kTwelveKeys) + "Task 0:")
        << textOfView(view).substr(0, 60);
    // A dirty draft found on the open is saved into the note.
    EXPECT_TRUE(app.waitFor([&] { return storedStart(app, "body").starts_with(typed); }, 90s))
        << storedStart(app, "body");
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Y");
    EXPECT_TRUE(app.waitFor(
        [&] { return storedStart(app, "body").starts_with(std::string("- [ ] Y") + kTwelveKeys); },
        90s))
        << storedStart(app, "body");
}

}  // namespace
}  // namespace kestrova::journeys
