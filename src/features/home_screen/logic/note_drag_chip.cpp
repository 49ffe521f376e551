/*
 * Chooses the drag card's words: a group gets its count, while a single note falls back from
 * preview to title to a fixed word, so its label is never empty.
 */
#include "features/home_screen/logic/note_drag_chip.h"

#include "core/text/whitespace.h"
#include "features/home_screen/logic/note_row_content.h"

namespace kestrova::home {

NoteDragChipContent noteDragChipContent(const db::Thought& note, std::size_t count) {
    // A count of 0 is treated like a single note.
    if (count > 1) {
        return {true, noteCountText(count), "THOUGHTS"};
    }
    // A blank preview says nothing: the title speaks instead.
    std::string label(text::trim(note.preview.value_or("")));
    if (label.empty()) {
        label = std::string(text::trim(note.title.value_or("")));
    }
    if (label.empty()) {
        label = "Thought";
    }
    return {false, std::move(label), "THOUGHT"};
}

}  // namespace kestrova::home
