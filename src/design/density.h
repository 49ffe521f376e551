// The two layout densities of the chrome (finger-sized or compact) with their size tables, and
// the decision from the window size.
#pragma once

#include <string>

namespace kestrova::design {

struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

struct DensitySizes {
    double iconButtonSize;
    double iconSize;
    double rowHeight;
    double cornerRadius;
    Insets rowPadding;
    double bodyFontSize;
    double bodyLineHeight;  // a multiple of bodyFontSize
    double secondaryFontSize;
    double secondaryLineHeight;
    double captionFontSize;
};

enum class AppDensity { touch, pointer };

const DensitySizes& sizesOf(AppDensity density);
// "AppDensity.touch", "AppDensity.pointer".
std::string toString(AppDensity density);

// Touch when the shorter side is above 0 and below 600; the pointer kind does not change it.
AppDensity resolveDensity(bool isTouch, double width, double height);

}  // namespace kestrova::design
