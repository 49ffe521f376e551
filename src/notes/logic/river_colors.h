// The colour a folder is shown in, and the five fresh colours the new-folder dialog offers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "design/color.h"

namespace kestrova::home {

// The stored ARGB colour when there is one, else a pastel derived from the row id alone (the
// same on every call and every run).
design::Argb riverDisplayColor(std::int64_t riverId, std::optional<std::int64_t> colorValue);

// Five opaque colours with hues at least 36 degrees apart, saturation in [0.52, 0.80] and
// lightness in [0.58, 0.74], from a generator seeded with `seed`.
std::array<design::Argb, 5> randomFolderPalette(std::uint64_t seed);

// Relative luminance (sRGB) in 0..1: above 0.55 a mark on the colour is drawn dark.
double relativeLuminance(design::Argb color);

}  // namespace kestrova::home
