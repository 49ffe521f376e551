// When a numbered source leaves its insight, the insight's text still cites it as [n] and cites
// later sources by numbers that must move down by one. This rewrites the stored body for a
// renumber map (old number to new number, or to none for a removed citation), on whichever form
// leads: the body JSON when there is one, else the markdown (the plain text follows from it).
// Only citation-linked text is rewritten; a typed "[n]" or "arr[n]" is the user's text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "db/gen/thoughts.h"
#include "document/attributed_text.h"

namespace kestrova::notes {

using CitationRenumber = std::map<std::int64_t, std::optional<std::int64_t>>;

struct InsightBodyCleanup {
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat;
    std::string bodyPlaintext;
    friend bool operator==(const InsightBodyCleanup&, const InsightBodyCleanup&) = default;
};

// Every citation link "[[n]](kestro-citation:n)" of a markdown body whose n is in the map:
// removed (with its leading space) or renumbered. Text outside citation links stays.
std::string renumberCitationLinksInMarkdown(std::string_view markdown,
                                            const CitationRenumber& renumber);

// The body JSON with its citation links removed or renumbered; the text itself when nothing
// changed; nullopt when it cannot be read.
std::optional<std::string> renumberCitationsInBodyJson(std::string_view json,
                                                       const CitationRenumber& renumber);

// The block's text with every citation link whose text is exactly [n], n in the map, removed
// (with one space before it) or renumbered; nullopt when there is none. A typed [n] without
// its link stays.
std::optional<thought_editor::AttributedText> renumberCitationsInBlockText(
    const thought_editor::AttributedText& text, const CitationRenumber& renumber);

// The insight's new body columns, or nullopt when no text changes.
std::optional<InsightBodyCleanup> buildInsightBodyCleanup(const db::Thought& insight,
                                                          const CitationRenumber& renumber);

}  // namespace kestrova::notes
