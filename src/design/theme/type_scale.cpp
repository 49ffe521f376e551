/*
 * Fills text themes with metrics from one constant table, and builds the plain starting theme that
 * the table can be applied to. The loops and the single-role lookup all use a TextRole's integer
 * value as the index.
 */
#include "design/theme/type_scale.h"

namespace kestrova::design {

namespace {

// Rows follow the order of TextRole, so moving an enumerator or a row gives roles the wrong
// metrics: bodyLarge is enumerator 9 and takes the tenth row, 16 at weight 400.
constexpr std::array<TypeScaleRole, kTextRoleCount> kScale{{
    {34, -0.68, 1.08, 700},
    {28, -0.56, 1.12, 700},
    {24, -0.36, 1.16, 600},
    {22, -0.26, 1.2, 600},
    {20, -0.2, 1.24, 600},
    {18, -0.14, 1.28, 600},
    {17, -0.1, 1.3, 600},
    {15, -0.05, 1.34, 600},
    {13, 0, 1.38, 600},
    {16, 0, 1.47, 400},
    {14, 0.05, 1.45, 400},
    {12, 0.1, 1.42, 400},
    {14, 0.1, 1.3, 600},
    {12, 0.2, 1.28, 600},
    {11, 0.3, 1.26, 600},
}};

}  // namespace

const TypeScaleRole& appTypeScaleRole(TextRole role) {
    return kScale[static_cast<int>(role)];
}

TextTheme applyAppTypeScale(const TextTheme& theme) {
    TextTheme out = theme;
    for (int i = 0; i < kTextRoleCount; ++i) {
        const TypeScaleRole& s = kScale[i];
        if (out.roles[i]) {
            out.roles[i]->size = s.size;
            out.roles[i]->letterSpacing = s.letterSpacing;
            out.roles[i]->lineHeight = s.lineHeight;
        } else {
            out.roles[i] = TextStyle{s.size, s.letterSpacing, s.lineHeight, s.weight, 0};
        }
    }
    return out;
}

TextTheme standardTextTheme(Argb onSurface) {
    TextTheme t;
    for (int i = 0; i < kTextRoleCount; ++i) {
        const auto role = static_cast<TextRole>(i);
        // The >= test covers the three label roles because they are the last enumerators.
        const bool medium = role == TextRole::titleMedium || role == TextRole::titleSmall ||
                            role >= TextRole::labelLarge;
        t.roles[i] = TextStyle{14, 0, 1.4, medium ? 500 : 400, onSurface};
    }
    return t;
}

}  // namespace kestrova::design
