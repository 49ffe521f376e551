// Starting on a database that is not as the app left it: another database's write-ahead file
// beside it (a restore or a sync tool can leave one), an older one of this very database or of a
// copy of it on another computer put back after a clean close, a run killed with its own, or
// damaged pages in the notes table.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "support/sqlite_file_faults.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `count` notes, ids 1.., in a profile that has run before (its file in WAL mode).
std::vector<std::string> seedNotes(int count) {
    return {"PRAGMA journal_mode=WAL",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
                "created_at, updated_at, sync_id) SELECT i, 'Note ' || i, 'Words of note ' || i, "
                "'markdown', 'Words of note ' || i, 'Note ' || i, 1767000000 + i, "
                "1767000000 + i, printf('b7a1c0de-0000-4000-8000-%012d', i) FROM n"};
}

std::vector<fs::path> setAsideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find("-wal.not-applied-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(DatabaseStartJourney, AnotherDatabasesWriteAheadFileLeavesEveryNoteAndTellsTheUser) {
    JourneyOptions options;
    options.seedSql = seedNotes(400);
    std::string foreignWal;
    options.beforeStart = [&](const fs::path& file) {
        test_faults::writeForeignWal(file.string() + "-wal");
        foreignWal = bytesOf(file.string() + "-wal");
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    EXPECT_NE(app.waitForText("Your notes were kept as they were"), nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Nothing has been deleted.")) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM thoughts WHERE id BETWEEN 1 AND 400"), "400");
    EXPECT_EQ(app.queryValue("PRAGMA quick_check"), "ok");
    // The file is kept where the notice says, as it was.
    const std::vector<fs::path> kept = setAsideFiles(app.databaseFile().parent_path());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(bytesOf(kept.front()), foreignWal);
    EXPECT_TRUE(app.showsTextContaining(kept.front().string())) << app.describeShown();
}

TEST(DatabaseStartJourney, ADamagedNotesTableGetsNoWriteBeforeTheUserChooses) {
    JourneyOptions options;
    options.seedSql = seedNotes(300);
    options.readyWidget = "home-notes-load-error";
    std::string before;
    fs::path file;
    options.beforeStart = [&](const fs::path& database) {
        file = database;
        test_faults::damageTablePages(database, "thoughts");
        before = bytesOf(database);
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    // Long past the start-up chores (2 s after the first frame): nothing of them may land.
    app.pump(std::chrono::seconds(5));
    EXPECT_NE(app.findNamed("home-notes-load-error"), nullptr) << app.describeShown();
    EXPECT_EQ(bytesOf(file), before);
    const fs::path wal = file.string() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0)
        << fs::file_size(wal) << " bytes of write-ahead frames";

    // The details say what is wrong in words, with SQLite's code, and no statement.
    GtkWidget* details = app.waitForText("Details");
    ASSERT_NE(details, nullptr) << app.describeShown();
    app.click(details);
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("SQLITE_CORRUPT"); }))
        << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("is damaged")) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("SELECT")) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("SqliteException")) << app.describeShown();
}

// A journey over several runs on one profile: each run before the last is this test again in a
// process of its own (the profile's lock goes with the process), told which run it plays.
constexpr const char* kRunProfile = "KESTROVA_JOURNEY_RUN_PROFILE";
constexpr const char* kRunName = "KESTROVA_JOURNEY_RUN";

// The wait status of the run named `run` on `profile`; its output goes where this one's goes.
int playRun(const fs::path& profile, const std::string& run) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(filter.c_str()), nullptr};
    g_auto(GStrv) env = g_get_environ();
    env = g_environ_setenv(env, kRunProfile, profile.c_str(), TRUE);
    env = g_environ_setenv(env, kRunName, run.c_str(), TRUE);
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, argv, env, G_SPAWN_CHILD_INHERITS_STDIN, nullptr, nullptr, nullptr,
                      nullptr, &status, &error)) {
        ADD_FAILURE() << "the run " << run << " did not start: " << error->message;
        return -1;
    }
    return status;
}

bool endedWell(int status) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool killed(int status) {
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A fresh profile folder, removed at the end.
struct Profile {
    fs::path path;
    Profile() {
        char pattern[] = "/tmp/kestrova-journey-XXXXXX";
        if (g_mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~Profile() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

fs::path databaseOf(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    return JourneyApp(options).databaseFile();
}

std::string bodyOf(const JourneyApp& app, const std::string& id) {
    return app.queryValue("SELECT body FROM thoughts WHERE id = " + id).value_or("");
}

std::string idOfNote(const JourneyApp& app, const std::string& firstLine) {
    return app
        .queryValue("SELECT id FROM thoughts WHERE body LIKE '" + firstLine +
                    "%' AND deleted = 0 ORDER BY id LIMIT 1")
        .value_or("");
}

// A new note from Ctrl+N: its first line, then `words`, saved.
void writeNewNote(JourneyApp& app, const std::string& firstLine, const std::string& words) {
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type(firstLine + "\n" + words);
    ASSERT_TRUE(app.waitFor([&] {
        const std::string id = idOfNote(app, firstLine);
        return !id.empty() && bodyOf(app, id).find(words) != std::string::npos;
    })) << "never saved: "
        << app.describeShown();
}

// Clicks the open note's first line until its text has the keyboard (a view the start's own
// restore replaces right after a click is found again). False when it never took it.
bool focusNoteText(JourneyApp& app) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        GtkWidget* view = nullptr;
        if (!app.waitFor([&] { return (view = noteTextView(app)) != nullptr; })) {
            return false;
        }
        // On its first line: the view is as tall as the page, its middle may lie out of sight.
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &start);
        GdkRectangle line;
        gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &start, &line);
        int x = 0;
        int y = 0;
        gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, line.x,
                                              line.y + line.height / 2, &x, &y);
        app.clickAt(view, x + 20, y);
        if (app.waitFor(
                [&] {
                    GtkWidget* shown = noteTextView(app);
                    return shown != nullptr && gtk_widget_has_focus(shown);
                },
                3s)) {
            return true;
        }
    }
    return false;
}

// Opens the note from its link, as a browser hands it over. The link builds a new home with the
// note's view anew, after a read of the note: until that home shows, the start's own (the note
// restored in its tab) takes the click, and the keys typed next reach a window whose keyboard
// went with it. False when the new one never showed.
bool openFromLink(JourneyApp& app, const std::string& id) {
    GtkWidget* oldList = app.findNamed("home-note-list");
    GtkWidget* oldView = noteTextView(app);
    for (GtkWidget** held : {&oldList, &oldView}) {
        if (*held != nullptr) {
            g_object_add_weak_pointer(G_OBJECT(*held), reinterpret_cast<gpointer*>(held));
        }
    }
    app.laterStart({"kestrova://thought/" + id});
    const bool shown = app.waitFor([&] {
        GtkWidget* list = app.findNamed("home-note-list");
        GtkWidget* view = noteTextView(app);
        return list != nullptr && list != oldList && view != nullptr && view != oldView;
    });
    for (GtkWidget** held : {&oldList, &oldView}) {
        if (*held != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(*held), reinterpret_cast<gpointer*>(held));
        }
    }
    return shown;
}

// Opens the note and types `words` at its end, saved.
void typeAtTheEnd(JourneyApp& app, const std::string& id, const std::string& words) {
    ASSERT_TRUE(openFromLink(app, id)) << "the link's home never showed: " << app.describeShown();
    ASSERT_TRUE(focusNoteText(app))
        << "the note's text never took the keyboard: " << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(words);
    ASSERT_TRUE(app.waitFor([&] { return bodyOf(app, id).find(words) != std::string::npos; }))
        << "never saved: " << bodyOf(app, id);
}

// The run ends as a power cut or a kill -9 ends it: nothing after this line runs, no close. A run
// that failed a check ends as a failed test instead, so the journey sees it.
void killThisRun() {
    if (::testing::Test::HasFailure()) {
        return;
    }
    std::fflush(nullptr);
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

// Once the write-ahead file holds what was typed.
bool walHoldsFrames(const JourneyApp& app) {
    const fs::path wal = app.databaseFile().string() + "-wal";
    std::error_code error;
    return fs::file_size(wal, error) > 32 && !error;
}

std::vector<fs::path> keptCopies(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory() &&
            entry.path().filename().string().starts_with("kestrova_db.sqlite.kept-")) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

constexpr const char* kKept = "Your notes were kept as they were";

void playOlderWalRun(const fs::path& profile, const std::string& run) {
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    if (run == "type-and-kill") {
        writeNewNote(app, "Kettle", "first words");
        ASSERT_TRUE(app.waitFor([&] { return walHoldsFrames(app); })) << "no frames to keep";
        killThisRun();
    }
    const std::string id = idOfNote(app, "Kettle");
    ASSERT_FALSE(id.empty()) << "the note is gone";
    if (run == "type-more-and-quit") {
        // The killed run's own frames were applied.
        EXPECT_NE(bodyOf(app, id).find("first words"), std::string::npos) << bodyOf(app, id);
        ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app, id, " later words"));
        quitWithCtrlQ(app);
        return;
    }
    // "start on the older -wal": every later word is there and the user is told where the file
    // went; then the next step.
    EXPECT_NE(bodyOf(app, id).find("first words"), std::string::npos) << bodyOf(app, id);
    EXPECT_NE(bodyOf(app, id).find("later words"), std::string::npos) << bodyOf(app, id);
    ASSERT_NE(app.waitForText(kKept), nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining(app.databaseFile().string() + "-wal.not-applied-"))
        << app.describeShown();
    app.click(app.waitForText("OK"));
    ASSERT_TRUE(app.waitFor([&] { return app.findText(kKept) == nullptr; })) << app.describeShown();
    // This run began on a clean close, then is killed while it runs: its own frames must count
    // as its own at the next start.
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app, id, " third words"));
    ASSERT_TRUE(app.waitFor([&] { return walHoldsFrames(app); })) << "no frames to keep";
    killThisRun();
}

TEST(DatabaseStartJourney, AnOlderWriteAheadFilePutBackAfterAQuitLosesNoLaterWord) {
    if (const char* profile = g_getenv(kRunProfile)) {
        playOlderWalRun(profile, g_getenv(kRunName));
        return;
    }
    const Profile profile;
    ASSERT_FALSE(profile.path.empty());
    const fs::path file = databaseOf(profile.path);
    const fs::path wal = file.string() + "-wal";

    ASSERT_TRUE(killed(playRun(profile.path, "type-and-kill"))) << "the first run was not killed";
    ASSERT_TRUE(fs::exists(wal)) << "the killed run left no write-ahead file";
    const std::string older = bytesOf(wal);
    ASSERT_TRUE(endedWell(playRun(profile.path, "type-more-and-quit")))
        << "the second run failed (its output is above)";
    ASSERT_FALSE(fs::exists(wal)) << "the quit left a write-ahead file";
    const std::string closed = bytesOf(file);
    // The killed run's "-wal" was kept as found before it was applied.
    const std::vector<fs::path> keptAfterTheKill = keptCopies(file.parent_path());
    EXPECT_EQ(keptAfterTheKill.size(), 1U);
    if (!keptAfterTheKill.empty()) {
        EXPECT_EQ(bytesOf(keptAfterTheKill.front() / "kestrova_db.sqlite-wal"), older);
    }

    std::ofstream(wal, std::ios::binary) << older;
    ASSERT_TRUE(killed(playRun(profile.path, "start-on-the-older-wal")))
        << "the run on the older write-ahead file failed (its output is above)";
    const std::vector<fs::path> kept = keptCopies(file.parent_path());
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(bytesOf(kept.back() / "kestrova_db.sqlite"), closed);
    EXPECT_EQ(bytesOf(kept.back() / "kestrova_db.sqlite-wal"), older);
    const std::vector<fs::path> setAside = setAsideFiles(file.parent_path());
    ASSERT_EQ(setAside.size(), 1U);
    EXPECT_EQ(bytesOf(setAside.front()), older);

    // The restart after that kill: every word is there (the killed run's own frames applied),
    // and nothing more is said.
    JourneyOptions options;
    options.profile = profile.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string id = idOfNote(app, "Kettle");
    EXPECT_NE(bodyOf(app, id).find("first words later words third words"), std::string::npos)
        << bodyOf(app, id);
    app.pump(2s);
    EXPECT_EQ(app.findText(kKept), nullptr) << app.describeShown();
    EXPECT_EQ(setAsideFiles(file.parent_path()).size(), 1U);
    EXPECT_EQ(keptCopies(file.parent_path()).size(), 3U);
}

void playCopiedProfileRun(const fs::path& profile, const std::string& run) {
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    if (run == "write-and-quit") {
        writeNewNote(app, "Garden", "home words");
        quitWithCtrlQ(app);
        return;
    }
    const std::string id = idOfNote(app, "Garden");
    ASSERT_FALSE(id.empty()) << "the note is gone";
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app, id, " other computer words"));
    ASSERT_TRUE(app.waitFor([&] { return walHoldsFrames(app); })) << "no frames to keep";
    killThisRun();
}

TEST(DatabaseStartJourney, AnotherComputersWriteAheadFileAfterAQuitMixesNothingIn) {
    if (const char* profile = g_getenv(kRunProfile)) {
        playCopiedProfileRun(profile, g_getenv(kRunName));
        return;
    }
    const Profile home;
    const Profile other;
    ASSERT_FALSE(home.path.empty());
    ASSERT_FALSE(other.path.empty());
    ASSERT_TRUE(endedWell(playRun(home.path, "write-and-quit")))
        << "the first run failed (its output is above)";
    // The other computer's profile is a copy of this one, from the same start.
    fs::copy(home.path, other.path,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(killed(playRun(other.path, "type-there-and-kill")))
        << "the other computer's run was not killed";
    const fs::path file = databaseOf(home.path);
    const fs::path otherWal = databaseOf(other.path).string() + "-wal";
    ASSERT_TRUE(fs::exists(otherWal));
    const std::string foreign = bytesOf(otherWal);
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    fs::copy_file(otherWal, file.string() + "-wal");

    JourneyOptions options;
    options.profile = home.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_NE(app.waitForText(kKept), nullptr) << app.describeShown();
    const std::string id = idOfNote(app, "Garden");
    EXPECT_NE(bodyOf(app, id).find("home words"), std::string::npos) << bodyOf(app, id);
    EXPECT_EQ(bodyOf(app, id).find("other computer"), std::string::npos) << bodyOf(app, id);
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM thoughts WHERE body LIKE '%other computer%'"),
              "0");
    const std::vector<fs::path> setAside = setAsideFiles(file.parent_path());
    ASSERT_EQ(setAside.size(), 1U);
    EXPECT_EQ(bytesOf(setAside.front()), foreign);
    EXPECT_TRUE(app.showsTextContaining(setAside.front().string())) << app.describeShown();
    const std::vector<fs::path> kept = keptCopies(file.parent_path());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(bytesOf(kept.front() / "kestrova_db.sqlite-wal"), foreign);

    // The next step: the notice closed, the note takes more words.
    app.click(app.waitForText("OK"));
    ASSERT_TRUE(app.waitFor([&] { return app.findText(kKept) == nullptr; })) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app, id, " next words"));
    EXPECT_EQ(app.queryValue("PRAGMA quick_check"), "ok");
}

}  // namespace
}  // namespace kestrova::journeys
