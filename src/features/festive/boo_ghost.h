// The boo ghost: typing "boo" in the editor during Halloween lets a tiny ghost rise from the
// caret (the editor decides when). Without drawing: where the ghost is during its 1.5 s.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::festive {

inline constexpr std::int64_t kBooGhostMs = 1500;
inline constexpr double kBooGhostWidth = 16;
inline constexpr double kBooGhostHeight = 18;

struct BooGhostFrame {
    double x = 0, y = 0;  // the ghost's top left
    double opacity = 0;
};
// At progress `t` (0..1) of a ghost rising from (atX, atY).
BooGhostFrame booGhostFrame(double t, double atX, double atY);

}  // namespace kestrova::festive
