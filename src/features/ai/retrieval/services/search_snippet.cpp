// The snippet window. Keyword positions are found in a lower-cased copy whose every code unit
// remembers where it came from, so the window is cut from the unchanged text even where
// lower-casing changes a text's length.
#include <unicode/uchar.h>

#include <algorithm>

#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

// units[k] comes from the character that starts at origin[k], so the two lists must grow together;
// a match in units becomes a cut point through origin.
struct LoweredText {
    std::u16string units;
    std::vector<std::size_t> origin;  // original UTF-16 offset of every lowered unit
};

LoweredText lowerWithOrigins(const std::u16string& text) {
    LoweredText out;
    out.units.reserve(text.size());
    out.origin.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = text[i];
        std::size_t width = 1;
        // A high unit followed by a low one is read as one code point and moves i by 2; a lone
        // surrogate goes through as a single unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            width = 2;
        }
        const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        // Both halves of a pair record the pair's start: one at offset 5 adds the origins 5 and 5,
        // so no match maps into its middle.
        if (lower >= 0x10000) {
            out.units.push_back(static_cast<char16_t>(0xD800 + ((lower - 0x10000) >> 10)));
            out.units.push_back(static_cast<char16_t>(0xDC00 + ((lower - 0x10000) & 0x3FF)));
            out.origin.push_back(i);
            out.origin.push_back(i);
        } else {
            out.units.push_back(static_cast<char16_t>(lower));
            out.origin.push_back(i);
        }
        i += width;
    }
    return out;
}

// Keeps a cut from splitting a surrogate pair.
std::size_t unitBoundary(const std::u16string& text, std::size_t at) {
    // Moves forward, so an end takes in the whole pair and a start skips it.
    if (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF &&
        text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF) {
        return at + 1;
    }
    return at;
}

}  // namespace

std::string buildSearchSnippet(std::string_view text, std::string_view query) {
    const std::string_view trimmed = text::trim(text);
    const std::u16string t = text::toUtf16(trimmed);
    constexpr std::size_t width = search::kSnippetWindow;
    if (t.size() <= width) {
        return std::string(trimmed);
    }
    const auto keywords = search::searchKeywords(query);
    const LoweredText lower = lowerWithOrigins(t);
    std::vector<std::size_t> positions;
    for (const auto& keyword : keywords) {
        const std::u16string k = text::toUtf16(keyword);
        // Only the first occurrence of a keyword counts. An empty keyword would match at 0, so the
        // next test drops it.
        const std::size_t at = lower.units.find(k);
        if (!k.empty() && at != std::u16string::npos) {
            positions.push_back(lower.origin[at]);
        }
    }
    std::sort(positions.begin(), positions.end());
    if (positions.empty()) {
        const std::size_t end = unitBoundary(t, width);
        return std::string(text::trimRight(text::fromUtf16(t.substr(0, end)))) + "...";
    }
    std::size_t best = positions.front();
    std::size_t bestCount = 0;
    for (const std::size_t p : positions) {
        // Every position is tried as the anchor and scored by the positions that isInSnippetWindow
        // accepts for it. The strict comparison below keeps the earliest anchor on a tie, which
        // relies on the sort.
        const auto count = static_cast<std::size_t>(
            std::count_if(positions.begin(), positions.end(),
                          [&](std::size_t x) { return search::isInSnippetWindow(p, x); }));
        if (count > bestCount) {
            bestCount = count;
            best = p;
        }
    }
    // Up to 70 units of context come before the anchor: in a text of 1000 units, an anchor at 300
    // cuts 230 to 450 and one at 50 cuts 0 to 220. Near the end of the text the window is clamped
    // and comes out shorter.
    const std::size_t start = unitBoundary(t, best > 70 ? best - 70 : 0);
    const std::size_t end = unitBoundary(t, std::min(start + width, t.size()));
    std::string out = start > 0 ? "..." : "";
    out += text::trim(text::fromUtf16(t.substr(start, end - start)));
    if (end < t.size()) {
        out += "...";
    }
    return out;
}

}  // namespace kestrova::retrieval
