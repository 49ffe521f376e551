// What the card under the pointer says while notes are dragged from the home list: the note's
// own words for one note, the count for a group, and a badge naming which it is.
#pragma once

#include <cstddef>
#include <string>

#include "db/gen/thoughts.h"

namespace kestrova::home {

struct NoteDragChipContent {
    bool group = false;  // a stacked-pages icon instead of a note icon
    std::string label;
    std::string badge;
};

// `count` is how many notes the drag carries (the selection when the dragged row is in it).
NoteDragChipContent noteDragChipContent(const db::Thought& note, std::size_t count);

}  // namespace kestrova::home
