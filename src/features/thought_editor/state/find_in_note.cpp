/*
 * Searches a document for a query and turns matches into selections. Matches are stored as ids and
 * offsets, while the document is passed to each call and not held, so an edit can make them stale.
 * runQuery fills the list that step and select walk, and select searches again when a stored match
 * no longer gives a selection.
 */
#include "features/thought_editor/state/find_in_note.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

// Unicode lower-casing unit by unit, so offsets in the result are offsets in the original.
std::u16string lowered(std::u16string text) {
    for (auto& unit : text) {
        // Surrogate halves stay as they are, and so does a unit whose lower case would not fit in
        // one unit; either change could break the text or shift the offsets.
        if (unit < 0xD800 || unit > 0xDFFF) {
            const UChar32 lower = u_tolower(unit);
            if (lower <= 0xFFFF) {
                unit = static_cast<char16_t>(lower);
            }
        }
    }
    return text;
}

}  // namespace

std::vector<FindMatch> findMatchesIn(const Document& document, const std::string& query) {
    std::vector<FindMatch> out;
    const std::string trimmed(text::trim(query));
    // An empty needle would be found at the same offset for ever, so the loop below relies on this
    // return.
    if (trimmed.empty()) {
        return out;
    }
    const std::u16string needle = lowered(text::toUtf16(trimmed));
    auto search = [&](const Block& text, const std::string& nodeId, const std::string& cellId) {
        const std::u16string haystack = lowered(text.text.text);
        // The search resumes after the whole match: "aa" in "aaaa" gives 0..2 and 2..4, not 1..3.
        for (std::size_t at = haystack.find(needle); at != std::u16string::npos;
             at = haystack.find(needle, at + needle.size())) {
            out.push_back({nodeId, at, at + needle.size(), cellId});
        }
    };
    for (const auto& block : document.blocks()) {
        if (block->kind == BlockKind::Table) {
            // Row by row, as the table is read.
            for (const auto& row : block->rows) {
                for (const auto& cell : row) {
                    search(*cell, block->id, cell->id);
                }
            }
            continue;
        }
        if (block->isTextBlock()) {
            search(*block, block->id, {});
        }
    }
    return out;
}

const Block* findMatchCell(const Document& document, const FindMatch& match) {
    if (match.cellId.empty()) {
        return nullptr;
    }
    const auto table = document.byId(match.nodeId);
    if (!table || table->kind != BlockKind::Table) {
        return nullptr;
    }
    for (const auto& row : table->rows) {
        for (const auto& cell : row) {
            if (cell->id == match.cellId) {
                // The pointer is borrowed from the table, so it must not be kept past a change to
                // the document.
                return cell.get();
            }
        }
    }
    return nullptr;
}

std::optional<DocumentSelection> selectionForFindMatch(const Document& document,
                                                       const FindMatch& match) {
    if (!match.cellId.empty()) {
        const Block* cell = findMatchCell(document, match);
        // A range in a cell is not clamped as in a text block: if the cell has become too short,
        // there is no selection.
        if (cell == nullptr || match.start >= match.end || match.end > cell->text.length()) {
            return std::nullopt;
        }
        return DocumentSelection{{match.nodeId, 0}, {match.nodeId, 1}};
    }
    const auto block = document.byId(match.nodeId);
    if (!block || !block->isTextBlock() || block->text.length() == 0) {
        return std::nullopt;
    }
    const std::size_t length = block->text.length();
    const std::size_t start = std::min(match.start, length);
    // For a match at 8..12, a text cut to 10 units gives 8..10, and one cut to 6 gives 6..6, which
    // is refused below. `start` is limited first because clamp needs its lower bound to be no
    // greater than its upper one.
    const std::size_t end = std::clamp(match.end, start, length);
    if (start == end) {
        return std::nullopt;
    }
    return DocumentSelection{{match.nodeId, start}, {match.nodeId, end}};
}

std::string FindInNote::counterText() const {
    if (matches_.empty()) {
        return "0/0";
    }
    return std::to_string(index_ + 1) + "/" + std::to_string(matches_.size());
}

void FindInNote::close() {
    open_ = false;
    matches_.clear();
    index_ = 0;
}

std::optional<DocumentSelection> FindInNote::runQuery(const Document& document,
                                                      const std::string& query,
                                                      bool jumpToFirstMatch) {
    matches_ = findMatchesIn(document, query);
    const int count = static_cast<int>(matches_.size());
    // Without a jump the user's place is kept where possible: index 5 with 3 matches left becomes
    // 2. The zero count is handled apart, as clamp must not get the bounds 0 and -1.
    index_ = jumpToFirstMatch || count == 0 ? 0 : std::clamp(index_, 0, count - 1);
    if (jumpToFirstMatch && count > 0) {
        return selectionForFindMatch(document, matches_[0]);
    }
    return std::nullopt;
}

std::optional<DocumentSelection> FindInNote::select(const Document& document, int index,
                                                    const std::string& query) {
    // An index out of range leaves the list and the current index untouched.
    if (index < 0 || index >= static_cast<int>(matches_.size())) {
        return std::nullopt;
    }
    if (auto selection =
            selectionForFindMatch(document, matches_[static_cast<std::size_t>(index)])) {
        index_ = index;
        return selection;
    }
    // The document changed since the search: search again and take the nearest match.
    matches_ = findMatchesIn(document, query);
    if (matches_.empty()) {
        index_ = 0;
        return std::nullopt;
    }
    index_ = std::clamp(index, 0, static_cast<int>(matches_.size()) - 1);
    return selectionForFindMatch(document, matches_[static_cast<std::size_t>(index_)]);
}

std::optional<DocumentSelection> FindInNote::step(const Document& document, int step,
                                                  const std::string& query) {
    const int count = static_cast<int>(matches_.size());
    if (count == 0) {
        return std::nullopt;
    }
    // The remainder of a negative number is negative in C++, hence the added count: from index 0
    // of 3, a step of -1 gives -1, then 2. From index 2, +1 gives 0. select may still move the
    // index if it has to search again.
    const int next = ((index_ + step) % count + count) % count;
    index_ = next;
    return select(document, next, query);
}

}  // namespace kestrova::thought_editor
