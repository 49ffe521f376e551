// An idle home screen keeps no animation running: once the notes show, nothing spins off screen
// (a started spinner keeps the window's frame clock ticking whether it is shown or not). And the
// home stays inside its window: an editor wider than its pane scrolls sideways in the pane.
#include <gtest/gtest.h>

#include <gtkmm/spinner.h>

#include "home_ui_support.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;

std::vector<Gtk::Spinner*> spinners(Gtk::Widget& root) {
    std::vector<Gtk::Spinner*> out;
    std::vector<Gtk::Widget*> pending{&root};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* spinner = dynamic_cast<Gtk::Spinner*>(widget)) {
            out.push_back(spinner);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (auto* child : container->get_children()) {
                pending.push_back(child);
            }
        }
    }
    return out;
}

class HomeIdleUi : public HomeUiTest {};

TEST_F(HomeIdleUi, NothingSpinsOffScreenOnceTheNotesShow) {
    HomeRig rig(freshFile("idle"), 1280, 720, true);
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.mainState() == "content"; }, 10000));
    gtk_test::pump(100);
    const auto found = spinners(screen);
    ASSERT_FALSE(found.empty());  // the loader's spinner is still in the tree
    for (Gtk::Spinner* spinner : found) {
        EXPECT_TRUE(spinner->get_mapped() || !spinner->property_active().get_value())
            << "a spinner runs off screen";
    }
}

TEST_F(HomeIdleUi, AnEditorWiderThanItsPaneScrollsInsideTheWindow) {
    // An editor whose content needs 900 px (a long header row) in a 1000 px window beside the
    // sidebar and the list: before, the window grew past 1000 (on a desktop: drawn past its edge).
    HomeRig rig(freshFile("wide-editor"), 1000, 760, true, [](std::int64_t) {
        auto editor = std::make_unique<Gtk::Box>();
        editor->set_size_request(900, 200);
        return std::unique_ptr<Gtk::Widget>(std::move(editor));
    });
    HomeScreen& screen = rig.screen();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.mainState() == "content"; }, 10000));
    ASSERT_TRUE(screen.desktopLayout());
    const auto ids = screen.list().data()->model.visibleThoughtIds;
    ASSERT_FALSE(ids.empty());
    screen.openThought(ids.front());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return screen.editorPane().editor() != nullptr &&
                   screen.editorPane().editor()->get_mapped();
        },
        5000));
    gtk_test::pump(200);
    EXPECT_LE(rig.window().get_allocated_width(), 1000);
    Gtk::Allocation pane = screen.editorPane().get_allocation();
    int x = 0, y = 0;
    screen.editorPane().translate_coordinates(rig.window(), 0, 0, x, y);
    EXPECT_LE(x + pane.get_width(), rig.window().get_allocated_width());
    testing::screenshot(rig.window(), "home-wide-editor-scrolls");
}

}  // namespace
}  // namespace kestrova::home
