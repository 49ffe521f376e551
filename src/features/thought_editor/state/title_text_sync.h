// TitleTextSync: the title field's text as the state sees it, and the text last known to it, so
// that only the user's own changes of the text count as edits (the program's writes, caret moves
// and composing changes do not). The view mirrors the field into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kestrova::thought_editor {

// A selection in the title, in UTF-16 offsets; a negative end means "no selection".
struct TextSelection {
    long base = -1;
    long extent = -1;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

class TitleTextSync {
  public:
    // The program writes the title: remembered as known, caret at the end unless given.
    void setText(std::string text, std::optional<TextSelection> selection = std::nullopt);
    void clear() { setText(""); }
    // The field changed (typing, selection or composing): only the text is taken.
    void fieldChanged(std::string text, TextSelection selection);
    // True (and the text becomes known) when the field's text differs from the known one.
    bool takeUserChange();

    const std::string& text() const { return text_; }
    const TextSelection& selection() const { return selection_; }

  private:
    std::string text_;
    std::string lastKnown_;
    TextSelection selection_;
};

// Both ends clamped to `length`; a selection with a negative end collapses to the end.
TextSelection clampTextSelection(TextSelection selection, long length);

}  // namespace kestrova::thought_editor
