// Closing right after typing, as people do: the words typed at a typist's pace, then Ctrl+Q or
// the window manager's close (Alt+F4 under openbox) at once. The window leaves only after the
// note row holds every word: the window integration used to destroy it at the close, ahead of
// the flush, and the last words were in no row.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "journeys/full_disk.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

const std::string kWords = "alpha bravo charlie delta echo foxtrot golf hotel";

bool windowGone(JourneyApp& app) {
    GtkWindow* window = app.window();
    return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
}

// A new note, the words typed into it, then `close` sent at once. The row is read the moment the
// window has gone.
void typeThenClose(std::initializer_list<unsigned> close) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type(kWords);
    app.keysWhileBusy(close);
    ASSERT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
    EXPECT_EQ(app.queryValue("SELECT body_plaintext FROM thoughts WHERE id > " + before +
                             " AND deleted = 0"),
              kWords)
        << "the window went before the words were stored";
}

TEST(CloseJourney, CtrlQRightAfterTypingKeepsEveryWordInTheNote) {
    typeThenClose({GDK_KEY_Control_L, GDK_KEY_q});
}

TEST(CloseJourney, TheWindowManagersCloseRightAfterTypingKeepsEveryWordInTheNote) {
    typeThenClose({GDK_KEY_Alt_L, GDK_KEY_F4});
}

// Words typed into the home's capture field are no note until Enter saves them: closing over them
// dropped them without a word.
const std::string kCaptured = "buy seeds for the spring beds";

// The capture field, holding `text` typed into it.
GtkWidget* typeIntoCaptureField(JourneyApp& app, const std::string& text) {
    GtkWidget* field = app.waitForNamed("composer-field");
    if (field == nullptr || !app.clickToFocus(field)) {
        ADD_FAILURE() << "the capture field never took the keyboard: " << app.describeShown();
        return nullptr;
    }
    app.type(text);
    EXPECT_TRUE(app.waitFor([&] { return textOfView(field) == text; })) << textOfView(field);
    return field;
}

// The close asks about the field's text; `answer` is pressed.
void answerTheClose(JourneyApp& app, std::initializer_list<unsigned> close,
                    const std::string& answer) {
    app.keys(close);
    ASSERT_NE(app.waitForText("Close without saving?"), nullptr)
        << "the close went over the words in the capture field";
    EXPECT_TRUE(app.showsTextContaining("The text in the New note field is not a note yet"))
        << app.describeShown();
    GtkWidget* button = app.findText(answer);
    ASSERT_NE(button, nullptr) << app.describeShown();
    app.click(button);
}

TEST(CloseJourney, WordsInTheCaptureFieldAreAskedAboutKeptOnEditingAndSavedAsANote) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* field = typeIntoCaptureField(app, kCaptured);
    ASSERT_NE(field, nullptr);

    ASSERT_NO_FATAL_FAILURE(answerTheClose(app, {GDK_KEY_Control_L, GDK_KEY_q}, "Keep editing"));
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Close without saving?") == nullptr; }));
    app.pump(500ms);  // the window must not go after all
    ASSERT_FALSE(windowGone(app)) << "Keep editing closed the window";
    EXPECT_EQ(textOfView(field), kCaptured);
    // The keyboard is back in the field: typing goes on there.
    const std::string more = " and the compost";
    app.type(more);
    ASSERT_TRUE(app.waitFor([&] { return textOfView(field) == kCaptured + more; }))
        << textOfView(field);

    // The window manager's close asks the same; Save as note stores every word, then closes.
    ASSERT_NO_FATAL_FAILURE(answerTheClose(app, {GDK_KEY_Alt_L, GDK_KEY_F4}, "Save as note"));
    ASSERT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title = '" +
                             kCaptured + more + "'"),
              "1")
        << "the words are not in a note";
}

TEST(CloseJourney, DiscardingTheCaptureFieldsWordsClosesAndStoresNothing) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT COUNT(*) FROM thoughts").value_or("");
    ASSERT_NE(typeIntoCaptureField(app, kCaptured), nullptr);
    ASSERT_NO_FATAL_FAILURE(answerTheClose(app, {GDK_KEY_Control_L, GDK_KEY_q}, "Discard"));
    ASSERT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts"), before);
}

// The first start: Save as note on a full disk; the words go to a copy and the window closes.
void firstStartSavesTheCaptureOnAFullDisk(const std::filesystem::path& profile) {
    installFullableDisk();
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    diskFull = true;
    refuseNoteCopies(profile);
    ASSERT_NE(typeIntoCaptureField(app, kCaptured), nullptr);
    ASSERT_NO_FATAL_FAILURE(answerTheClose(app, {GDK_KEY_Control_L, GDK_KEY_q}, "Save as note"));
    ASSERT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
    const auto copies = newNoteCopies();
    ASSERT_EQ(copies.size(), 1u) << "no copy of the words was kept";
    EXPECT_EQ(fileText(copies.front()), "# " + kCaptured + "\n\n");
    diskFull = false;  // the app has quit: nothing is left to refuse
}

TEST(CloseJourney, SaveAsNoteOnAFullDiskKeepsTheWordsForTheNextStart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartSavesTheCaptureOnAFullDisk(first);
        return;
    }
    const ProfileAcrossStarts across;
    ASSERT_TRUE(runFirstStart(across.profile)) << "the first start failed (its output is above)";
    acceptNoteCopies(across.profile);
    JourneyOptions options;
    options.profile = across.profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor(
        [&] { return app.showsTextContaining("“" + kCaptured + "” typed in an earlier session"); },
        30s))
        << app.describeShown();
    GtkWidget* restore = app.findText("Restore");
    ASSERT_NE(restore, nullptr) << app.describeShown();
    app.click(restore);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title = '" +
                              kCaptured + "'") == "1";
    })) << app.describeShown();
    EXPECT_TRUE(app.waitFor([] { return newNoteCopies().empty(); })) << "the copy stayed";
}

// SIGTERM (a logout, a service manager's stop, a shutdown) over words in the capture field:
// nobody is there to answer the close's question, and the watchdog used to end the process 30 s
// later with the words lost. The words go into a note without asking and the app ends at once
// through its own close, also when the question was showing already; on a full disk they go
// into a copy, beside that of a note the database refused, and the next start offers both.
constexpr const char* kTypedMark = "typed-into-the-capture-field";
const std::string kSignalled = "plant the garlic before the frost";

enum class BeforeSigterm { typed, asked, fullDisk };

// The first start, in a process of its own: the words in the field, a mark beside the profile,
// then its loop runs until the close hid the window.
void firstStartTypesThenWaitsForSigterm(const std::filesystem::path& profile,
                                        BeforeSigterm before) {
    if (before == BeforeSigterm::fullDisk) {
        installFullableDisk();
    }
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    if (before == BeforeSigterm::fullDisk) {
        ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
        app.type("Sow the peas");
        ASSERT_TRUE(app.waitFor([&] {
            return app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE body_plaintext = 'Sow the "
                       "peas'") == "1";
        })) << "the note was never saved";
        diskFull = true;
        refuseNoteCopies(profile);
        app.type(" and the beans");
        ASSERT_NE(app.waitForText("Not saved"), nullptr) << app.describeShown();
    }
    ASSERT_NE(typeIntoCaptureField(app, kSignalled), nullptr);
    if (before == BeforeSigterm::asked) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_q});
        ASSERT_NE(app.waitForText("Close without saving?"), nullptr) << app.describeShown();
    }
    std::ofstream(profile / kTypedMark) << "typed";
    EXPECT_TRUE(app.waitFor([&] { return windowGone(app); }, 60s))
        << "SIGTERM never closed the window: " << app.describeShown();
}

// The first start's process ended by SIGTERM once it typed; its exit status, none when it never
// typed or never ended.
std::optional<int> sigtermOnceTyped(const std::filesystem::path& profile) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>(filter.c_str()), nullptr};
    g_auto(GStrv) env = g_get_environ();
    env = g_environ_setenv(env, kFirstStartProfile, profile.c_str(), TRUE);
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(
            nullptr, argv, env,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN),
            nullptr, nullptr, &pid, &error)) {
        ADD_FAILURE() << error->message;
        return std::nullopt;
    }
    int status = 0;
    const auto ended = [&](std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(profile / kTypedMark) &&
           std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ADD_FAILURE() << "the first start ended before it typed (its output is above)";
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
    if (!std::filesystem::exists(profile / kTypedMark)) {
        kill(pid, SIGKILL);
        ended(10s);
        ADD_FAILURE() << "the first start never typed into the capture field";
        return std::nullopt;
    }
    kill(pid, SIGTERM);
    // Bounded below the watchdog's 30 s: an end by the watchdog is no close of the app's own.
    if (!ended(20s)) {
        kill(pid, SIGKILL);
        ended(20s);
        ADD_FAILURE() << "SIGTERM left the app waiting on its close";
        return std::nullopt;
    }
    return status;
}

void sigtermOverTheCaptureField(BeforeSigterm before) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartTypesThenWaitsForSigterm(first, before);
        return;
    }
    const ProfileAcrossStarts across;
    const std::filesystem::path& profile = across.profile;
    const std::optional<int> status = sigtermOnceTyped(profile);
    ASSERT_TRUE(status.has_value());
    ASSERT_FALSE(WIFSIGNALED(*status))
        << "the app ended by signal " << WTERMSIG(*status) << ", not through its close";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    EXPECT_TRUE(std::filesystem::exists(app.databaseFile().string() + ".closed"))
        << "the database was not closed cleanly";
    if (before == BeforeSigterm::fullDisk) {
        acceptNoteCopies(profile);
        const auto copies = newNoteCopies();
        ASSERT_EQ(copies.size(), 1u) << "no copy of the capture field's words was kept";
        EXPECT_EQ(fileText(copies.front()), "# " + kSignalled + "\n\n");
    }
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* field = app.waitForNamed("composer-field");
    ASSERT_NE(field, nullptr) << app.describeShown();
    EXPECT_EQ(textOfView(field), "");
    if (before != BeforeSigterm::fullDisk) {
        EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title = '" +
                                 kSignalled + "'"),
                  "1")
            << "the words are not in a note";
        return;
    }
    // Both copies offered, one after the other; Restore makes each a note again.
    const std::string capture = "“" + kSignalled + "” typed in an earlier session";
    const std::string note = "has changes from an earlier session";
    std::set<std::string> offered;
    ASSERT_TRUE(app.waitFor(
        [&] {
            for (const std::string& text : {capture, note}) {
                if (!offered.contains(text) && app.showsTextContaining(text)) {
                    offered.insert(text);
                    if (GtkWidget* restore = app.findText("Restore")) {
                        app.click(restore);
                    }
                }
            }
            return offered.size() == 2 && newNoteCopies().empty() &&
                   app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND "
                       "body_plaintext = 'Sow the peas and the beans'") == "1";
        },
        30s))
        << ::testing::PrintToString(offered) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title = '" +
                             kSignalled + "'"),
              "1")
        << "the words are not in a note";
}

TEST(CloseJourney, SigtermOverWordsInTheCaptureFieldSavesThemAsANoteAndEnds) {
    sigtermOverTheCaptureField(BeforeSigterm::typed);
}

TEST(CloseJourney, SigtermWhileTheCloseAsksAboutTheCaptureFieldSavesTheWordsAndEnds) {
    sigtermOverTheCaptureField(BeforeSigterm::asked);
}

TEST(CloseJourney, SigtermOnAFullDiskKeepsTheCaptureAndTheRefusedNoteForTheNextStart) {
    sigtermOverTheCaptureField(BeforeSigterm::fullDisk);
}

}  // namespace
}  // namespace kestrova::journeys
