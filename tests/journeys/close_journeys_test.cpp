// Closing right after typing, as people do: the words typed at a typist's pace, then Ctrl+Q or
// the window manager's close (Alt+F4 under openbox) at once. The window leaves only after the
// note row holds every word: the window integration used to destroy it at the close, ahead of
// the flush, and the last words were in no row.
#include <gtest/gtest.h>

#include <string>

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
    app.keys({GDK_KEY_Control_L, GDK_KEY_n});
    ASSERT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << app.describeShown();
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

}  // namespace
}  // namespace kestrova::journeys
