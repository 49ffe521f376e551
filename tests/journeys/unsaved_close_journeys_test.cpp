// The disk fills while the user types: the note's text is neither lost nor closed over in silence.
// The database file system is made full under the running app by a SQLite VFS of the test's own
// (`journeys/full_disk.h`: the app's connection answers "database or disk is full" as on a full
// disk), and the profile's folder for unsaved copies refuses them too, as the same full disk
// would; the copy goes to the session's runtime folder. Then the quit key and the window
// manager's close both ask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "journeys/full_disk.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

GtkWidget* noteViewHolding(JourneyApp& app, const std::string& part) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_TEXT_VIEW(w)) {
            return false;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return std::string(text).find(part) != std::string::npos;
    });
}

std::string clipboardNow() {
    g_autofree gchar* text =
        gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    return text != nullptr ? text : "";
}

std::string copyFileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The question is on screen; "Keep open" leaves the window and the note as they were.
void keepOpen(JourneyApp& app) {
    GtkWidget* keep = app.waitForText("Keep open");
    ASSERT_NE(keep, nullptr) << app.describeShown();
    app.click(keep);
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Close without saving?") == nullptr; }))
        << app.describeShown();
    app.pump(500ms);  // the window must not go after all
    ASSERT_NE(app.window(), nullptr) << "the window closed over the unsaved note";
}

TEST(UnsavedCloseJourney, AFullDiskWhileTypingAsksBeforeEveryCloseAndKeepsTheText) {
    installFullableDisk();
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at) VALUES (21, 'Water the plants', 'Tomatoes first.', 'markdown', "
        "'Tomatoes first.', 'Water the plants', " +
        t + ", " + t + ")"};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    const fs::path runtime = app.profile() / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(
        app.waitFor([&] { return noteViewHolding(app, "Tomatoes first.") != nullptr; }, 20s))
        << app.describeShown();
    GtkWidget* view = noteViewHolding(app, "Tomatoes first.");
    app.clickAt(view, gtk_widget_get_allocated_width(view) - 20, 12);
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" then the beans");
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id = 21")
                   .value_or("")
                   .find("then the beans") != std::string::npos;
    })) << "the words before the disk filled were never saved";

    // The disk fills: the database refuses, and so does the profile's folder for the copies.
    diskFull = true;
    const fs::path support = app.profile() / "data" / "app.kestrova";
    fs::remove_all(support / "unsaved-notes");
    std::ofstream(support / "unsaved-notes") << "the full disk";
    app.type(" and water the roses");
    ASSERT_NE(app.waitForText("Not saved"), nullptr) << app.describeShown();

    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    ASSERT_NE(app.waitForText("Close without saving?"), nullptr)
        << "the quit key closed over the unsaved note";
    const fs::path folder = runtime / "kestrova-unsaved-notes";
    fs::path copy;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "note-21.md") {
            copy = entry.path();
        }
    }
    ASSERT_FALSE(copy.empty()) << "no copy in " << folder;
    EXPECT_NE(copyFileText(copy).find("then the beans and water the roses"), std::string::npos)
        << copyFileText(copy);
    EXPECT_TRUE(app.showsTextContaining(copy.string())) << app.describeShown();

    // The text goes to the clipboard without the disk; the question stays.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "something else", -1);
    GtkWidget* copyText = app.waitForText("Copy text");
    ASSERT_NE(copyText, nullptr) << app.describeShown();
    app.click(copyText);
    EXPECT_TRUE(app.waitFor([] {
        return clipboardNow().find(
                   "# Water the plants\n\nTomatoes first. then the beans and "
                   "water the roses") != std::string::npos;
    })) << clipboardNow();
    EXPECT_NE(app.findText("Close without saving?"), nullptr);
    ASSERT_NO_FATAL_FAILURE(keepOpen(app));

    // The window manager's close asks the same.
    gtk_window_close(app.window());
    ASSERT_NE(app.waitForText("Close without saving?"), nullptr)
        << "the window manager's close closed over the unsaved note";
    ASSERT_NO_FATAL_FAILURE(keepOpen(app));

    // Space again: the next change saves, and the copy goes.
    diskFull = false;
    app.type("!");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id = 21")
                   .value_or("")
                   .find("water the roses!") != std::string::npos;
    })) << "the text never reached the database once the disk had room";
    EXPECT_TRUE(app.waitFor([&] { return !fs::exists(copy); })) << copy;
}

}  // namespace
}  // namespace kestrova::journeys
