// The palette's list under the real pointer (XTEST): a row the pointer moves onto takes the
// selection; after a keyboard move the row under a resting pointer does not take it back until
// the pointer really moves. The selected row stands on the primary colour at 12 %, and the
// full-screen frame has its "Search" line whose close button closes it.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <array>
#include <cmath>

#include <cairomm/surface.h>

#include "design/widgets/theme_runtime.h"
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
        build(false);
    }

    void build(bool fullScreen) {
        if (window) {
            window->remove();
        }
        scaffold.reset();
        window.reset();
        PaletteScaffoldOptions options;
        options.hintText = "Type a command";
        options.fullScreen = fullScreen;
        options.onActivate = [this](const PaletteEntry& e, bool) { activated = e.id; };
        options.onClose = [this] { ++closes; };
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
    int closes = 0;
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

// The row's own background at a point clear of its text: premultiplied ARGB.
std::array<int, 4> rowPixel(Gtk::ListBoxRow& row) {
    const int w = row.get_allocated_width(), h = row.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(row.gobj()), cr->cobj());
    surface->flush();
    const unsigned char* p = surface->get_data() + (h / 2) * surface->get_stride() + (w - 12) * 4;
    return {p[3], p[2], p[1], p[0]};
}

TEST_F(PalettePointerUi, TheSelectedRowIsTintedAndTheFullScreenFrameClosesFromItsSearchLine) {
    EXPECT_EQ(scaffold->titleLine(), nullptr);
    // The pointer off the rows, so no row shows a hover look.
    gtk_test::pointerTo(GTK_WIDGET(scaffold->field().gobj()), 4, 4);
    Gtk::ListBoxRow* selected = scaffold->list().get_row_at_index(0);
    Gtk::ListBoxRow* other = scaffold->list().get_row_at_index(1);
    ASSERT_TRUE(selected && other);
    const auto tint = rowPixel(*selected);
    const design::Argb primary = design::ThemeRuntime::instance().target().scheme.primary;
    EXPECT_NEAR(tint[0], 0.12 * 255, 3);
    EXPECT_NEAR(tint[1], design::redOf(primary) * 0.12, 3);
    EXPECT_NEAR(tint[3], design::blueOf(primary) * 0.12, 3);
    EXPECT_EQ(rowPixel(*other)[0], 0) << "a row not selected stays clear";

    build(true);
    Gtk::Box* line = scaffold->titleLine();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->get_mapped());
    Gtk::Button* close = nullptr;
    Gtk::Label* title = nullptr;
    for (Gtk::Widget* child : line->get_children()) {
        close = close ? close : dynamic_cast<Gtk::Button*>(child);
        title = title ? title : dynamic_cast<Gtk::Label*>(child);
    }
    ASSERT_TRUE(close && title);
    EXPECT_EQ(title->get_text(), "Search");
    EXPECT_EQ(close->get_tooltip_text(), "Close search");
    gtk_test::clickCentre(GTK_WIDGET(close->gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return closes == 1; }, 3000));
}

// Keyboard moves bring the selected row to a tenth of the list's height from its top.
TEST_F(PalettePointerUi, KeyboardMovesScrollTheSelectionToATenthFromTheTop) {
    std::vector<PaletteEntry> entries;
    for (int i = 0; i < 30; ++i) {
        PaletteEntry entry;
        entry.id = "r" + std::to_string(i);
        entry.title = "Row " + std::to_string(i);
        entry.group = "Commands";
        entries.push_back(std::move(entry));
    }
    controller.setEntries(std::move(entries));
    gtk_test::pointerTo(GTK_WIDGET(scaffold->field().gobj()), 4, 4);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return scaffold->list().get_row_at_index(29) != nullptr; }, 2000));
    for (int i = 0; i < 14; ++i) {
        gtk_test::keyChord({GDK_KEY_Down});
    }
    ASSERT_EQ(controller.selectedIndex(), 14U);
    auto adjustment = scaffold->scroller().get_vadjustment();
    Gtk::ListBoxRow* row = scaffold->list().get_row_at_index(14);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            const double want = row->get_allocation().get_y() - 0.1 * adjustment->get_page_size();
            return std::abs(adjustment->get_value() - want) < 1.5;
        },
        2000))
        << "value " << adjustment->get_value() << " row at " << row->get_allocation().get_y();
}

}  // namespace
}  // namespace kestrova::search
