/*
 * Computes the card's rectangle, takes its colours from the theme and paints it beneath the child.
 * The card from editorBodyCardFor is a snapshot that setCard stores and paintUnderChild reads,
 * with the rectangle worked out afresh from the size at each paint. After a theme change a new
 * card has to be built and set.
 */
#include "features/thought_editor/view/ui/editor_body_surface.h"

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::thought_editor::view {
namespace {

constexpr double kCardMaxWidth = 980;
constexpr double kCardRadius = 12;
// Room around the card for its outline (and shadows) to show on a narrow page.
constexpr double kCardSide = 8;
constexpr double kCardTop = 4;
constexpr double kCardBottom = 10;
// The parchment card colour, whose cards cast soft shadows.
constexpr design::Argb kShadowedCardColour = 0xFFFBF1DE;

}  // namespace

EditorCardRect editorCardRect(double width, double height) {
    // Width 1200 gives w 980 and x 110; width 600 gives 584 and 8; below 16, w stays 0.
    const double w = std::max(0.0, std::min(kCardMaxWidth, width - 2 * kCardSide));
    return {std::floor((width - w) / 2), kCardTop, w,
            std::max(0.0, height - kCardTop - kCardBottom)};
}

EditorBodyCard editorBodyCardFor(design::Argb surface) {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    return {surface, design::withOpacity(theme.scheme.outlineVariant, 0.5),
            theme.card.color == kShadowedCardColour};
}

void EditorBodySurface::setCard(std::optional<EditorBodyCard> card) {
    // An equal card, or none twice, queues no redraw.
    if (card == card_) {
        return;
    }
    card_ = card;
    queue_draw();
}

void EditorBodySurface::paintUnderChild(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                        double height) {
    if (!card_) {
        return;
    }
    const EditorCardRect r = editorCardRect(width, height);
    // Both sides must exceed 24 to fit two corner radii, so the surface must be taller than 38.
    if (r.w <= 2 * kCardRadius || r.h <= 2 * kCardRadius) {
        return;
    }
    namespace dc = design::cairo;
    if (card_->shadows) {
        dc::boxShadow(cr, r.x, r.y, r.w, r.h, kCardRadius, design::withOpacity(0xFF7A5B34, 0.16), 0,
                      10, 24, 1);
        dc::boxShadow(cr, r.x, r.y, r.w, r.h, kCardRadius, design::withOpacity(0xFFFFFFFF, 0.32), 0,
                      1, 1, 0);
    }
    // The half-pixel inset keeps the 1-wide outline inside the rectangle.
    dc::roundedRect(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1, kCardRadius);
    dc::setColor(cr, card_->fill);
    // Keeps the path for the stroke below.
    cr->fill_preserve();
    cr->set_line_width(1);
    dc::setColor(cr, card_->border);
    cr->stroke();
}

}  // namespace kestrova::thought_editor::view
