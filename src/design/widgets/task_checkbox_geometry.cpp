/*
 * Turns progress values, sizes and colours into the points, opacities and rectangles the checkbox
 * is painted with. The functions keep no state, so they can be called in any order. Sweep and
 * pulse ease their raw time themselves through `checkboxEase`, while mark, fill and glow use their
 * progress as given. `relativeLuminance` is the common base of the halo's dark test and the
 * contrast choice.
 */
#include "design/widgets/task_checkbox_geometry.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::design {

double checkboxEase(double t) {
    return design::curves::easeOutCubic(t);
}

double checkMarkStrokeWidth(double size) {
    return std::max(0.11 * size, 2.0);
}

// Points are a to b (short leg), then b to c (long leg). Progress 0.725 gives `second` = 0.5, so
// the line ends halfway up the long leg, at (0.595 w, 0.525 h).
std::vector<CheckPoint> checkMarkPath(double progress, double width, double height) {
    std::vector<CheckPoint> path;
    if (progress <= 0) {
        return path;
    }
    const CheckPoint a{0.24 * width, 0.53 * height};
    const CheckPoint b{0.43 * width, 0.72 * height};
    const CheckPoint c{0.76 * width, 0.33 * height};
    // The clamp holds the short leg at its full length once progress passes 0.45, so the long leg
    // starts where it ends.
    const double first = std::clamp(progress / 0.45, 0.0, 1.0);
    path.push_back(a);
    path.push_back({a.x + (b.x - a.x) * first, a.y + (b.y - a.y) * first});
    if (progress > 0.45) {
        const double second = std::clamp((progress - 0.45) / 0.55, 0.0, 1.0);
        path.push_back({b.x + (c.x - b.x) * second, b.y + (c.y - b.y) * second});
    }
    return path;
}

double checkMarkOpacity(double progress) {
    return 0.78 + 0.22 * progress;
}

double checkMarkGlowOpacity(double progress) {
    return 0.2 * progress;
}

Argb checkboxBorderColor(Argb unchecked, Argb checked, double progress) {
    return design::lerpColor(unchecked, checked, progress);
}

Argb defaultUncheckedBorder(Argb color) {
    return design::withOpacity(color, 0.58);
}

Argb defaultCheckedBorder(Argb color) {
    return design::withOpacity(color, 0.96);
}

CheckboxFill checkboxFill(Argb color, double progress) {
    const Argb to = design::withOpacity(color, 0.06 + 0.22 * progress);
    return {design::lerpColor(design::kTransparent, to, 0.68), to};
}

// With the box fully checked, opacity falls from 0.34 at pulse 0 to 0.14 at pulse 1. Unchecked
// gives zero opacity and the empty glow.
CheckboxGlow checkboxGlow(double checkProgress, double pulseProgress) {
    const double a = std::clamp((0.14 + 0.2 * (1 - pulseProgress)) * checkProgress, 0.0, 0.34);
    if (a <= 0) {
        return {};
    }
    return {a, 13 + 6 * checkProgress, 0.4 + 0.8 * checkProgress};
}

double relativeLuminance(Argb color) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(design::redOf(color)) + 0.7152 * channel(design::greenOf(color)) +
           0.0722 * channel(design::blueOf(color));
}

bool colorCountsAsDark(Argb color) {
    const double l = relativeLuminance(color) + 0.05;
    // 0.15 is compared with the square, so the switch is at a luminance of about 0.337. Mid grey
    // (128) has about 0.216 and counts as dark.
    return !(l * l > 0.15);
}

Argb checkboxHaloColor(Argb color) {
    if (colorCountsAsDark(color)) {
        return design::withOpacity(design::kWhite, 0.34);
    }
    return design::withOpacity(design::lerpColor(color, design::kWhite, 0.38), 0.42);
}

Argb mostReadableOf(Argb background, const std::vector<Argb>& candidates) {
    auto ratio = [&](Argb c) {
        const double a = relativeLuminance(c) + 0.05;
        const double b = relativeLuminance(background) + 0.05;
        return std::max(a, b) / std::min(a, b);
    };
    // Luminance ignores alpha, so candidates are made opaque to be painted as they were compared.
    Argb best = design::withAlpha(candidates.front(), 0xFF);
    double bestRatio = ratio(best);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Argb c = design::withAlpha(candidates[i], 0xFF);
        const double r = ratio(c);
        if (r > bestRatio) {
            best = c;
            bestRatio = r;
        }
    }
    return best;
}

std::optional<SweepBand> checkboxSweepBand(double t, double width, double height) {
    if (t <= 0 || t >= 1) {
        return std::nullopt;
    }
    const double e = checkboxEase(t);
    const double d = 0.92 * width;
    // Starts just outside the left edge and ends just outside the right: at width 100 the left
    // side runs from -92 to 192. The height overhangs by 0.45 h above and below.
    return SweepBand{-d + (2 * d + width) * e, -0.45 * height, d, 1.9 * height};
}

std::optional<PulseRings> checkboxPulseRings(double t, double cornerRadius) {
    if (t <= 0 || t >= 1) {
        return std::nullopt;
    }
    const double e = checkboxEase(t);
    const double grow = 4.5 * e;
    const double outerGrow = 1.55 * grow;
    PulseRings rings;
    // The radius grows with the ring, which keeps its corners parallel to the box. At e = 0.5 the
    // inner ring has grown 2.25 and has opacity 0.19.
    rings.inner = {grow, cornerRadius + grow, 2.1 - 1.1 * e, 0.38 * (1 - e)};
    rings.outer = {outerGrow, cornerRadius + outerGrow, 1.2 - 0.7 * e, 0.38 * (1 - e) * 0.45};
    return rings;
}

}  // namespace kestrova::design
