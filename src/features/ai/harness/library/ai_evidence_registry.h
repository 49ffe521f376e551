// The numbered sources of one reply run: every note shown to the model or read by it gets a
// source number on first use, only read notes may be cited, and the reply's "[source:<n>]"
// and "[<n>]" citations become "[thought:<key>]" markers before it is stored. Its state is
// saved in the turn checkpoint and, between turns, in the citation record of each reply.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

class AiEvidenceRegistry {
  public:
    using KeyOf = std::function<std::string(std::int64_t)>;
    using PathOf = std::function<std::optional<std::string>(std::int64_t)>;

    int numberFor(std::int64_t noteId);
    int markRead(std::int64_t noteId);
    bool useExplicitMarkers() {
        explicitMarkers_ = true;
        return true;
    }
    bool explicitMarkers() const { return explicitMarkers_; }
    const std::vector<std::int64_t>& sources() const { return sources_; }
    bool isRead(std::int64_t noteId) const;

    // Citations inside code (fences and inline spans) and a bracketed number right after a
    // letter, digit, "_" or "]" (an index such as arr[1], a reference link [docs][1]) stay as
    // written.
    std::string resolveCitations(std::string_view text, const KeyOf& keyOf = nullptr,
                                 const PathOf& pathOf = nullptr) const;

    Json toJson() const;
    // The citation record: the saved form plus "keys", one per source.
    Json citationRecord(const KeyOf& keyOf) const;
    // A reply's provider-state JSON with the citation record added under "citations"; the text
    // unchanged when the registry has no sources or the text is not a JSON object.
    std::optional<std::string> withCitationRecord(const std::optional<std::string>& providerState,
                                                  const KeyOf& keyOf) const;
    // Restores from the "citations" record of a stored reply's provider-state JSON; false when
    // the state has no such record (a malformed record is skipped and changes nothing).
    bool restoreFromProviderState(
        std::string_view providerState, const std::function<bool(std::int64_t)>& isKnown,
        const std::function<std::optional<std::int64_t>(std::string_view)>& noteForKey);
    std::vector<std::int64_t> readInOrder() const;
    // Throws AiCheckpointFormatError ("Invalid AI recovery field: evidence...") and then leaves
    // the state as it was.
    void restore(const Json& json);
    // From an earlier reply's citation record; a malformed record changes nothing.
    void restoreFrom(
        const Json& record, const std::function<bool(std::int64_t)>& isKnown,
        const std::function<std::optional<std::int64_t>(std::string_view)>& noteForKey);

  private:
    std::map<std::int64_t, int> numbers_;
    std::vector<std::int64_t> sources_;
    std::vector<std::int64_t> read_;  // in the order added
    std::map<std::int64_t, std::string> savedKeys_;
    bool explicitMarkers_ = false;
};

}  // namespace kestrova::ai
