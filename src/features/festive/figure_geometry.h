// Numbers of the festive figures that hosts and tests read without drawing: where a flying bat's
// wing tips are for a wing beat, and the bat's eye colour for a custom colour.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova::festive {

struct WingEdges {
    double tip = 0;       // the wing tips' height, in units of the box width
    double trailing = 0;  // the trailing edge's height
};
// `flap` 1 raises the tips to -0.34 (trailing edge -0.06); -1 lowers them to 0.1 (0.14).
constexpr WingEdges flyingBatWings(double flap) {
    return {-0.12 - 0.22 * flap, 0.04 - 0.1 * flap};
}

// Amber without a custom colour; else the custom colour a third of the way to white.
std::uint32_t batEyeColor(std::optional<std::uint32_t> customColor);

}  // namespace kestrova::festive
