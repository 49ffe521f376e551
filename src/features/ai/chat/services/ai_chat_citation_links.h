// Note citations written into notes: "[thought:<key>]" in a proposed edit or draft becomes a
// markdown app link labelled with the note's title, keyed by its sync id so the link survives
// sync. Citations of notes the turn may not read are dropped, never labelled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/task.h"

namespace kestrova::ai {

// Standalone citations outside inline code become "[label](kestrova://thought/<key>)" ("·" in
// the label written as "-"); one whose key has no label is left out with the spaces before it.
std::string citationsToLinks(std::string_view text,
                             const std::map<std::string, std::string>& labels);

// The first of title and preview that is not blank (white space collapsed), else the body, cut
// to `maxCharacters` user-perceived characters ("…" last); "Untitled thought" when all are blank.
std::string thoughtCitationLabel(const std::optional<std::string>& body,
                                 const std::optional<std::string>& preview,
                                 const std::optional<std::string>& title,
                                 std::size_t maxCharacters = 80);

// The short label under which a cited note is shown (48 characters in the chat) or linked (80
// in notes), counted in user-perceived characters. A web link in it reads as the page's offline
// name: the rest of the label, " · " and the page title, or the title and host when the link is
// all there is.
struct AiThoughtCitationLabelFormatter {
    std::size_t maxCharacters = 80;
    std::string labelFor(const std::optional<std::string>& body,
                         const std::optional<std::string>& preview,
                         const std::optional<std::string>& title) const;
    std::string format(std::string_view label) const;
};
inline constexpr AiThoughtCitationLabelFormatter kNoteCitationLabels{80};
inline constexpr AiThoughtCitationLabelFormatter kChatCitationLabels{48};

struct AiCitedThought {
    std::int64_t id = 0;
    std::string syncId;
    std::string title;
    std::optional<std::string> preview;
    std::string bodyPlainText;
};

// Finds the note a key names; sensitive notes only when `includeSensitive`.
using AiCitedThoughtResolver =
    std::function<Task<std::optional<AiCitedThought>>(std::string key, bool includeSensitive)>;

// Text that cites no note comes back unchanged. `includeSensitive` is the turn's sensitive
// scope: a chat that may not read sensitive notes never writes a sensitive note's title.
Task<std::string> linkifyThoughtCitations(std::string text, AiCitedThoughtResolver resolve,
                                          bool includeSensitive);

}  // namespace kestrova::ai
