// FindInNote: the find bar's search over the open note's body. Matches are found in the text
// blocks (paragraphs, list items, tasks) and in table cells (never the title or embeds) by Unicode
// lower-casing alone, in document order and never overlapping; the bar walks them with wrap
// around, and a match becomes the editor's selection. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

struct FindMatch {
    std::string nodeId;
    std::size_t start = 0;  // UTF-16 offsets in the block's text, or in the cell's
    std::size_t end = 0;
    std::string cellId;  // the table cell holding it (`nodeId` is then the table's); empty else
    friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

// Every occurrence of the trimmed query; none for a blank query.
std::vector<FindMatch> findMatchesIn(const Document& document, const std::string& query);
// The selection covering a match, clamped to its block; none when the block is gone, is not text,
// or the clamped range is empty. A match in a cell selects its whole table (the table shows the
// match in the cell) while the cell still holds a text there.
std::optional<DocumentSelection> selectionForFindMatch(const Document& document,
                                                       const FindMatch& match);

// The cell a match in a table lies in, while the table still holds it; null for a text match.
const Block* findMatchCell(const Document& document, const FindMatch& match);

class FindInNote {
  public:
    bool isOpen() const { return open_; }
    const std::vector<FindMatch>& matches() const { return matches_; }
    int index() const { return index_; }
    // "current/count", "0/0" without matches.
    std::string counterText() const;

    void open() { open_ = true; }
    void close();
    // Recomputes the matches; the index goes to 0 on a jump, else stays in range. Returns the
    // selection of the first match when jumping and there is one.
    std::optional<DocumentSelection> runQuery(const Document& document, const std::string& query,
                                              bool jumpToFirstMatch);
    // The selection of match `index`; a stale match re-runs the query and takes the nearest one.
    std::optional<DocumentSelection> select(const Document& document, int index,
                                            const std::string& query);
    // Next (+1) or previous (-1) with wrap around; the selection to make, none without matches.
    std::optional<DocumentSelection> step(const Document& document, int step,
                                          const std::string& query);

  private:
    bool open_ = false;
    std::vector<FindMatch> matches_;
    int index_ = 0;
};

}  // namespace kestrova::thought_editor
