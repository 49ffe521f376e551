/*
 * Picks the outline's colours from the chosen folder and the note's traits, and computes the
 * outline's turn from a clock. The order in which colours are added is their order in the result.
 */
#include "features/home_screen/logic/processing_outline.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "features/home_screen/logic/note_row_content.h"
#include "notes/logic/river_colors.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

namespace {
constexpr std::int64_t kTurnMicros = 3'600'000;
}  // namespace

std::vector<design::Argb> paneOutlineColors(const design::AppThemeData& theme,
                                            const db::Thought& note,
                                            const notes::ProcessingValues& values,
                                            const std::optional<std::vector<db::River>>& folders) {
    std::vector<design::Argb> colors;
    const auto add = [&](design::Argb c) {
        // Compares the finished colours, opacity included, so the first to arrive keeps its place
        // and a later equal one is dropped.
        if (std::find(colors.begin(), colors.end(), c) == colors.end()) {
            colors.push_back(c);
        }
    };
    // Stays empty when no folder is chosen, no folder list is given or the id isn't in it. The
    // theme's outline colour then takes first place, so the list is never empty.
    std::optional<design::Argb> folder;
    if (values.selectedRiverId && folders) {
        for (const db::River& r : *folders) {
            if (r.id == *values.selectedRiverId) {
                folder = design::withOpacity(riverDisplayColor(r.id, r.colorValue), 0.9);
            }
        }
    }
    add(folder.value_or(design::withOpacity(theme.scheme.outline, 0.65)));
    const auto accent = [&](bool applies, design::Argb c) {
        if (applies) {
            add(design::withOpacity(paneAccentColor(theme, c), 0.9));
        }
    };
    const design::AppSemanticColors& s = theme.semantic;
    accent(!text::trim(note.bodyPlaintext).empty(), s.noteColor);
    accent(values.isTask, s.taskColor);
    accent(values.dueDate.has_value(), s.dueSoonColor);
    accent(values.reminderAt.has_value(), 0xFFD58BC6);
    accent(values.startDate.has_value() || values.endDate.has_value(), s.eventColor);
    accent(notes::hasExternalLink(note), s.linkColor);
    // Reached when no accent applied or each one equalled the first colour.
    if (colors.size() == 1) {
        const design::Argb c = colors.front();
        return {design::withOpacity(c, 0.2), c, design::withOpacity(c, 0.2)};
    }
    return colors;
}

double paneOutlineTurn(std::int64_t monotonicMicros, bool reducedMotion) {
    if (reducedMotion) {
        return 0.5;
    }
    // The remainder is taken on integers, before the conversion, so a large clock value loses no
    // precision: 5,400,000 leaves 1,800,000, which is 0.5.
    return static_cast<double>(monotonicMicros % kTurnMicros) / static_cast<double>(kTurnMicros);
}

}  // namespace kestrova::home
