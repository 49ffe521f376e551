// A frame of the note list that redraws a strip (a saved row's patch, a hover) paints there what
// a frame of the whole list paints: the rows it leaves out are only those outside the strip.
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "home_ui_support.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;

class NoteListStripPaintUi : public HomeUiTest {
  protected:
    NoteListStripPaintUi() : HomeUiTest(false) {}
};

TEST_F(NoteListStripPaintUi, AStripPaintsWhatTheWholeListPaintsThere) {
    // The fixture's notes in nested folders: section headers, folder rows, notes with one and
    // two lines, tasks.
    HomeRig rig(freshFile("list-strip-paint"), 1200, 800, true);
    Gtk::DrawingArea& canvas = rig.screen().list().canvas();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto data = rig.screen().list().data();
            return data != nullptr && data->model.entries.size() > 12;
        },
        10000));
    gtk_test::pump(600);  // the rows' entry animations, if any, run out
    const int width = canvas.get_allocated_width();
    const int height = canvas.get_allocated_height();
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 300);

    // The list drawn with `clip` (none: whole) into a surface of its size.
    const auto paint = [&](const Gdk::Rectangle* clip) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        auto cr = Cairo::Context::create(surface);
        if (clip != nullptr) {
            cr->rectangle(clip->get_x(), clip->get_y(), clip->get_width(), clip->get_height());
            cr->clip();
        }
        gtk_widget_draw(GTK_WIDGET(canvas.gobj()), cr->cobj());
        surface->flush();
        return surface;
    };
    const auto whole = paint(nullptr);
    // The largest difference of one channel between `a` and `b` inside `r`. Cairo composites a
    // clipped glyph run through another path, which may round an edge pixel by one or two.
    const auto largestDifference = [&](const Cairo::RefPtr<Cairo::ImageSurface>& a,
                                       const Cairo::RefPtr<Cairo::ImageSurface>& b,
                                       const Gdk::Rectangle& r) {
        int largest = 0;
        for (int y = r.get_y(); y < r.get_y() + r.get_height(); ++y) {
            const unsigned char* ra = a->get_data() + y * a->get_stride() + r.get_x() * 4;
            const unsigned char* rb = b->get_data() + y * b->get_stride() + r.get_x() * 4;
            for (int i = 0; i < r.get_width() * 4; ++i) {
                largest = std::max(largest, std::abs(int{ra[i]} - int{rb[i]}));
            }
        }
        return largest;
    };
    {
        auto blank = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        ASSERT_GT(largestDifference(whole, blank, Gdk::Rectangle(0, 0, width, height)), 64)
            << "the list painted nothing";
    }
    // Strips of one pixel row, of less than a row and of several rows, stepped so that their
    // edges fall on every part of the rows (their tops, their texts, their last pixel rows), and
    // one narrower than the list.
    for (const int stripHeight : {1, 23, 61}) {
        for (int top = 0; top + stripHeight <= height; top += 17) {
            const Gdk::Rectangle strip(0, top, width, stripHeight);
            EXPECT_LE(largestDifference(paint(&strip), whole, strip), 2)
                << "strip " << top << "+" << stripHeight;
        }
    }
    const Gdk::Rectangle narrow(width / 3, height / 2, width / 3, 40);
    EXPECT_LE(largestDifference(paint(&narrow), whole, narrow), 2);
}

}  // namespace
}  // namespace kestrova::home
