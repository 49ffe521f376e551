/*
 * Turns a card's size, an intensity and the theme's brightness into paint values, and draws
 * nothing itself. The wash scales a fixed table of fractional clouds up to the card, while the top
 * line depends on intensity alone; at zero intensity both come back empty. The box colours and the
 * dot's geometry are separate calculations that share no state with the wash.
 */
#include "design/aurora/aurora_tokens.h"

#include <algorithm>

namespace kestrova::design {

const std::array<AuroraCloud, 3>& auroraClouds() {
    static const std::array<AuroraCloud, 3> clouds{{
        {0.82, 0.02, 0.72, 0.78, 0xFF7CF7D4, 0xFF7AA8FF, 0.13, 22},
        {0.62, 0.1, 0.56, 0.64, 0xFFFF8FD8, 0xFFFFD36E, 0.075, 26},
        {0.96, 0.45, 0.54, 0.88, 0xFFB28CFF, 0xFF8EF0A7, 0.08, 24},
    }};
    return clouds;
}

std::vector<AuroraCloudPaint> auroraWash(double width, double height, double intensity, bool dark) {
    const double i = std::clamp(intensity, 0.0, 1.0);
    std::vector<AuroraCloudPaint> out;
    if (i <= 0) {
        return out;
    }
    const double m = dark ? 1.0 : 0.72;
    for (const AuroraCloud& c : auroraClouds()) {
        // A cloud with k 0.13 at intensity 0.5 on a light theme gets 0.13 * 0.5 * 0.72, about
        // 0.047.
        const double alpha = c.k * i * m;
        const double w = c.w * width;
        const double h = c.h * height;
        // On a 400 by 200 card the first cloud is 288 by 156, centred at x 328, with a radius of
        // 0.52 * 288 = 149.76.
        out.push_back({c.cx * width,
                       c.cy * height,
                       w,
                       h,
                       0.52 * std::max(w, h),
                       {{0, withOpacity(c.first, alpha)},
                        {0.48, withOpacity(c.last, 0.72 * alpha)},
                        {1, withOpacity(c.last, 0)}},
                       c.sigma});
    }
    return out;
}

std::optional<Gradient> auroraTopLine(double intensity) {
    const double i = std::clamp(intensity, 0.0, 1.0);
    if (i <= 0) {
        return std::nullopt;
    }
    return Gradient{{0, kTransparent},
                    {0.48, withOpacity(0xFF7CF7D4, 0.24 * i)},
                    {0.82, withOpacity(0xFF7AA8FF, 0.34 * i)},
                    {1, kTransparent}};
}

Argb auroraBoxFill(Argb surfaceContainerHighest, bool dark) {
    return withOpacity(surfaceContainerHighest, dark ? 0.38 : 0.74);
}

Argb auroraBoxBorder(Argb onSurface) {
    return withOpacity(onSurface, 0.07);
}

SensitiveDotBox sensitiveDotBox(std::optional<double> size, std::optional<double> lineHeight,
                                AppDensity density) {
    const double d = size.value_or(density == AppDensity::touch ? 7.0 : 6.0);
    // A 6 dot in a line of 16 sits at (16 - 6) / 2 = 5. A line no taller than the dot is ignored,
    // so dotTop never goes negative.
    if (lineHeight && d < *lineHeight) {
        return {d, d, *lineHeight, (*lineHeight - d) / 2};
    }
    return {d, d, d, 0};
}

}  // namespace kestrova::design
