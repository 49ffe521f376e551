// An idle home screen keeps no animation running: once the notes show, nothing spins off screen
// (a started spinner keeps the window's frame clock ticking whether it is shown or not).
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

}  // namespace
}  // namespace kestrova::home
