// Keys typed while the window is busy (a slow disk, a large note opening, a loaded machine) belong
// to the note being made or opened: they wait in the X server's queue while the main loop is held
// and reach the app in one burst, ahead of the note's page. They were dropped, and the new note,
// left empty, was deleted as blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "journeys/full_disk.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

const std::string kWords = "ten words typed while the window was busy with the note";

TEST(TypeAheadJourney, KeysTypedRightAfterCtrlNWhileBusyLandInTheNewNote) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_n});
    app.typeWhileBusy(kWords);
    // A blank note starts at its title: the words are its title.
    const std::string stored = "SELECT COUNT(*) FROM thoughts WHERE id > " + before +
                               " AND deleted = 0 AND title = '" + kWords + "'";
    EXPECT_TRUE(app.waitFor([&] { return app.queryValue(stored) == "1"; }, 20s))
        << "new notes: "
        << app.query("SELECT id, deleted, title FROM thoughts WHERE id > " + before).size()
        << ", title "
        << app.queryValue("SELECT title FROM thoughts ORDER BY id DESC").value_or("none");
    // Typed ahead of it, the quit key waits behind the words: they are stored before it closes.
    const std::string more = " and then quit";
    app.typeWhileBusy(more);
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue("SELECT COUNT(*) FROM thoughts WHERE title = '" + kWords + more +
                                  "'") == "1";
        },
        20s));
}

TEST(TypeAheadJourney, WordsTypedRightAfterAClickOnAnotherNoteWhileBusyLandInThatNote) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(41, "Seed order", t), noteSeed(42, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    const auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan"});
    ASSERT_EQ(rows.size(), 2u) << "the rows of both notes were not found";
    app.clickAt(list, 120, rows.at("Seed order"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));

    // The list has the keyboard after the click: what is typed is meant for the note it opened.
    app.clickWhileBusy(list, 120, rows.at("Compost plan"));
    const std::string words = " five words for the compost";
    app.typeWhileBusy(words);
    const auto body = [&](int id) {
        return app
            .queryValue("SELECT body_plaintext FROM thoughts WHERE id = " + std::to_string(id))
            .value_or("none");
    };
    EXPECT_TRUE(app.waitFor([&] { return body(42).find(words) != std::string::npos; }, 20s))
        << "compost plan holds \"" << body(42)
        << "\"; open: " << (openTabTitles(app).empty() ? "none" : openTabTitles(app).front());
    EXPECT_EQ(body(41), "Some words.");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 1"), "0");
}

// The same click held by the window manager: openbox grabs a click on a window for
// click-to-focus and hands it on once it has looked at it, while the keys typed after it go
// straight to the app. Held, the keys reached the app first and went to the note open before.
TEST(TypeAheadJourney, WordsTypedWhileTheWindowManagerStillHoldsTheClickLandInTheClickedNote) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(41, "Seed order", t), noteSeed(42, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    const auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan"});
    ASSERT_EQ(rows.size(), 2u) << "the rows of both notes were not found";
    app.clickAt(list, 120, rows.at("Seed order"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));

    if (!app.holdWindowManager()) {
        GTEST_SKIP() << "the display has no window manager of its own (KESTROVA_TEST_WM=openbox)";
    }
    app.clickWhileBusy(list, 120, rows.at("Compost plan"));
    const std::string words = " five words for the compost";
    app.typeWhileBusy(words);
    // Every key handled while the click still waits in the window manager.
    app.waitFor([] { return false; }, 400ms);
    app.continueWindowManager();
    const auto body = [&](int id) {
        return app
            .queryValue("SELECT body_plaintext FROM thoughts WHERE id = " + std::to_string(id))
            .value_or("none");
    };
    EXPECT_TRUE(app.waitFor([&] { return body(42).find(words) != std::string::npos; }, 20s))
        << "compost plan holds \"" << body(42) << "\"; seed order holds \"" << body(41) << "\"";
    EXPECT_EQ(body(41), "Some words.");
}

// The sidebar's search box clicked while the window manager still holds the click, with a note
// open and the list holding the keyboard, and a word typed at once: the word waits for the click
// and goes into quick open, which the click opens, and Enter opens the note typed for. The list
// held the word for the click and then gave it to the note open before it, behind the sheet.
TEST(TypeAheadJourney, AWordTypedWhileTheWindowManagerHoldsAClickOnTheSearchBoxGoesToQuickOpen) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(41, "Seed order", t), noteSeed(42, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* search = app.waitForNamed("desktop-sidebar-search");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(search, nullptr);
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_EQ(rows.size(), 1u) << "the row of the note was not found";
    app.clickAt(list, 120, rows.at("Seed order"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));

    if (!app.holdWindowManager()) {
        GTEST_SKIP() << "the display has no window manager of its own (KESTROVA_TEST_WM=openbox)";
    }
    app.clickWhileBusy(search, gtk_widget_get_allocated_width(search) / 2,
                       gtk_widget_get_allocated_height(search) / 2);
    app.typeWhileBusy("compost");
    // Every key handled while the click still waits in the window manager.
    app.waitFor([] { return false; }, 400ms);
    app.continueWindowManager();
    const auto quickOpenText = [&]() -> std::string {
        GtkWidget* field = app.find([](GtkWidget* w) {
            const gchar* hint =
                GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
            return hint != nullptr && std::string(hint) == "Search thoughts and rivers" &&
                   gtk_widget_has_focus(w);
        });
        return field != nullptr ? gtk_entry_get_text(GTK_ENTRY(field)) : "";
    };
    const auto body = [&](int id) {
        return app
            .queryValue("SELECT body_plaintext FROM thoughts WHERE id = " + std::to_string(id))
            .value_or("none");
    };
    EXPECT_TRUE(app.waitFor([&] { return quickOpenText() == "compost"; }, 10s))
        << "quick open holds \"" << quickOpenText() << "\"; seed order holds \"" << body(41)
        << "\"; " << app.describeShown();
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Compost plan"); }, 10s))
        << app.describeShown();
    app.pump(300ms);
    EXPECT_EQ(body(41), "Some words.");
    EXPECT_EQ(body(42), "Some words.");
}

namespace fs = std::filesystem;

const std::string kFirstWords = "seed the tomatoes\nwater the beans";
const std::string kMoreWords = "and then the roses";

bool windowClosed(JourneyApp& app) {
    GtkWindow* window = app.window();
    return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
}

// The first start: the disk is full, so Ctrl+N can make no note; the words typed for it while
// the window was busy, then another Ctrl+N with words and the quit key typed ahead.
void firstStartOnAFullDisk(const fs::path& profile) {
    installFullableDisk();
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    diskFull = true;
    refuseNoteCopies(profile);

    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_n});
    app.typeWhileBusy(kFirstWords);
    ASSERT_NE(app.waitForText("Couldn't create a note. Please try again."), nullptr)
        << app.describeShown();
    const auto holding = [](const std::string& words) {
        for (const fs::path& copy : newNoteCopies()) {
            if (fileText(copy) == words) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(app.waitFor([&] { return holding(kFirstWords); }))
        << "no copy holds the words: " << newNoteCopies().size() << " copies";
    // Replayed onto the home, the words and the Enter among them acted on whatever had the
    // keyboard there (a setting switched, which the full disk refused).
    app.pump(1s);
    EXPECT_FALSE(app.showsTextContaining("Couldn't save this setting")) << app.describeShown();
    EXPECT_TRUE(homeOnTop(app)) << app.describeShown();

    // At a typist's pace the failure comes back before the words: they are the note's all the
    // same, and the quit key after them asks, naming both copies.
    app.keys({GDK_KEY_Control_L, GDK_KEY_n});
    app.type(kMoreWords);
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    ASSERT_NE(app.waitForText("Close without saving?"), nullptr)
        << "the quit key closed over the words: " << app.describeShown();
    EXPECT_TRUE(holding(kMoreWords)) << "the second note's words were not kept";
    const auto copies = newNoteCopies();
    ASSERT_EQ(copies.size(), 2u);
    for (const fs::path& copy : copies) {
        EXPECT_TRUE(app.showsTextContaining(copy.string())) << app.describeShown();
    }
    GtkWidget* close = app.findText("Close anyway");
    ASSERT_NE(close, nullptr) << app.describeShown();
    app.click(close);
    EXPECT_TRUE(app.waitFor([&] { return windowClosed(app); }, 20s)) << "the window stayed";
    diskFull = false;  // the app has quit: nothing is left to refuse
}

TEST(TypeAheadJourney, WordsTypedForANoteAFullDiskCouldNotMakeAreKeptAndOfferedAtTheNextStart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartOnAFullDisk(first);
        return;
    }
    const ProfileAcrossStarts across;
    const fs::path& profile = across.profile;
    ASSERT_TRUE(runFirstStart(profile)) << "the first start failed (its output is above)";
    ASSERT_EQ(newNoteCopies().size(), 2u);

    // Room again: the next start offers both back, one after the other, and Restore makes
    // each a note.
    acceptNoteCopies(profile);
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    // The card's Restore, once it may be pressed (it waits while a restore runs).
    const auto restoreButton = [&] {
        return app.find([](GtkWidget* w) {
            const gchar* label = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
            return label != nullptr && std::string(label) == "Restore" &&
                   gtk_widget_is_sensitive(w);
        });
    };
    for (int offered = 0; offered < 2; ++offered) {
        ASSERT_TRUE(app.waitFor([&] { return restoreButton() != nullptr; }, 30s))
            << app.describeShown();
        EXPECT_TRUE(app.showsTextContaining("A new note typed in an earlier session"))
            << app.describeShown();
        GtkWidget* restore = restoreButton();
        EXPECT_EQ(app.findText("Open beside the note"), nullptr) << "no note to open beside";
        app.click(restore);
        ASSERT_TRUE(app.waitFor([&] {
            return app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND "
                       "title = 'Restored note'") == std::to_string(offered + 1);
        })) << app.describeShown();
    }
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND body = '" +
                             kFirstWords + "'"),
              "1");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND body = '" +
                             kMoreWords + "'"),
              "1");
    EXPECT_TRUE(app.waitFor([] { return newNoteCopies().empty(); })) << "a copy stayed";
}

}  // namespace
}  // namespace kestrova::journeys
