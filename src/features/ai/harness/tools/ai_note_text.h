// Text pieces the note functions' results share: rows of notes and folders, quoting, joining.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_note_index.h"

namespace kestrova::ai {

std::string dayText(const DateTime& time);

namespace note_text {

// Breaks stand only between lines, with none after the last; an empty list gives an empty string.
inline std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i > 0 ? "\n" : "") + lines[i];
    return out;
}

// Trimming on the right leaves the front unchanged, so cutting the string to the trimmed length is
// enough.
inline std::string trimEnd(std::string s) {
    s.resize(text::trimRight(s).size());
    return s;
}

inline std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A note for which the index has no path still gets a row, with the path part left empty.
inline std::string noteRow(const AiNoteIndex& index, const AiNoteEntry& note) {
    return index.pathOf(note.id).value_or("") + " (edited " + dayText(note.updatedAt) + ")" +
           index.labelSuffix(note.id);
}

inline std::string noteCountText(int n) {
    return std::to_string(n) + (n == 1 ? " note" : " notes");
}

// Takes its count from noteCountBelow, as the subfolder rows of listBelow do, so a folder shows
// the same number in both listings.
inline std::string folderRow(const AiNoteIndex& index, std::int64_t folderId) {
    return index.folderPathOf(folderId) + "/ (" + noteCountText(index.noteCountBelow(folderId)) +
           ")";
}

}  // namespace note_text

}  // namespace kestrova::ai
