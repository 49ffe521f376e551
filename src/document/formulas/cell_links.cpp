/*
 * Edits and reads links in a table cell's attributed text, tidies typed link addresses and filters
 * notes for the picker. The functions share no state and leave their inputs unchanged: an edit
 * works on a copy and returns it with the new selection. Ranges are half-open and may be passed in
 * either order.
 */
#include "document/formulas/cell_links.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/utf.h"

namespace kestrova::formulas {

using thought_editor::AttributedText;
using thought_editor::Attribution;

namespace {
bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x2028;
}
}  // namespace

std::optional<CellLinkEdit> applyLinkToCellText(const AttributedText& text, std::size_t start,
                                                std::size_t end, const std::string& url,
                                                const std::optional<std::string>& collapsedText) {
    if (start > end) {
        std::swap(start, end);
    }
    if (end > text.length()) {
        // An end past the text moves both ends, so a range turns into an insertion: 3 to 9 in a
        // text of length 5 becomes a caret at 5.
        start = end = text.length();
    }
    const Attribution link = Attribution::link(url);
    if (start == end) {
        // The address stands in only when no text was given; a given but empty text inserts
        // nothing.
        const std::u16string inserted = text::toUtf16(collapsedText.value_or(url));
        if (inserted.empty()) {
            return std::nullopt;
        }
        AttributedText piece(inserted);
        piece.addAttribution(link, 0, inserted.size());
        AttributedText out = text.inserted(start, piece);
        return CellLinkEdit{std::move(out), start + inserted.size(), start + inserted.size()};
    }
    std::size_t from = start;
    std::size_t to = end;
    // Only the link is trimmed: for " abc " selected 0 to 5 it covers 1 to 4, while the returned
    // selection stays 0 to 5.
    while (from < to && isSpace(text.text[from])) {
        ++from;
    }
    while (to > from && isSpace(text.text[to - 1])) {
        --to;
    }
    if (from == to) {
        return std::nullopt;
    }
    AttributedText out = text;
    // Walks the original's spans while changing the copy, so removal cannot upset the loop. An
    // overlapped link is removed over its full length, even outside the range; one that merely
    // meets its edge stays.
    for (const auto& span : text.spans) {
        if (span.attribution.kind == Attribution::Kind::Link && span.start < to &&
            span.end > from) {
            out.removeAttribution(span.attribution, span.start, span.end);
        }
    }
    out.addAttribution(link, from, to);
    if (out == text) {
        return std::nullopt;
    }
    return CellLinkEdit{std::move(out), start, end};
}

std::optional<std::string> linkAtCellSelection(const AttributedText& text, std::size_t start,
                                               std::size_t end) {
    if (start > end) {
        std::swap(start, end);
    }
    if (end > text.length()) {
        return std::nullopt;
    }
    std::size_t from = start;
    std::size_t to = end;
    if (from == to) {
        // A caret at 4 looks at character 3; a caret at 0 has none before it and looks at the
        // first one.
        from = from > 0 ? from - 1 : 0;
        to = from + 1;
    }
    std::optional<std::string> found;
    int count = 0;
    for (const auto& span : text.spans) {
        if (span.attribution.kind == Attribution::Kind::Link && span.start < to &&
            span.end > from) {
            found = span.attribution.value;
            ++count;
        }
    }
    return count == 1 ? found : std::nullopt;
}

std::optional<std::string> cleanedLinkAddress(const std::string& typed) {
    const auto first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = typed.find_last_not_of(" \t\r\n");
    std::string address = typed.substr(first, last - first + 1);
    // The unsigned type matters: as negative values, the bytes of non-ASCII UTF-8 characters would
    // fall under the 0x20 test and be rejected.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"') {
            return std::nullopt;
        }
    }
    return address;
}

std::vector<NotePickerEntry> matchNotesByTitle(const std::vector<NotePickerEntry>& entries,
                                               const std::string& query, std::size_t limit) {
    const auto first = query.find_first_not_of(" \t");
    const std::string needle = first == std::string::npos
                                   ? std::string()
                                   : query.substr(first, query.find_last_not_of(" \t") - first + 1);
    std::vector<NotePickerEntry> out;
    for (const auto& entry : entries) {
        // Checked before adding, so a limit of 0 returns nothing.
        if (out.size() >= limit) {
            break;
        }
        if (needle.empty() || text::containsIgnoreCase(entry.title.value_or(""), needle)) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace kestrova::formulas
