// The controls the cat keeps clear of: a scan of the window's widget tree (entries, text and
// source views are fields; buttons of every kind and widgets with a pointing-hand cursor are
// buttons; insensitive or unmapped widgets are skipped with what they hold), plus the clickable
// rects that drawn views (calendar grids, chart bars, note rows) publish for it. Buttons count up
// to 220 × 96, fields at any width up to 200 high.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace kestrova::festive {

enum class CatControl { button, field };

struct CatObstacle {
    double x = 0, y = 0, w = 0, h = 0;  // in the toplevel window's coordinates
    CatControl kind = CatControl::button;
    bool contains(double px, double py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

bool catObstacleFits(CatControl kind, double w, double h);

// The obstacles under `root`'s toplevel; `exclude` (the companions' own layers) and what they
// hold are left out.
std::vector<CatObstacle> scanCatObstacles(Gtk::Widget& root,
                                          const std::vector<const Gtk::Widget*>& exclude = {});

// A drawn view's clickable areas, in its own coordinates, read when a scan runs. The entry
// leaves by itself when the view is destroyed.
using ClickableRects = std::function<std::vector<CatObstacle>()>;
void publishClickableRects(Gtk::Widget& view, ClickableRects rects);

}  // namespace kestrova::festive
