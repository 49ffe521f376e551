// A tooltip belongs to what is under the pointer: when the overlay that owned it closes while it
// shows (a sheet's scrim), it goes with it. Real pointer moves through XTEST in a real window.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>

#include "features/search/sheets/widgets/palette_host.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

// The tooltip window GTK shows, when one is on screen.
bool tooltipShown() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        GtkWidget* w = GTK_WIDGET(window->gobj());
        if (window->get_visible() && window->get_mapped() &&
            g_strcmp0(gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(w)), "tooltip") == 0) {
            return true;
        }
    }
    return false;
}

TEST(OverlayTooltipTest, ASheetsScrimTooltipGoesWhenTheSheetCloses) {
    if (!design::gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "the display has no XTEST";
    }
    Gtk::Label content("The notes");
    Gtk::Window window;
    window.set_default_size(700, 500);
    window.move(0, 0);
    search::PaletteHost host(content);
    window.add(host);
    window.show_all();
    window.present();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return window.property_is_active().get_value(); }, 5000));
    ASSERT_TRUE(host.showSheet(
        [](bool) {
            auto sheet = std::make_unique<Gtk::Label>("A sheet");
            sheet->set_size_request(300, 80);
            return sheet;
        },
        false, {}));
    gtk_test::pump(100);
    // The scrim, away from the sheet at the top.
    Gtk::Widget* scrim = nullptr;
    for (Gtk::Widget* child : host.get_children()) {
        if (child->get_tooltip_text() == "Dismiss") {
            scrim = child;
        }
    }
    ASSERT_NE(scrim, nullptr);
    gtk_test::pointerTo(GTK_WIDGET(scrim->gobj()), 60, 440);
    gtk_test::pointerTo(GTK_WIDGET(scrim->gobj()), 64, 444);
    ASSERT_TRUE(gtk_test::pumpUntil(tooltipShown, 5000)) << "the scrim's tooltip never showed";

    host.closeSheet();
    EXPECT_TRUE(gtk_test::pumpUntil([] { return !tooltipShown(); }, 3000))
        << "the closed scrim's tooltip stayed";
    EXPECT_FALSE(host.sheetOpen());
    window.remove();
}

}  // namespace
}  // namespace kestrova::app
