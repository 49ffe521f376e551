// How a reply's note citations show: numbered "(n)" links in order of first appearance, a
// "Source"/"Sources" list with each note's label, and the bookkeeping of the labels looked up in
// the background (the first 40 keys of a text, each at most once while it has a label and never
// twice at the same time).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/services/ai_chat_citation_links.h"

namespace kestrova::ai {

inline constexpr std::size_t kAiCitationLookupLimit = 40;

struct AiCitationNumbers {
    std::vector<std::string> keys;              // first appearance order
    std::map<std::string, std::string> labels;  // key → "(n)"
};
AiCitationNumbers numberAiCitations(std::string_view cleaned);

// Citations and note links become wiki links labelled with their number ("Thought" for a key
// without one, such as 0); code spans stay as written.
std::string labelAiCitations(std::string_view text, const AiCitationNumbers& numbers);

// The note URI a tapped wiki-link target names, when it is a valid note link.
std::optional<std::string> aiCitationTapUri(std::string_view target);

// "Source" for one key, else "Sources".
std::string aiSourcesHeading(std::size_t keyCount);
// Before a label arrives: "Thought #<key>" for a local id, "Note" for a sync id.
std::string aiCitationPlaceholder(std::string_view key);
// White-space runs collapsed to one blank and trimmed; empty gives none.
std::optional<std::string> cleanResolvedCitationLabel(std::optional<std::string> answer);

// The note a citation key names (the panel's findThoughtForCitationKey); none for a missing or
// deleted note.
using AiCitationThoughtFinder = std::function<Task<std::optional<AiCitedThought>>(std::string key)>;

inline constexpr std::string_view kUnavailableNoteLabel = "Unavailable note";

// The label the sources list shows for a key: "Unavailable note" for no note, else the 48
// character chat label of its title, preview or body. A failed lookup is logged and gives none
// (the placeholder stays).
Task<std::optional<std::string>> resolveAiThoughtCitationLabel(std::string key,
                                                               AiCitationThoughtFinder find);

class AiCitationLabels {
  public:
    // The keys to look up now for `text`: of its first 40, those without a label that are not
    // being looked up already. They are marked pending.
    std::vector<std::string> begin(std::string_view text);
    // The same for keys already collected (in order of first appearance).
    std::vector<std::string> begin(std::vector<std::string> keys);
    // The answers for `keys` (same order; none for no label). Every key stops being pending;
    // gives whether a label was added.
    bool finish(const std::vector<std::string>& keys,
                const std::vector<std::optional<std::string>>& answers);

    const std::map<std::string, std::string>& resolved() const { return resolved_; }
    bool pending(const std::string& key) const { return pending_.contains(key); }
    // The resolved label, else the placeholder.
    std::string labelFor(const std::string& key) const;

  private:
    std::map<std::string, std::string> resolved_;
    std::set<std::string> pending_;
};

}  // namespace kestrova::ai
