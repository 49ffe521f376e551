// Naming a web link without fetching it: a readable title and the site's host, built from the
// address alone (a note whose title is only a link shows this where a short label is needed).
// Video and photo-site links get the services' fixed titles; any other site a title made from
// the last segment of its path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::notes {

struct ThoughtLinkPreviewData {
    std::string title;
    std::string host;

    static ThoughtLinkPreviewData fallbackFor(std::string_view address);
    friend bool operator==(const ThoughtLinkPreviewData&, const ThoughtLinkPreviewData&) = default;
};

// Runs of spaces and tabs become one space, spaces before a line feed go, three or more line
// feeds become two; then the text is trimmed.
std::string tidyWhitespace(std::string_view text);

// The last non-blank path segment with "-" and "_" as spaces when it has 1 to 48 units;
// "Website" for an address without path, "Web page" for a longer segment.
std::string linkPreviewTitleFromPath(std::string_view address);

// Trimmed, lower-cased, without a leading "www." label.
std::string normalizeLinkHost(std::string_view host);
// The host is the domain or one of its sub-domains.
bool hostMatchesDomain(std::string_view host, std::string_view domain);
// The id of a video-site link, or nullopt.
std::optional<std::string> videoIdFromLink(std::string_view address);

}  // namespace kestrova::notes
