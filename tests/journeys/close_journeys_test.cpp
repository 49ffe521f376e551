// Closing right after typing, as people do: the words typed at a typist's pace, then Ctrl+Q or
// the window manager's close (Alt+F4 under openbox) at once. The window leaves only after the
// note row holds every word: the window integration used to destroy it at the close, ahead of
// the flush, and the last words were in no row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace kestrova::journeys
