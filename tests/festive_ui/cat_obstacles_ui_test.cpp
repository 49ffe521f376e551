// The obstacle scan over real widgets: fields and buttons by kind and size, drawn views' rects,
// and what is insensitive, unmapped or excluded left out.
#include "features/festive/widgets/cat_obstacles.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include "support/gtk_pump.h"

namespace kestrova::festive {
namespace {

TEST(CatObstaclesUi, TheScanFindsFieldsButtonsAndDrawnRects) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Window window;
    window.set_default_size(1000, 700);
    Gtk::Fixed fixed;
    Gtk::Entry entry;
    entry.set_size_request(600, 40);
    fixed.put(entry, 10, 10);
    Gtk::Button small("Go");
    small.set_size_request(80, 36);
    fixed.put(small, 10, 80);
    Gtk::Button wide("Too wide");
    wide.set_size_request(300, 40);
    fixed.put(wide, 10, 130);
    Gtk::Button off("Off");
    off.set_size_request(80, 36);
    // It has the same 80 by 36 size as the "Go" button the scan must find, so only its
    // insensitivity can keep it out.
    off.set_sensitive(false);
    fixed.put(off, 200, 80);
    Gtk::Button hidden("Hidden");
    fixed.put(hidden, 300, 80);
    Gtk::DrawingArea drawn;
    drawn.set_size_request(400, 200);
    fixed.put(drawn, 10, 300);
    // The callback gives rects in the drawing area's own coordinates and the scan shifts them by
    // the area's place in the window: 20, 10 inside an area put at 10, 300 is found at 30, 310.
    publishClickableRects(drawn, [] {
        return std::vector<CatObstacle>{{20, 10, 100, 30, CatControl::button},
                                        {0, 60, 800, 56, CatControl::button}};  // a wide row
    });
    Gtk::Button excluded("Mine");
    excluded.set_size_request(50, 30);
    fixed.put(excluded, 600, 300);
    window.add(fixed);
    window.show_all();
    // This has to follow show_all(), which would show the button again.
    hidden.hide();
    // Widgets get their allocations only once the main loop has run a layout, so the scan waits
    // until the small button has its requested width of 80.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return small.get_allocated_width() == 80; }, 3000));

    const auto found = scanCatObstacles(window, {&excluded});
    const auto has = [&](double x, double y, double w, double h, CatControl kind) {
        return std::any_of(found.begin(), found.end(), [&](const CatObstacle& o) {
            return o.x == x && o.y == y && o.w == w && o.h == h && o.kind == kind;
        });
    };
    EXPECT_TRUE(has(10, 10, 600, 40, CatControl::field));
    EXPECT_TRUE(has(10, 80, 80, 36, CatControl::button));
    EXPECT_TRUE(has(30, 310, 100, 30, CatControl::button));
    EXPECT_FALSE(has(10, 130, 300, 40, CatControl::button));  // wider than a button may be
    EXPECT_FALSE(has(10, 360, 800, 56, CatControl::button));
    // The three are the entry, the small button and the narrow drawn rect. The exact count also
    // catches a stray result at a position no check above asks about.
    EXPECT_EQ(found.size(), 3U) << "insensitive, hidden and excluded widgets never count";
    // For a field the height decides here: 200 passes even at 1600 wide, while 201 fails at only
    // 100 wide.
    EXPECT_TRUE(catObstacleFits(CatControl::field, 1600, 200));
    EXPECT_FALSE(catObstacleFits(CatControl::field, 100, 201));
    EXPECT_TRUE(catObstacleFits(CatControl::button, 220, 96));
}

}  // namespace
}  // namespace kestrova::festive
