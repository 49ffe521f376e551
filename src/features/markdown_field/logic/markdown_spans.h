// The styled form of a plain markdown text field, computed from the raw text and the selection:
// a flat list of segments (styled runs and one-position placeholders such as checkboxes, link
// chips and indentation guides). Syntax characters are never dropped: every UTF-16 unit of the
// raw text keeps exactly one drawn position, in order, so carets, selections and clicks land on
// the same offsets in the raw and the drawn text. Widgets turn the segments into Pango runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::home {

enum class MdRole {
    base,
    syntax,        // a revealed marker
    hiddenMarker,  // transparent, about a hundredth of the font size wide
    bold,
    italic,
    strikethrough,
    math,
    wikiLink,
    rawLinkLabel,
    linkChip,
    heading,
    bullet,
    number,
    listText,
    openTask,
    doneTask,
    quoteText,
};

enum class MdPlaceholder {
    none,  // a text run
    bulletGhost,
    indentGuide,
    todoGlyph,
    todoGhost,
    quoteBar,
    rulePrimary,
    ruleGhost,
    wikiLinkChar,
    collapsedGhost,
    linkChip,
    linkGhost,
    zeroGhost,  // an extra whitespace unit that draws nothing and takes no room
};

struct MdStyle {
    MdRole role = MdRole::base;
    int headingLevel = 0;  // 1..6 inside a heading
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool operator==(const MdStyle&) const = default;
};

struct MdSegment {
    std::size_t start = 0;   // UTF-16 offset in the raw text
    std::size_t length = 0;  // raw UTF-16 units it stands for
    std::string text;        // the raw text it stands for (UTF-8)
    MdPlaceholder kind = MdPlaceholder::none;
    MdStyle style;
    bool revealed = false;    // quote bar: shows the marker text
    bool checked = false;     // todo glyph and ghosts
    int widthInSpaces = 0;    // indentation guide: a tab is 8
    std::string target;       // wiki link: the note it names
    std::string linkAddress;  // link chip: the trimmed address
    std::string linkLabel;    // link chip: the label
    // Drawn positions: a run has one per unit, a placeholder exactly one.
    std::size_t positions() const { return kind == MdPlaceholder::none ? length : 1; }
};

// UTF-16 offsets; a negative end means no selection (a text just set by the program).
struct MdSelection {
    long base = -1;
    long extent = -1;
    bool isSet() const { return base >= 0 && extent >= 0; }
};

struct ParsedWikiLink {
    std::string label;
    std::string target;
    std::optional<std::string> rawTarget;
};

ParsedWikiLink parseWikiLink(std::string_view inner);

std::vector<MdSegment> buildMarkdownSpans(std::string_view text, MdSelection selection,
                                          bool hideSyntax = false);

// Where a caret lands so that it never rests inside a wiki link's collapsed target.
// Ranges and unset selections come back unchanged.
MdSelection adjustMarkdownCaret(std::string_view text, MdSelection previous, MdSelection next);

// The text with the task marker at `offset` (UTF-16, its "-") flipped, or none when no marker in
// the drawn state is there. "- [X]" and a marker without the space after "]" flip too.
std::optional<std::string> toggleTodoAt(std::string_view text, std::size_t offset, bool checked);

}  // namespace kestrova::home
