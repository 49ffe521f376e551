/*
 * Turns a note's fields, the folder list and the theme into colour stops, and elapsed time into a
 * sweep position. The folder colour comes first, then one base colour per trait the note has, each
 * passed through tint to suit the scheme before repeats are dropped. Neither function keeps state
 * between calls, so the caller supplies the time.
 */
#include "features/home_screen/logic/insight_backlight.h"

#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"
#include "notes/logic/river_colors.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

namespace {

constexpr design::Argb kReminderColor = 0xFFD58BC6;

design::Argb tint(design::Argb color, const design::ColorScheme& scheme) {
    if (scheme.isDark()) {
        return design::withOpacity(color, 0.9);
    }
    // Light themes: a deeper, more saturated tone, so the glow reads on a pale surface.
    design::Hsl hsl = design::toHsl(color);
    // The clamps hold extremes in range: lightness 0.9 gives 0.504 and is cut to 0.42, while 0.3
    // gives 0.168 and is raised to 0.2.
    hsl.lightness = std::clamp(hsl.lightness * 0.56, 0.2, 0.42);
    hsl.saturation = std::clamp(hsl.saturation + 0.14, 0.28, 1.0);
    hsl.alpha = 1;
    const design::Argb deep = design::fromHsl(hsl);
    return design::withOpacity(
        design::alphaBlend(design::withOpacity(scheme.onSurface, 0.08), deep), 0.94);
}

bool blank(const std::optional<std::string>& text) {
    return !text || text::trim(*text).empty();
}

}  // namespace

std::vector<design::Argb> insightBacklightColors(const db::Thought& note,
                                                 const std::vector<db::River>& folders,
                                                 const design::ColorScheme& scheme,
                                                 const design::AppSemanticColors& semantic) {
    design::Argb folder = scheme.outline;
    if (note.riverId) {
        // Stays when no listed folder matches the note's id.
        folder = scheme.primary;
        for (const db::River& river : folders) {
            if (river.id == *note.riverId) {
                folder = riverDisplayColor(river.id, river.colorValue);
            }
        }
    }
    std::vector<design::Argb> kinds;
    const bool hasText = !blank(note.title) || !blank(note.preview) ||
                         !text::trim(note.bodyPlaintext).empty() || !text::trim(note.body).empty();
    if (hasText) {
        kinds.push_back(semantic.noteColor);
    }
    if (note.isTask) {
        kinds.push_back(semantic.taskColor);
    }
    if (note.dueDate) {
        kinds.push_back(semantic.dueLaterColor);
    }
    if (note.reminderAt) {
        kinds.push_back(kReminderColor);
    }
    if (note.startDate || note.endDate) {
        kinds.push_back(semantic.eventColor);
    }
    if (notes::hasExternalLink(note)) {
        kinds.push_back(semantic.linkColor);
    }
    std::vector<design::Argb> colors{design::withOpacity(folder, 0.9)};
    for (const design::Argb kind : kinds) {
        const design::Argb tinted = tint(kind, scheme);
        // Compared after tinting. On a dark scheme the folder and the kinds both use opacity 0.9,
        // so a kind with the folder's colour adds no second stop.
        if (std::find(colors.begin(), colors.end(), tinted) == colors.end()) {
            colors.push_back(tinted);
        }
    }
    if (colors.size() == 1) {
        const design::Argb only = colors.front();
        const design::Argb faint = design::withOpacity(only, 0.22);
        return {faint, only, faint};
    }
    return colors;
}

double insightBacklightPhase(double elapsedMs, bool reducedMotion) {
    if (reducedMotion) {
        return 0.5;
    }
    // The fraction of the current turn: 9000 ms is 2.5 turns, so 0.5. Using floor keeps a negative
    // time in range too: -900 ms gives 0.75.
    const double turns = elapsedMs / kInsightBacklightTurnMs;
    return turns - std::floor(turns);
}

}  // namespace kestrova::home
