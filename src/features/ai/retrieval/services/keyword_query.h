// Query forms of the keyword stage: the focused query (request words dropped), the one query
// variant, and the FTS5 match strings. Every keyword is a run of letters and digits placed
// between double quotes, so nothing a user types is ever read as FTS5 syntax.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::retrieval {

std::string focusedSearchQuery(std::string_view text);
// The focused query, or the whitespace-collapsed query when that is empty.
std::string queryVariant(std::string_view query);
// Quoted terms ("plan"*, "x") joined by " " (AND form) or " OR "; empty without keywords.
std::string ftsMatchQuery(std::string_view variant, bool orForm);
// "title: (" + the AND form + ")", or empty.
std::string ftsTitleMatchQuery(std::string_view variant);

// max(n, clamp(4n, 32, 100)).
std::size_t keywordCandidateCount(std::size_t n);

}  // namespace kestrova::retrieval
