// The glass process button's picture at a point v (0..1) of its 3.6 s cycle: the breathing glow,
// the two stars that flare and fade at their own phases, and the sheen that crosses the tile in
// the first 42 % of the cycle. Pure numbers; the widget paints them.
#pragma once

namespace kestrova::home {

inline constexpr double kGlassCycleMs = 3600;
inline constexpr double kGlassRestingValue = 0.2;  // where reduced motion holds the picture

// 0 at the start of a cycle, 1 at its middle.
double glassBreath(double v);
// How far the glow reaches past the tile on every side: 2 px at rest, 4 px at the middle.
double glassGlowGrowth(double v);
// A star's strength: quick to rise before its peak phase, slow to fade after; 0.12 at rest.
double starIntensity(double v, double peakPhase);
// The sheen band's progress across the tile (0..1), or a negative value when it is not drawn.
double sheenProgress(double v);

}  // namespace kestrova::home
