/*
 * Draws the small constellation icon, wraps it in a widget, and paints one frame of the page
 * growing out of it. `StarMapIcon` paints in a fixed colour, in the theme's primary colour when
 * none is set, or in the text colour around it once `followTextColour` was called. From then on,
 * state and style changes go through `takeTextColour` to `setColour`, which asks for a redraw only
 * if the colour differs.
 */
#include "features/constellation_graph/widgets/star_map_icon.h"

#include <cmath>

#include "design/widgets/cairo_effects.h"

namespace kestrova::constellation {

namespace dc = design::cairo;

namespace {

// Places and sizes are in a square of 32 units, which `paintStarMapIcon` scales to the size asked
// for.
struct IconStar {
    double x, y;
    bool sparkle;
    double size;  // dot radius or sparkle arm
    double halo;
};

constexpr IconStar kStars[] = {{4, 20, false, 1.7, 3.0},
                               {11, 8, false, 1.7, 3.0},
                               {19, 17, true, 3.4, 4.4},
                               {28, 5, true, 2.6, 3.0},
                               {25, 27, false, 1.7, 3.0}};
// Pairs of indices into `kStars`, so reordering the stars there means renumbering these.
constexpr int kLinks[][2] = {{0, 1}, {1, 2}, {2, 3}, {2, 4}};

}  // namespace

void paintStarMapIcon(const Cairo::RefPtr<Cairo::Context>& cr, double size, design::Argb colour) {
    cr->save();
    cr->scale(size / 32, size / 32);
    cr->set_line_width(1.2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    dc::setColor(cr, design::withOpacity(colour, 0.6));
    // The links are gathered in one path and stroked once, so the translucent lines don't darken
    // where three of them meet at star 2.
    for (const auto& l : kLinks) {
        cr->move_to(kStars[l[0]].x, kStars[l[0]].y);
        cr->line_to(kStars[l[1]].x, kStars[l[1]].y);
    }
    cr->stroke();
    for (const auto& s : kStars) {
        dc::setColor(cr, design::withOpacity(colour, 0.12));
        cr->arc(s.x, s.y, s.halo, 0, 2 * M_PI);
        cr->fill();
        dc::setColor(cr, colour);
        if (s.sparkle) {
            const double a = s.size;
            // Quadratic arcs through control points expressed as cubic ones.
            auto quad = [&](double cx, double cy, double ex, double ey) {
                double x0 = 0;
                double y0 = 0;
                // Each arc starts where the last one ended, so a `move_to` must come before the
                // first.
                cr->get_current_point(x0, y0);
                cr->curve_to(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0),
                             ex + 2.0 / 3 * (cx - ex), ey + 2.0 / 3 * (cy - ey), ex, ey);
            };
            // Runs from the top point clockwise and back to it. The control points lie 0.5 from
            // the centre on both axes, which pulls the sides in to a narrow waist.
            cr->move_to(s.x, s.y - a);
            quad(s.x + 0.5, s.y - 0.5, s.x + a, s.y);
            quad(s.x + 0.5, s.y + 0.5, s.x, s.y + a);
            quad(s.x - 0.5, s.y + 0.5, s.x - a, s.y);
            quad(s.x - 0.5, s.y - 0.5, s.x, s.y - a);
            cr->close_path();
            cr->fill();
        } else {
            cr->arc(s.x, s.y, s.size, 0, 2 * M_PI);
            cr->fill();
        }
    }
    // Two faint specks apart from the linked stars, placed in the same 32 units.
    dc::setColor(cr, design::withOpacity(colour, 0.5));
    cr->arc(4, 5, 0.7, 0, 2 * M_PI);
    cr->fill();
    cr->arc(14, 28, 0.8, 0, 2 * M_PI);
    cr->fill();
    cr->restore();
}

StarMapIcon::StarMapIcon(double size, std::optional<design::Argb> colour)
    : size_(size), colour_(colour) {
    set_name("StarMapIcon");
}

// On an icon that follows the text colour, a colour set here lasts only until the next state or
// style change.
void StarMapIcon::setColour(std::optional<design::Argb> colour) {
    if (colour != colour_) {
        colour_ = colour;
        queue_draw();
    }
}

void StarMapIcon::followTextColour() {
    // The handler is connected on the first call only, so calling again doesn't stack up handlers.
    if (!followsText_) {
        // A hovered or pressed button may tint its content.
        signal_state_flags_changed().connect([this](Gtk::StateFlags) { takeTextColour(); });
    }
    // Must be set before the call below, which returns at once without it.
    followsText_ = true;
    takeTextColour();
}

void StarMapIcon::takeTextColour() {
    if (!followsText_) {
        return;
    }
    const Gdk::RGBA c = get_style_context()->get_color(get_state_flags());
    // Turns a channel from 0..1 into 0..255, with 0.5 becoming 128; the four are then packed as
    // alpha, red, green, blue from the top byte down.
    auto channel = [](double v) { return static_cast<design::Argb>(std::lround(v * 255)) & 0xFF; };
    setColour((channel(c.get_alpha()) << 24) | (channel(c.get_red()) << 16) |
              (channel(c.get_green()) << 8) | channel(c.get_blue()));
}

void StarMapIcon::on_style_updated() {
    design::DrawnView::on_style_updated();
    // Runs on icons that don't follow the text too; the check in `takeTextColour` leaves their
    // colour alone.
    takeTextColour();
}

bool StarMapIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Centred in whatever room a button or row gives it.
    cr->translate(std::floor((get_allocated_width() - size_) / 2),
                  std::floor((get_allocated_height() - size_) / 2));
    paintStarMapIcon(cr, size_, colour_.value_or(theme().scheme.primary));
    return true;
}

void StarMapIcon::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Rounded up, so a fractional size isn't cut off at the edge.
    minimum = natural = static_cast<int>(std::ceil(size_));
}

void StarMapIcon::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(size_));
}

void paintExpandFrame(const Cairo::RefPtr<Cairo::Context>& cr,
                      const Cairo::RefPtr<Cairo::Surface>& page, Size full, Rect origin, double t) {
    const ExpandFrame f = expandFrameAt(origin, full, t);
    // The anchor runs from -1 to 1 across the page: -1 is the left edge, 0 the middle, 1 the right
    // edge.
    const double ax = (f.anchor.x + 1) / 2 * full.width;
    const double ay = (f.anchor.y + 1) / 2 * full.height;
    cr->save();
    // Moving to the anchor, scaling and moving back leaves the anchor in place while the page
    // grows around it.
    cr->translate(ax, ay);
    cr->scale(f.scale, f.scale);
    cr->translate(-ax, -ay);
    // The clip is set after the scaling, so the window is read in the page's own coordinates and
    // scales with it.
    dc::roundedRect(cr, f.window.left, f.window.top, f.window.width(), f.window.height(), f.radius);
    cr->clip();
    cr->set_source(page, 0, 0);
    cr->paint_with_alpha(f.opacity);
    cr->restore();
}

}  // namespace kestrova::constellation
