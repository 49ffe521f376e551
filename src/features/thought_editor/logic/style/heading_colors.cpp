/*
 * Answers with the palette's own colour for a heading level when the map has one, and otherwise
 * with a fixed fallback from the scheme.
 */
#include "features/thought_editor/logic/style/heading_colors.h"

namespace kestrova::thought_editor {

design::Argb headingColor(const std::map<int, design::Argb>& headingColors, int level,
                          const design::ColorScheme& scheme) {
    auto entry = [&](int l) -> std::optional<design::Argb> {
        auto it = headingColors.find(l);
        return it == headingColors.end() ? std::nullopt : std::optional(it->second);
    };
    // Worked out before the switch because level 2 falls back to it as well: a map holding just
    // entry 1 gives levels 1, 2 and 7 that colour.
    const design::Argb first = entry(1).value_or(scheme.onSurface);
    switch (level) {
        case 2:
            return entry(2).value_or(first);
        case 3:
            return entry(3).value_or(scheme.primary);
        case 4:
            return entry(4).value_or(scheme.primary);
        case 5:
            return entry(5).value_or(scheme.secondary);
        case 6:
            return entry(6).value_or(design::withOpacity(scheme.error, 0.9));
        default:
            return first;
    }
}

}  // namespace kestrova::thought_editor
