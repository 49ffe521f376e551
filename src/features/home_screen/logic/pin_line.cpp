/*
 * Works out the pin line's colours and sizes, and its motion at a given moment. PinLineMotion
 * drives three independent eases that hold just a start value, a target and a start time and
 * compute what shows when asked, so all times must come from one clock.
 */
#include "features/home_screen/logic/pin_line.h"

#include <algorithm>

#include "design/motion/easing.h"
#include "notes/logic/note_row_helpers.h"

namespace kestrova::home {

design::Argb pinDropLineColor(const design::ColorScheme& scheme) {
    design::Hsl hsl = design::toHsl(scheme.primary);
    hsl.saturation = std::clamp(hsl.saturation + 0.24, 0.0, 1.0);
    hsl.lightness = scheme.isDark() ? std::max(hsl.lightness, 0.62) : std::min(hsl.lightness, 0.46);
    return design::fromHsl(hsl);
}

design::Argb pinDropLineIconColor(design::Argb lineColor) {
    return pickContrastingColor(lineColor, {design::kWhite, kPinLineDarkIcon});
}

PinLineLook pinLineLook(double hover) {
    const double t = std::clamp(hover, 0.0, 1.0);
    const auto mix = [t](double rest, double hovered) { return rest + (hovered - rest) * t; };
    PinLineLook look;
    look.lineHeight = mix(6, 8);
    look.circle = mix(24, 28);
    look.icon = mix(15, 17);
    look.glowBlur = mix(8, 16);
    look.glowOpacity = mix(0.32, 0.5);
    look.brighten = t;
    return look;
}

design::Argb brightenedPinLineColor(design::Argb lineColor, double brighten) {
    if (brighten <= 0) {
        return lineColor;
    }
    design::Hsl hsl = design::toHsl(lineColor);
    // The gap is floored at 0 so that a line lighter than 0.9 isn't darkened. Lightness 0.46 at
    // full brighten rises by 0.44 * 0.35 = 0.154 to 0.614.
    const double up = std::max(0.0, 0.9 - hsl.lightness) * 0.35 * std::min(brighten, 1.0);
    hsl.lightness += up;
    return design::fromHsl(hsl);
}

void PinLineEase::setTarget(double target, double nowMs, bool animate) {
    // Must come before the two assignments below, since valueAt reads the old target and start
    // time.
    from_ = animate ? valueAt(nowMs) : target;
    to_ = target;
    startMs_ = nowMs;
}

double PinLineEase::valueAt(double nowMs) const {
    // Also keeps a zero duration from reaching the division.
    if (durationMs_ <= 0 || nowMs >= startMs_ + durationMs_) {
        return to_;
    }
    const double t = design::curves::easeOutCubic((nowMs - startMs_) / durationMs_);
    return from_ + (to_ - from_) * t;
}

void PinLineMotion::setShown(bool shown, double nowMs, bool animate) {
    const double target = shown ? 1 : 0;
    // A repeated call must not restart a running slide and fade.
    if (target == fade_.target()) {
        return;
    }
    slide_.setTarget(target, nowMs, animate);
    fade_.setTarget(target, nowMs, animate);
    // Without this, a line hidden while hovered would still be grown when shown again.
    if (!shown) {
        hover_.setTarget(0, nowMs, animate);
    }
}

void PinLineMotion::setHovered(bool hovered, double nowMs, bool animate) {
    const double target = hovered ? 1 : 0;
    if (target != hover_.target()) {
        hover_.setTarget(target, nowMs, animate);
    }
}

bool PinLineMotion::animatingAt(double nowMs) const {
    return slide_.runningAt(nowMs) || fade_.runningAt(nowMs) || hover_.runningAt(nowMs);
}

}  // namespace kestrova::home
