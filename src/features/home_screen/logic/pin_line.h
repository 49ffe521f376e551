// The pin line's rules: its colours from the theme, its size while a note hovers it, and its
// motion: hidden it is clear and sits 30 % of its height higher; a drag slides it into place in
// 170 ms and fades it in within 130 ms, and it leaves the same way; a hovering note grows it over
// 130 ms. Every change eases out (cubic) from what shows at that moment.
#pragma once

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::home {

inline constexpr int kPinLineHeight = 42;         // unless the layout gives another
inline constexpr int kDesktopPinLineHeight = 32;  // the desktop list body's top strip
inline constexpr double kPinLineSlideMs = 170;
inline constexpr double kPinLineFadeMs = 130;
inline constexpr double kPinLineHoverMs = 130;
// How far above its place, as a share of its height, the hidden line sits.
inline constexpr double kPinLineRestLift = 0.3;
// The icon's dark choice; white is the other.
inline constexpr design::Argb kPinLineDarkIcon = 0xFF101318;

// The scheme's primary colour made more vivid (saturation + 0.24) and kept readable on the
// theme's surface: lightness at least 0.62 in a dark theme, at most 0.46 in a light one.
design::Argb pinDropLineColor(const design::ColorScheme& scheme);
// White or kPinLineDarkIcon, whichever contrasts more with the line's colour.
design::Argb pinDropLineIconColor(design::Argb lineColor);

// What the line draws at a hover share (0 at rest, 1 with an accepted note over it).
struct PinLineLook {
    double lineHeight = 6;  // each of the two rounded lines
    double circle = 24;     // the disc behind the pin
    double icon = 15;
    double glowBlur = 8;        // the soft glow around lines and disc
    double glowOpacity = 0.32;  // of the line colour
    double brighten = 0;        // share of the way to a lighter line colour
};
PinLineLook pinLineLook(double hover);
// The line colour at a brighten share: lightness raised toward 0.9 by that share of 0.35 of the
// way.
design::Argb brightenedPinLineColor(design::Argb lineColor, double brighten);

// One eased value: from where it showed toward each new target over a fixed time.
class PinLineEase {
  public:
    explicit PinLineEase(double durationMs) : durationMs_(durationMs) {}
    void setTarget(double target, double nowMs, bool animate);
    double valueAt(double nowMs) const;
    bool runningAt(double nowMs) const { return nowMs < startMs_ + durationMs_ && from_ != to_; }
    double target() const { return to_; }

  private:
    double durationMs_;
    double from_ = 0;
    double to_ = 0;
    double startMs_ = 0;
};

// The line's motion, read at a time in milliseconds.
class PinLineMotion {
  public:
    // A note drag started (true) or ended; `animate` false jumps (reduced motion).
    void setShown(bool shown, double nowMs, bool animate = true);
    void setHovered(bool hovered, double nowMs, bool animate = true);
    bool shown() const { return fade_.target() > 0; }

    // 0 hidden (kPinLineRestLift of its height higher) .. 1 in place.
    double slideAt(double nowMs) const { return slide_.valueAt(nowMs); }
    double opacityAt(double nowMs) const { return fade_.valueAt(nowMs); }
    double hoverAt(double nowMs) const { return hover_.valueAt(nowMs); }
    // How far above its place the line is drawn, for a line `height` high.
    double liftAt(double nowMs, double height) const {
        return (1 - slideAt(nowMs)) * kPinLineRestLift * height;
    }
    bool animatingAt(double nowMs) const;

  private:
    PinLineEase slide_{kPinLineSlideMs};
    PinLineEase fade_{kPinLineFadeMs};
    PinLineEase hover_{kPinLineHoverMs};
};

}  // namespace kestrova::home
