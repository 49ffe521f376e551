/*
 * Maps a heading level to a colour and a size factor without keeping state; level 6 shares the
 * default branches with out-of-range values such as 0 or 7.
 */
#include "features/markdown_field/logic/markdown_rules.h"

namespace kestrova::home {

design::Argb markdownHeadingColor(const std::map<int, design::Argb>& perLevel, design::Argb first,
                                  design::Argb second, design::Argb third, int level) {
    // Looked up before the switch, so an entry for level 2 wins over `first`.
    if (const auto it = perLevel.find(level); it != perLevel.end()) {
        return it->second;
    }
    switch (level) {
        case 1:
        case 2:
            return first;
        case 3:
            return second;
        case 4:
        case 5:
            return third;
        default:
            return design::withOpacity(first, 0.85);
    }
}

double headingSizeFactor(int level) {
    switch (level) {
        case 1:
            return 1.9;
        case 2:
            return 1.6;
        case 3:
            return 1.35;
        case 4:
        case 5:
            return 1.18;
        default:
            return 1.05;
    }
}

}  // namespace kestrova::home
