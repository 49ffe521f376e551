/*
 * Computes the small values a note row is drawn from: due-date wording, contrasting colours, tint
 * geometry and drag damping. No state is kept, and the functions build on one another;
 * singleColorTintGradient pairs the stops and opacities index by index, so both arrays must keep
 * the same order.
 */
#include "notes/logic/note_row_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "notes/logic/river_colors.h"

namespace kestrova::home {

std::string shortDurationText(std::chrono::microseconds duration) {
    using namespace std::chrono;
    // Fractions of a second are cut off, not rounded. The units come from one total: 93,900 s is 1
    // day, 2 hours and 5 minutes, shown as "1d 2h" because two parts are already there.
    const auto total = duration_cast<seconds>(microseconds(std::llabs(duration.count())));
    const long long days = total.count() / 86400;
    const long long hours = (total.count() / 3600) % 24;
    const long long minutes = (total.count() / 60) % 60;
    std::vector<std::string> parts;
    if (days > 0 && parts.size() < 2) {
        parts.push_back(std::to_string(days) + "d");
    }
    if (hours > 0 && parts.size() < 2) {
        parts.push_back(std::to_string(hours) + "h");
    }
    if (minutes > 0 && parts.size() < 2) {
        parts.push_back(std::to_string(minutes) + "m");
    }
    if (parts.empty()) {
        return std::to_string(total.count()) + "s";
    }
    return parts.size() == 1 ? parts[0] : parts[0] + " " + parts[1];
}

std::string dueStatusLabel(std::chrono::microseconds untilDue) {
    // From 60 seconds on at least one larger unit is set, so the seconds form of shortDurationText
    // never shows in this label.
    if (std::llabs(untilDue.count()) < 60'000'000) {
        return "Due now";
    }
    return (untilDue.count() < 0 ? "Overdue " : "Due in ") + shortDurationText(untilDue);
}

double contrastRatio(design::Argb a, design::Argb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

design::Argb pickContrastingColor(design::Argb background,
                                  const std::vector<design::Argb>& candidates) {
    // With no candidates the background itself comes back.
    design::Argb best = candidates.empty() ? background : candidates.front();
    double bestRatio = -1;
    for (const design::Argb c : candidates) {
        const double ratio = contrastRatio(background, c);
        if (ratio > bestRatio) {
            best = c;
            bestRatio = ratio;
        }
    }
    return best;
}

design::Argb deepenAccent(design::Argb color) {
    design::Hsl hsl = design::toHsl(color);
    // Lightness 0.5 becomes 0.36; 0.9 gives 0.648 and is held at 0.42, while 0.1 gives 0.072 and
    // is lifted to 0.12.
    hsl.lightness = std::clamp(hsl.lightness * 0.72, 0.12, 0.42);
    hsl.saturation = std::clamp(hsl.saturation + 0.08, 0.2, 1.0);
    return design::fromHsl(hsl);
}

std::vector<design::Argb> distinctColors(const std::vector<design::Argb>& colors) {
    std::vector<design::Argb> out;
    for (const design::Argb c : colors) {
        if (std::find(out.begin(), out.end(), c) == out.end()) {
            out.push_back(c);
        }
    }
    return out;
}

std::array<double, 4> tintGradientStops(double intensity) {
    const double t = std::clamp(intensity, 0.0, 1.0);
    const double a = 0.22 + 0.78 * t;
    const double s1 = std::clamp(0.32 * a, 0.0, 1.0);
    // The 0.08 gap keeps weak stops apart: at intensity 0, a is 0.22 and the stops are about 0.07,
    // 0.15 and 0.23; at 1 they are 0.32, 0.68 and 1.
    const double s2 = std::clamp(std::max(s1 + 0.08, 0.68 * a), 0.0, 1.0);
    const double s3 = std::clamp(std::max(s2 + 0.08, a), 0.0, 1.0);
    return {0.0, s1, s2, s3};
}

std::array<double, 4> tintGradientOpacities(double intensity) {
    // Intensity is not limited to 1 here as it is for the stops: the first opacity goes on rising
    // until it meets 0.8 at intensity 2.
    return {std::clamp(0.4 * intensity, 0.0, 0.8), std::clamp(0.27 * intensity, 0.0, 0.8),
            std::clamp(0.14 * intensity, 0.0, 0.8), std::clamp(0.03 * intensity, 0.0, 0.4)};
}

std::array<TintGradientStop, 4> singleColorTintGradient(design::Argb color, double intensity) {
    const std::array<double, 4> stops = tintGradientStops(intensity);
    const std::array<double, 4> opacities = tintGradientOpacities(intensity);
    std::array<TintGradientStop, 4> gradient;
    for (std::size_t i = 0; i < gradient.size(); ++i) {
        gradient[i] = {stops[i], design::withOpacity(color, opacities[i])};
    }
    return gradient;
}

double rubberBandOffset(double excess) {
    // The sign survives because only the divisor uses the absolute value: 100 gives about 45, -100
    // about -45.
    return excess * 260 * 0.55 / (std::abs(excess) * 0.55 + 260);
}

}  // namespace kestrova::home
