// The effects drawn with a note row while it moves: what a sideways swipe reveals and the hint
// that a held row is about to be picked up.
#include "features/home_screen/widgets/note_row_effects.h"

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/logic/row_swipe.h"
#include "features/home_screen/widgets/note_row_glyphs.h"

namespace kestrova::home {

namespace cairo = design::cairo;
using design::Argb;
using design::withOpacity;

// The held share drives two rates: the wash, disc and outline follow the cubic ease-out e, while
// the track fills in step with the clamped value. Halfway, at 0.5, e is already 1 - 0.5^3 = 0.875.
// An empty box draws nothing.
void paintGrabHoldHint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                       double h, Argb color, double value) {
    if (w <= 0 || h <= 0) {
        return;
    }
    const double a = std::clamp(value, 0.0, 1.0);
    const double e = 1 - std::pow(1 - a, 3);
    cr->save();
    cairo::roundedRect(cr, x, y, w, h, 8);
    cr->clip();
    cairo::setColor(cr, withOpacity(color, 0.04 + 0.04 * e));
    cr->paint();
    // The radius grows from a tenth of the box's diagonal to 0.64 of it; past half the diagonal
    // the disc covers the corners, and the clip trims it to the rounded box.
    cr->arc(x + w / 2, y + h / 2, std::hypot(w, h) * (0.1 + 0.54 * e), 0, 2 * M_PI);
    cairo::setColor(cr, withOpacity(color, std::clamp(0.13 - 0.08 * e, 0.04, 0.13)));
    cr->fill();
    const double track = std::max(0.0, w - 20);
    cairo::roundedRect(cr, x + 10, y + h - 4.5, track, 2.5, 1.25);
    cairo::setColor(cr, withOpacity(color, 0.14));
    cr->fill();
    // The track is inset 10 at each side, so a box 320 wide has 300 to fill and shows 150 at value
    // 0.5.
    if (track > 0 && a > 0) {
        cairo::roundedRect(cr, x + 10, y + h - 4.5, track * a, 2.5, 1.25);
        cairo::setColor(cr, withOpacity(color, 0.62));
        cr->fill();
    }
    cr->restore();
    cairo::roundedRect(cr, x + 1, y + 1, w - 2, h - 2, 8);
    cairo::setColor(cr, withOpacity(color, 0.16 + 0.2 * e));
    cr->set_line_width(1.4);
    cr->stroke();
}

// The sign of offset picks the panel: below zero the archive one, which returns early, else the
// process one. paintNoteRow calls this before it shifts the row, so the panel keeps the row's
// resting place.
void paintSwipeBackground(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                          const db::Thought& note, double x, double y, double w, double h,
                          double offset) {
    const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
    const Argb base = t.scheme.surfaceContainerHigh;
    cr->save();
    cairo::roundedRect(cr, x, y + 1, w, h - 2, 8);
    cr->clip();
    if (offset < 0) {
        cairo::setColor(cr, base);
        cr->paint();
        const Argb muted = t.scheme.onSurfaceVariantOrOnSurface();
        paintRowGlyph(cr, RowGlyph::archive, x + w - 40, y + h / 2 - 11, 22, muted);
        cr->restore();
        return;
    }
    // A divisor of at least 1 keeps a zero width from dividing by zero. A quarter of the width
    // gives progress 0.25 and eased 1 - 0.75^3, about 0.58, so the colours come up early.
    const double progress = std::clamp(offset / std::max(1.0, w), 0.0, 1.0);
    const double eased = 1 - std::pow(1 - progress, 3);
    const auto colors =
        processSwipeColors(note, rowLinkAddress(note).has_value(), t.semantic, t.scheme.primary);
    // The two ends: the trait colours laid over the base one after the other, in list order at
    // the left and in reverse order at the right, each weighing more further down the list.
    const auto blendAll = [&](bool reverse) {
        Argb out = base;
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const Argb c = colors[reverse ? colors.size() - 1 - i : i];
            // The first colour starts at 0.12 * 0.4 = 0.048; at full swipe the third weighs 0.32,
            // and from the fourth on the cap of 0.35 holds.
            const double weight =
                std::min(0.35, (0.12 + 0.1 * static_cast<double>(i)) * (0.4 + 0.6 * eased));
            out = design::alphaBlend(withOpacity(c, weight), out);
        }
        return out;
    };
    auto gradient = Cairo::LinearGradient::create(x, 0, x + w, 0);
    const Argb leftEnd = blendAll(false);
    const Argb rightEnd = blendAll(true);
    const auto stop = [&](double at, Argb c, double alpha) {
        gradient->add_color_stop_rgba(at, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                                      design::blueOf(c) / 255.0, alpha);
    };
    stop(0, leftEnd, 1);
    stop(1, rightEnd, 1);
    cr->set_source(gradient);
    cr->paint();
    // A band of the first colour sweeping across with the swipe.
    const double bandX = x + (w + 130) * eased - 130;
    // The band is 120 wide and its left edge runs from x - 130 to x + w, so at either end of the
    // ease it lies wholly outside the panel and the clip hides it.
    auto band = Cairo::LinearGradient::create(bandX, 0, bandX + 120, 0);
    // front() needs a non-empty list; a list of one colour lends it to the label as well.
    const Argb first = colors.front();
    const auto bandStop = [&](double at, double alpha) {
        band->add_color_stop_rgba(at, design::redOf(first) / 255.0, design::greenOf(first) / 255.0,
                                  design::blueOf(first) / 255.0, alpha);
    };
    bandStop(0, 0);
    bandStop(0.5, 0.08 + 0.2 * eased);
    bandStop(1, 0);
    cr->set_source(band);
    cr->rectangle(bandX, y, 120, h);
    cr->fill();
    paintRowGlyph(cr, RowGlyph::process, x + 14, y + h / 2 - 10, 20, first);
    const Argb second = colors.size() > 1 ? colors[1] : first;
    design::drawText(widget, cr, "Process", {13, 700}, withOpacity(second, 0.48 + 0.52 * eased),
                     x + 40, y + h / 2, design::TextAnchor::middleLeft);
    cr->restore();
}

}  // namespace kestrova::home
