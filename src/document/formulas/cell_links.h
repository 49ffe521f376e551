#pragma once
// Links put into a table cell's text: a caret gets the linked text inserted, a range becomes
// the link (trimmed of surrounding white space, replacing any link it touches), and the note
// picker's entries are matched by title.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/attributed_text.h"

namespace kestrova::formulas {

struct CellLinkEdit {
    thought_editor::AttributedText text;
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0;
};

// None when nothing changes (a range of white space only).
std::optional<CellLinkEdit> applyLinkToCellText(const thought_editor::AttributedText& text,
                                                std::size_t start, std::size_t end,
                                                const std::string& url,
                                                const std::optional<std::string>& collapsedText);

// The one link touching the character before a caret or the selected characters; none when
// none or several do.
std::optional<std::string> linkAtCellSelection(const thought_editor::AttributedText& text,
                                               std::size_t start, std::size_t end);

// A typed address is kept only when it is a URI reference with no white space inside.
std::optional<std::string> cleanedLinkAddress(const std::string& typed);

// The note picker: notes offered for a link, found by title.
struct NotePickerEntry {
    std::int64_t id = 0;
    std::optional<std::string> syncId;
    std::optional<std::string> title;
};
// Entries whose title contains the query (Unicode case-insensitive), in the given order; all of
// them for a blank query; at most `limit`.
std::vector<NotePickerEntry> matchNotesByTitle(const std::vector<NotePickerEntry>& entries,
                                               const std::string& query, std::size_t limit = 50);

}  // namespace kestrova::formulas
