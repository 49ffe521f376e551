// Arithmetic of the round, labelled action buttons of the note menus: the ring's timing curves,
// the button colours and the wrapping grid's columns and tile width.
#pragma once

#include <optional>

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design {

namespace ContextualRing {
inline constexpr double kDurationMs = 500;
double settle(double x);
double pulse(double x);
double glow(double x);
double flash(double x);
double halo(double x);
double bump(double x);
}  // namespace ContextualRing

struct ContextualButtonColors {
    Argb accent;  // effective accent A
    Argb label;
    Argb glyph;
    Argb fill;
    Argb selectedFill;
    Argb splash, highlight;
    Argb track;
};
ContextualButtonColors contextualButtonColors(const ColorScheme& scheme, Argb accent, bool enabled,
                                              bool selected, std::optional<Argb> fillColor);

struct ContextualGridLayout {
    int columns;
    double tileWidth;
};
struct ContextualGridSpec {
    int maxColumns = 4;
    double minTileWidth = 72, maxTileWidth = 92;
    double spacing = 14, runSpacing = 16;
};
// `width` is what remains inside the grid's padding.
ContextualGridLayout contextualGridLayout(double width, const ContextualGridSpec& spec = {});

// Width of a button with no grid around it.
inline constexpr double kContextualButtonDefaultWidth = 80;

}  // namespace kestrova::design
