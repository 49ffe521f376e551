// The palette's list under the real pointer (XTEST): a row the pointer moves onto takes the
// selection; after a keyboard move the row under a resting pointer does not take it back until
// the pointer really moves.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "features/search/sheets/widgets/palette_scaffold.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::search {
namespace {

class PalettePointerUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        std::vector<PaletteEntry> entries;
        for (int i = 0; i < 6; ++i) {
            PaletteEntry entry;
            entry.id = "e" + std::to_string(i);
            entry.title = "Entry " + std::to_string(i);
            entry.group = "Commands";
            entries.push_back(std::move(entry));
        }
        controller.setEntries(std::move(entries));
        PaletteScaffoldOptions options;
        options.hintText = "Type a command";
        options.onActivate = [this](const PaletteEntry& e, bool) { activated = e.id; };
        scaffold = std::make_unique<PaletteScaffold>(controller, std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(560, 480);
        window->add(*scaffold);
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return scaffold->field().has_focus(); }, 5000));
        gtk_test::pump(100);
    }

    void TearDown() override {
        if (window) {
            window->remove();
        }
        scaffold.reset();
        window.reset();
    }

    // The pointer on row `index`, `dy` pixels below its middle.
    void pointerOnRow(int index, int dy = 0) {
        Gtk::ListBoxRow* row = scaffold->list().get_row_at_index(index);
        ASSERT_NE(row, nullptr);
        GtkWidget* w = GTK_WIDGET(row->gobj());
        gtk_test::pointerTo(w, gtk_widget_get_allocated_width(w) / 2,
                            gtk_widget_get_allocated_height(w) / 2 + dy);
    }

    PaletteListController controller;
    std::unique_ptr<PaletteScaffold> scaffold;
    std::unique_ptr<Gtk::Window> window;
    std::string activated;
};

TEST_F(PalettePointerUi, HoverSelectsAndTheKeyboardKeepsItUntilThePointerMoves) {
    EXPECT_EQ(controller.selectedIndex(), 0u);
    pointerOnRow(3);
    pointerOnRow(3, 3);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return controller.selectedIndex() == 3; }, 2000));

    // Down moves on from the hovered row; the rows rebuilt under the resting pointer keep it.
    gtk_test::keyChord({GDK_KEY_Down});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return controller.selectedIndex() == 4; }, 2000));
    gtk_test::pump(150);
    EXPECT_EQ(controller.selectedIndex(), 4u);
    pointerOnRow(3, 4);  // one pixel from where it rested: not a real move
    gtk_test::pump(100);
    EXPECT_EQ(controller.selectedIndex(), 4u);

    // A real move hands the selection back to the pointer; Enter runs what it shows.
    pointerOnRow(2);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return controller.selectedIndex() == 2; }, 2000));
    gtk_test::keyChord({GDK_KEY_Return});
    EXPECT_EQ(activated, "e2");
}

}  // namespace
}  // namespace kestrova::search
