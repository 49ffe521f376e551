// Web links found in titles and plain text: markdown links to web addresses and bare
// "http(s)://" or "www." addresses, with the trailing punctuation of prose left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::thought_editor {

struct ExternalLinkTextMatch {
    std::string address;    // what to open ("www." addresses get "https://")
    std::size_t start = 0;  // UTF-16 offsets into the searched text
    std::size_t end = 0;    // exclusive
    std::string text;       // the visible text of the link
    friend bool operator==(const ExternalLinkTextMatch&, const ExternalLinkTextMatch&) = default;
};

std::string cleanLinkCandidate(std::string_view text);
// An http or https address with a host, or nullopt.
std::optional<std::string> parseWebUrl(std::optional<std::string_view> text);
std::optional<ExternalLinkTextMatch> firstExternalLink(std::string_view text);
std::vector<ExternalLinkTextMatch> externalLinkMatches(std::string_view text);

// One piece of a one-line text with tappable web links.
struct LinkSegment {
    std::string text;
    std::optional<std::string> address;  // set for a link
    friend bool operator==(const LinkSegment&, const LinkSegment&) = default;
};
// Plain and link pieces in order; empty when the text holds no web link.
std::vector<LinkSegment> linkSegments(const std::string& text);

}  // namespace kestrova::thought_editor
