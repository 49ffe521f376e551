/*
 * Supplies the colours for item kinds and urgency as two fixed sets, a set derived from a colour
 * scheme, and a blend of two sets. Each set is filled by position, so its values must follow the
 * field order of the struct: note, task, project, event, link, due later, due soon, overdue,
 * insight.
 */
#include "design/theme/app_semantic_colors.h"

namespace kestrova::design {

const AppSemanticColors& AppSemanticColors::classicLight() {
    // Built on the first call and then shared, so the returned reference stays valid while the
    // program runs.
    static const AppSemanticColors colors{0xFF6398D7, 0xFF397D73, 0xFF176348,
                                          0xFFA37EE1, 0xFF7D4DE8, 0xFFF2CC60,
                                          0xFFE59A4A, 0xFFE06666, 0xFFC13A5C};
    return colors;
}

const AppSemanticColors& AppSemanticColors::classicDark() {
    static const AppSemanticColors colors{0xFF6FA6DE, 0xFFE2C173, 0xFF258563,
                                          0xFFA88DDA, 0xFF8C74D6, 0xFFE2C173,
                                          0xFFE0954E, 0xFFDD7C7C, 0xFF4FD1D9};
    return colors;
}

// Only note, project and event follow the scheme; the other six are constants. A scheme without a
// tertiary colour gives its secondary for events.
AppSemanticColors AppSemanticColors::fallback(const ColorScheme& scheme) {
    return {withOpacity(scheme.primary, 0.6),
            0xFFF0D27A,
            scheme.secondary,
            withOpacity(scheme.tertiaryOrSecondary(), 0.6),
            0xFF8F63F4,
            0xFFF2CC60,
            0xFFE59A4A,
            0xFFE06666,
            0xFF60A5FA};
}

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors& o, double t) const {
    return {
        lerpColor(noteColor, o.noteColor, t),       lerpColor(taskColor, o.taskColor, t),
        lerpColor(projectColor, o.projectColor, t), lerpColor(eventColor, o.eventColor, t),
        lerpColor(linkColor, o.linkColor, t),       lerpColor(dueLaterColor, o.dueLaterColor, t),
        lerpColor(dueSoonColor, o.dueSoonColor, t), lerpColor(overdueColor, o.overdueColor, t),
        lerpColor(insightColor, o.insightColor, t)};
}

}  // namespace kestrova::design
