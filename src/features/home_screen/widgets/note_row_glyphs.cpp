/*
 * Draws the small icons, the progress ring, the done check and the attachment badge of a note row
 * as Cairo paths. Most painters open a Grid, which maps a 24-unit square onto the asked place and
 * size, build a path in those units and hand it to stroke, which also uses the path up. The Grid
 * undoes its transform when it leaves scope, so the painting has to be finished before then.
 * paintProgressRing and paintDoneCheck work in the caller's own units instead.
 */
#include "features/home_screen/widgets/note_row_glyphs.h"

#include <algorithm>
#include <cmath>

#include "design/color.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::home {

namespace {

namespace cairo = design::cairo;
using design::Argb;
using design::withOpacity;

// Draws in a 24-unit grid scaled to the square at (x, y), on a path of its own: a current point
// the caller left (after a line of text) would otherwise join the glyph's first arc with a line.
struct Grid {
    // The path is not part of what save and restore keep, so it is cleared on its own. Translating
    // before scaling keeps x and y in the caller's units. Line widths scale too: 1.8 in a square
    // of 15 comes out at 1.8 * 15 / 24 = 1.125.
    Grid(const Cairo::RefPtr<Cairo::Context>& c, double x, double y, double size) : cr(c) {
        cr->begin_new_path();
        cr->save();
        cr->translate(x, y);
        cr->scale(size / 24, size / 24);
    }
    // Also puts back the colour and line settings changed since the constructor. Copying is
    // deleted because a second restore would have no matching save.
    ~Grid() { cr->restore(); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    const Cairo::RefPtr<Cairo::Context>& cr;
};

// The width counts in the units in force: grid units under a Grid, the caller's units without one.
void stroke(const Cairo::RefPtr<Cairo::Context>& cr, Argb color, double width = 1.8) {
    cairo::setColor(cr, color);
    cr->set_line_width(width);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
}

// Leaves the current point at the line's end, so a caller can go on with line_to, as the clock's
// hands do.
void line(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1, double y1) {
    cr->move_to(x0, y0);
    cr->line_to(x1, y1);
}

}  // namespace

void paintNoteIcon(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                   int tier, Argb color) {
    const Grid g(cr, x, y, size);
    cairo::roundedRect(cr, 4.5, 3.0, 15, 18, 2.2);
    cairo::setColor(cr, withOpacity(color, 0.07));
    cr->fill_preserve();
    stroke(cr, color, 1.5);
    // Line lengths as shares of 9 units, one row for each tier. Tier 2 gives lines of 9 and 6.3 at
    // heights 8 and 11.8; the last line of a tier is the short one.
    static constexpr double kLines[3][3] = {{0.7, 0, 0}, {1.0, 0.7, 0}, {1.0, 1.0, 0.55}};
    const int t = std::clamp(tier, 1, 3);
    for (int i = 0; i < t; ++i) {
        line(cr, 7.5, 8 + 3.8 * i, 7.5 + 9 * kLines[t - 1][i], 8 + 3.8 * i);
    }
    stroke(cr, color, 1.5);
}

void paintThoughtGlyph(const Cairo::RefPtr<Cairo::Context>& cr, notes::ThoughtGlyph glyph, double x,
                       double y, double size, Argb color) {
    using notes::ThoughtGlyph;
    // Handed on before the Grid below is opened: paintNoteIcon opens its own, and two with the
    // same place and size would shift and scale twice.
    if (glyph == ThoughtGlyph::descriptionOutlined) {
        paintNoteIcon(cr, x, y, size, 1, color);
        return;
    }
    const Grid g(cr, x, y, size);
    switch (glyph) {
        case ThoughtGlyph::schedule:
            cr->arc(12, 12, 8.5, 0, 2 * M_PI);
            line(cr, 12, 7, 12, 12);
            cr->line_to(15.5, 14);
            break;
        case ThoughtGlyph::layersOutlined:
            cr->move_to(12, 4);
            cr->line_to(20.5, 9);
            cr->line_to(12, 14);
            cr->line_to(3.5, 9);
            cr->close_path();
            cr->move_to(3.5, 13.5);
            cr->line_to(12, 18.5);
            cr->line_to(20.5, 13.5);
            break;
        case ThoughtGlyph::linkOutlined:
            // Already inside the grid, so place 0, 0 and size 24 make the inner Grid change
            // nothing. It strokes for itself, hence the return past the shared stroke.
            paintRowGlyph(cr, RowGlyph::openLink, 0, 0, 24, color);
            return;
        case ThoughtGlyph::notificationsNone:
            cr->move_to(6, 17);
            cr->line_to(6, 11);
            // The arc starts at (6, 11), where the left side ended, and goes over the top to (18,
            // 11), so the sides and the dome form one outline.
            cr->arc(12, 11, 6, M_PI, 2 * M_PI);
            cr->line_to(18, 17);
            cr->close_path();
            line(cr, 10.5, 20, 13.5, 20);
            break;
        case ThoughtGlyph::micNoneRounded:
            cairo::roundedRect(cr, 9, 3.5, 6, 11, 3);
            cr->begin_new_sub_path();  // the cradle is apart from the capsule
            cr->arc(12, 11.5, 6, 0, M_PI);
            line(cr, 12, 17.5, 12, 20.5);
            break;
        case ThoughtGlyph::imageOutlined:
            cairo::roundedRect(cr, 4, 5, 16, 14, 2);
            cr->move_to(6, 17);
            cr->line_to(10.5, 12);
            cr->line_to(13.5, 15);
            cr->line_to(15.5, 13);
            cr->line_to(18, 17);
            break;
        case ThoughtGlyph::insertDriveFileOutlined:
            cr->move_to(6, 3.5);
            cr->line_to(14, 3.5);
            cr->line_to(18.5, 8);
            cr->line_to(18.5, 20.5);
            cr->line_to(6, 20.5);
            cr->close_path();
            break;
        case ThoughtGlyph::descriptionOutlined:
            break;
    }
    stroke(cr, color);
}

void paintProgressRing(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                       double progress, Argb color) {
    if (progress >= 1) {
        paintRowGlyph(cr, RowGlyph::check, x, y, size, color);
        return;
    }
    const double r = size / 2 - 1;
    const double cx = x + size / 2;
    const double cy = y + size / 2;
    // No Grid clears the path here, and a point left by earlier text would be joined to the
    // circle.
    cr->begin_new_path();
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    stroke(cr, withOpacity(color, 0.22), 2.0);
    const double sweep = std::clamp(progress, 0.0, 1.0) * 2 * M_PI;
    // The arc starts at the top; progress 0.25 sweeps a quarter turn to three o'clock. Zero leaves
    // just the faint circle.
    if (sweep > 0) {
        cr->arc(cx, cy, r, -M_PI / 2, -M_PI / 2 + sweep);
        stroke(cr, color, 2.0);
    }
}

void paintPillIcon(const Cairo::RefPtr<Cairo::Context>& cr, PillIcon icon, double x, double y,
                   double size, Argb color) {
    const Grid g(cr, x, y, size);
    switch (icon) {
        case PillIcon::completed:
            cr->arc(12, 12, 9, 0, 2 * M_PI);
            cr->move_to(8, 12.5);
            cr->line_to(11, 15.5);
            cr->line_to(16.5, 9);
            stroke(cr, color, 2.2);
            return;
        case PillIcon::due:
            line(cr, 6, 21, 6, 4);
            cr->line_to(18, 4);
            cr->line_to(15, 8.5);
            cr->line_to(18, 13);
            cr->line_to(6, 13);
            stroke(cr, color, 2.2);
            return;
        case PillIcon::play:
            cr->move_to(8, 5);
            cr->line_to(19, 12);
            cr->line_to(8, 19);
            cr->close_path();
            cairo::setColor(cr, color);
            cr->fill();
            return;
        case PillIcon::stop:
            cairo::roundedRect(cr, 6, 6, 12, 12, 2);
            cairo::setColor(cr, color);
            cr->fill();
            return;
    }
}

// Expects an empty path, as it opens no Grid and its first arc would join a point left behind.
// From back to front it lays the ring, the disc, the accent's tint and the check, and each uses up
// its path before the next.
void paintDoneCheck(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                    double check, double ring, double fill, Argb accent, Argb base) {
    const double cx = x + size / 2;
    const double cy = y + size / 2;
    const double r = size / 2;
    if (ring > 0 && ring < 1) {
        // The ring widens from r to 1.75 r as it fades from 0.45 to nothing. For size 30 and ring
        // 0.5 the radius is 15 + 5.625 = 20.625 at opacity 0.225.
        cr->arc(cx, cy, r + 0.75 * r * ring, 0, 2 * M_PI);
        stroke(cr, withOpacity(accent, (1 - ring) * 0.45), 1.5);
    }
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cairo::setColor(cr, base);
    cr->fill();
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cairo::setColor(cr, withOpacity(accent, fill * 0.2));
    cr->fill();
    if (check <= 0) {
        return;
    }
    const double s = size;
    const auto lerp = [](double a, double b, double f) { return a + (b - a) * f; };
    // The first third of check draws the short stroke, the rest the long one. At 0.165 the short
    // stroke is half drawn and ends at (0.365, 0.595) of the size; at 0.665 the long one is half
    // drawn and ends at (0.58, 0.515).
    const double f1 = std::min(1.0, check / 0.33);
    cr->move_to(x + 0.29 * s, y + 0.52 * s);
    cr->line_to(x + lerp(0.29, 0.44, f1) * s, y + lerp(0.52, 0.67, f1) * s);
    if (check > 0.33) {
        const double f2 = std::min(1.0, (check - 0.33) / 0.67);
        cr->line_to(x + lerp(0.44, 0.72, f2) * s, y + lerp(0.67, 0.36, f2) * s);
    }
    stroke(cr, accent, 2.4);
}

void paintRowGlyph(const Cairo::RefPtr<Cairo::Context>& cr, RowGlyph glyph, double x, double y,
                   double size, Argb color) {
    const Grid g(cr, x, y, size);
    switch (glyph) {
        case RowGlyph::openLink:  // a box with an arrow leaving it
            cr->move_to(11, 5);
            cr->line_to(5, 5);
            cr->line_to(5, 19);
            cr->line_to(19, 19);
            cr->line_to(19, 13);
            line(cr, 12, 12, 19.5, 4.5);
            line(cr, 14, 4.5, 19.5, 4.5);
            cr->line_to(19.5, 10);
            break;
        case RowGlyph::pin:
            cr->move_to(9, 4);
            cr->line_to(15, 4);
            cr->line_to(14, 10);
            cr->line_to(17, 14);
            cr->line_to(7, 14);
            cr->line_to(10, 10);
            cr->close_path();
            cairo::setColor(cr, color);
            // Fills the pin's body but keeps its path, so the stroke after the switch draws the
            // outline and the needle together.
            cr->fill_preserve();
            line(cr, 12, 14, 12, 20.5);
            break;
        case RowGlyph::openBeside:
            cairo::roundedRect(cr, 3.5, 5, 17, 14, 2);
            line(cr, 12, 5, 12, 19);
            break;
        case RowGlyph::process:  // an arrow that turns down and to the right
            cr->move_to(6, 4);
            cr->line_to(6, 12);
            cr->curve_to(6, 14.5, 7.5, 16, 10, 16);
            cr->line_to(19, 16);
            line(cr, 15, 12, 19, 16);
            cr->line_to(15, 20);
            break;
        case RowGlyph::archive:
            cairo::roundedRect(cr, 3.5, 4.5, 17, 4.5, 1);
            cr->move_to(5, 9);
            cr->line_to(5, 19.5);
            cr->line_to(19, 19.5);
            cr->line_to(19, 9);
            line(cr, 10, 13, 14, 13);
            break;
        case RowGlyph::check:
            cr->move_to(5, 12.5);
            cr->line_to(10, 17.5);
            cr->line_to(19.5, 7);
            break;
    }
    stroke(cr, color, 2.0);
}

void paintAttachmentBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                          Argb iconColor, Argb surface, Argb card) {
    constexpr double kSize = 11;
    const double r = kSize / 2;
    const double cx = x + r;
    const double cy = y + r;
    // A soft shadow one pixel down, drawn as widening faint rings.
    for (int i = 3; i >= 1; --i) {
        cr->arc(cx, cy + 1, r + i * 0.8, 0, 2 * M_PI);
        cairo::setColor(cr, withOpacity(0xFF000000, 0.08 / 3));
        cr->fill();
    }
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cairo::setColor(cr, design::alphaBlend(withOpacity(surface, 0.92), card));
    cr->fill_preserve();
    cairo::setColor(cr, withOpacity(iconColor, 0.22));
    cr->set_line_width(0.9);
    cr->stroke();
    // A paper clip of 7 px: two nested rounded loops.
    const Grid g(cr, cx - 3.5, cy - 3.5, 7);
    cr->move_to(15.5, 7);
    cr->line_to(15.5, 16);
    cr->arc(12, 16, 3.5, 0, M_PI);
    cr->line_to(8.5, 6);
    cr->arc_negative(11, 6, 2.5, M_PI, 0);
    cr->line_to(13.5, 15);
    // The clip's grid is scaled by 7 / 24, so 2.6 comes out about 0.76 pixels wide.
    stroke(cr, withOpacity(iconColor, 0.92), 2.6);
}

}  // namespace kestrova::home
