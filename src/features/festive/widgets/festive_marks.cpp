/*
 * Places the festive figures and the badge in other views' drawings, taking colours from the theme
 * given with each call. The event mark and the cobwebs move the origin first, because the figures
 * draw from (0, 0). For cobwebs, cobwebPieces gives the pieces and cobwebPlacement where each one
 * stands at the current sweep; both are asked again on every paint, so nothing is kept between
 * frames.
 */
#include "features/festive/widgets/festive_marks.h"

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "features/festive/cobweb_pieces.h"
#include "features/festive/festive_state.h"
#include "features/festive/widgets/festive_figures.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;

constexpr design::Argb kCursedHue = 0xFF9B6CFF;
// Measuring and drawing share this spec, so the badge's width fits its text.
const design::TextSpec kBadgeText{10.5, 600};

}  // namespace

void paintFestiveEventMark(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view eventId,
                           double x, double y, double size, const design::AppThemeData& theme) {
    cr->save();
    cr->translate(x, y);
    if (eventId == kHalloween) {
        // Wings a little raised, as if caught mid-beat.
        paintFlyingBat(cr, size, size, 0.3, theme.isDark() ? 0xFFFF8A3D : 0xFF3A2A4A);
    } else {
        paintSparkle(cr, size, theme.scheme.primary);
    }
    cr->restore();
}

double cursedBadgeWidth(Gtk::Widget& widget) {
    // The 12 is 6 on either side of the text; paintCursedBadge starts the text at x + 6 to match.
    return design::measureText(widget, kCursedBadgeText, kBadgeText).width + 12;
}

double paintCursedBadge(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double x,
                        double midY, const design::AppThemeData& theme) {
    const double w = cursedBadgeWidth(widget);
    const double h = kCursedBadgeHeight;
    // Half a pixel in on each side keeps the 1 px outline within the badge: at x 10 and width 50
    // its line runs from 10.5 to 59.5 and covers 10 to 60.
    cairo::roundedRect(cr, x + 0.5, midY - h / 2 + 0.5, w - 1, h - 1, h / 2);
    cairo::setColor(cr, design::withOpacity(kCursedHue, 0.14));
    cr->fill_preserve();
    cairo::setColor(cr, design::withOpacity(kCursedHue, 0.40));
    cr->set_line_width(1);
    cr->stroke();
    design::drawText(widget, cr, kCursedBadgeText, kBadgeText,
                     theme.isDark() ? 0xFFC9B4FF : 0xFF6C3BD1, x + 6, midY,
                     design::TextAnchor::middleLeft);
    return w;
}

void paintFestiveCobwebs(const Cairo::RefPtr<Cairo::Context>& cr, int level, std::int64_t seed,
                         double scale, double x, double y, double width, double sweep,
                         const design::AppThemeData& theme) {
    if (level <= 0) {
        return;
    }
    const design::Argb color =
        design::withOpacity(theme.scheme.onSurfaceVariantOrOnSurface(), 0.42);
    const auto pieces = cobwebPieces(level, seed, scale);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CobwebPiece& p = pieces[i];
        const CobwebPlacement at = cobwebPlacement(p, i, width, sweep, scale);
        if (at.opacity <= 0) {
            continue;
        }
        cr->save();
        // Moving to the piece's centre, turning and moving back makes it rotate about its middle
        // rather than its top left.
        cr->translate(x + at.x + p.width / 2, y + at.y + p.height / 2);
        cr->rotate(at.angle);
        cr->translate(-p.width / 2, -p.height / 2);
        if (p.at == CobwebEdge::right) {
            // Mirroring comes after the rotation, so it flips the figure within its own box and
            // not the turn: at width 40, x 10 lands on 30.
            cr->translate(p.width, 0);  // hung from the right: mirrored
            cr->scale(-1, 1);
        }
        if (at.opacity < 1) {
            // A fading piece is drawn as a group and blended once, so overlapping strokes fade
            // together. At full opacity the extra surface is spared.
            cr->push_group();
        }
        switch (p.kind) {
            case CobwebKind::corner:
            case CobwebKind::torn:
                paintCobweb(cr, p.width,
                            {color, p.spider, p.spokes, p.rings, false, p.kind == CobwebKind::torn,
                             p.seed});
                break;
            case CobwebKind::fan:
                paintCobweb(cr, p.width,
                            {color, p.spider, p.spokes + 2, p.rings, true, false, p.seed});
                break;
            case CobwebKind::strand:
                paintSpiderStrand(cr, p.width, p.height, color);
                break;
            case CobwebKind::wisp:
                paintCobwebWisps(cr, p.width, p.height, color, p.seed);
                break;
        }
        if (at.opacity < 1) {
            // The group has to be popped before the restore below, since Cairo nests groups and
            // saved states.
            cr->pop_group_to_source();
            cr->paint_with_alpha(at.opacity);
        }
        cr->restore();
    }
}

}  // namespace kestrova::festive
