/*
 * Builds the prism gradients and palettes and works out the button sweep without keeping state:
 * the colour functions change copies of kSpectrum, while the two sweep functions separately decide
 * what the sweep does and where its wash stands.
 */
#include "design/prism/prism_tokens.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::design {

Gradient prism::closedSpectrum() {
    return {{0.0, kSpectrum[0]},  {0.22, kSpectrum[1]}, {0.42, kSpectrum[2]},
            {0.58, kSpectrum[3]}, {0.76, kSpectrum[4]}, {1.0, kSpectrum[0]}};
}

std::array<Argb, 5> prismSpectrumColors(Brightness brightness) {
    std::array<Argb, 5> out = prism::kSpectrum;
    if (brightness == Brightness::dark) {
        return out;
    }
    for (Argb& c : out) {
        Hsl hsl = toHsl(c);
        // Scaling comes before the clamp: a lightness of 0.9 becomes 0.666 and is held at 0.62,
        // while 0.5 becomes 0.37 and is raised to 0.42.
        hsl.lightness = std::clamp(hsl.lightness * 0.74, 0.42, 0.62);
        hsl.saturation = std::clamp(hsl.saturation - 0.08, 0.0, 1.0);
        c = fromHsl(hsl);
    }
    return out;
}

Gradient PrismGradients::buttonSweepWash() {
    return {{0.0, 0x005EA5E8},
            {0.3, withOpacity(0xFF5EA5E8, 0.35)},
            {0.5, withOpacity(0xFFB69BF6, 0.55)},
            {0.7, withOpacity(0xFFFFB4C8, 0.35)},
            {1.0, 0x008CF0C5}};
}

std::array<Argb, 5> RurorGlass::spectrum() {
    std::array<Argb, 5> out = prism::kSpectrum;
    for (Argb& c : out) {
        c = lerpColor(c, kWhite, 0.45);
    }
    return out;
}

// As the eased t goes from 0 to 1, the shift runs from -1.2 to 2.2 face widths. Opacity ramps over
// 18 % at each end: at t = 0.09, e is 0.5 and halves the fade.
SweepPlacement prismSweepPlacement(double sweep, double fade) {
    const double t = curves::easeInOut(sweep);
    double e = 1.0;
    if (t < 0.18) {
        e = t / 0.18;
    } else if (t > 0.82) {
        e = (1.0 - t) / 0.18;
    }
    return {3.4 * t - 1.2, std::clamp(fade * e, 0.0, 1.0)};
}

SweepCommand prismSweepCommand(bool sweeping, bool enabled, bool reducedMotion) {
    const bool active = sweeping && enabled;
    if (active && !reducedMotion) {
        return SweepCommand::repeat;
    }
    return active ? SweepCommand::stopAtMiddle : SweepCommand::stopAtZero;
}

}  // namespace kestrova::design
