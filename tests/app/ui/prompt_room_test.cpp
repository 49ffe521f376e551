// When the app's own question may come up over the main window: never over a screen or dialog
// that waits for the user's answer, and never while the user is in the middle of something.
#include "app/ui/prompt_room.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

TEST(PromptRoom, WaitsForTheScreensAndDialogsThatWaitForTheUser) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Window main;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    Gtk::Label notes("the home list");
    Gtk::Box damaged;  // the home's screen for notes it cannot read, with its "Details"
    damaged.set_name("home-notes-load-error");
    column.pack_start(notes);
    column.pack_start(damaged);
    main.add(column);
    main.show_all();
    damaged.hide();
    Gtk::Dialog* own = nullptr;
    PromptRoom room(main, [&] { return own; });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return main.get_mapped(); }, 5000));
    EXPECT_FALSE(room.screenNeedsUser()) << "the home with its notes";

    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<void()> settle;
    };
    Gtk::Dialog recovery("Recover the database?", main, /*modal=*/true);
    Gtk::Dialog question("Send error reports?", main, /*modal=*/false);
    const Case cases[] = {
        {"the damaged-database screen", [&] { damaged.show(); }, [&] { damaged.hide(); }},
        {"a recovery question over the window", [&] { recovery.show(); }, [&] { recovery.hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        EXPECT_TRUE(room.screenNeedsUser());
        c.settle();
        EXPECT_FALSE(room.screenNeedsUser());
    }
    // The question itself, once open, is not in its own way.
    own = &question;
    question.show();
    EXPECT_FALSE(room.screenNeedsUser());
    question.hide();

    // No key, click or pointer move over the window, no button held: the user pauses.
    EXPECT_FALSE(room.userIsActive());
}

// The window can be destroyed while the room, and the app's timer that asks it, still live (a
// window closed as the app winds down): the room then holds the question back and reads nothing
// of the window that went.
TEST(PromptRoom, AWindowDestroyedBeforeItsRoomHoldsTheQuestionBack) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto* main = new Gtk::Window();
    main->show_all();
    PromptRoom room(*main, [] { return nullptr; });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return main->get_mapped(); }, 5000));
    EXPECT_FALSE(room.screenNeedsUser());
    delete main;
    gtk_test::pump(5);
    EXPECT_TRUE(room.screenNeedsUser());
    EXPECT_FALSE(room.userIsActive());
}

}  // namespace
}  // namespace kestrova::app
