// The AI assistant's read-only, line-numbered view of the notes for one turn: the index loaded
// once, each note's lines read once and kept, searches with a shown line per note, the links
// and insight sources the model was shown, and the logs (searches, reads) that the next-step
// offers, the evidence numbers and the turn's saved state build on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/async/completer.h"
#include "core/time/date_time.h"
#include "features/ai/harness/library/ai_day_mentions.h"
#include "features/ai/harness/library/ai_evidence_registry.h"
#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/library/ai_note_source.h"
#include "features/ai/harness/library/ai_search_match.h"
#include "features/ai/harness/run/ai_next_steps.h"

namespace kestrova::ai {

enum class AiLeadKind { link, source };

struct AiNoteLead {
    std::int64_t noteId = 0;
    std::string path;
    std::int64_t fromNoteId = 0;
    AiLeadKind kind = AiLeadKind::link;
    std::optional<int> line;
};

using AiIndexPtr = std::shared_ptr<const AiNoteIndex>;
using AiLinesPtr = std::shared_ptr<const AiNoteLines>;

class AiNoteLibrary {
  public:
    static constexpr int kMaxSearchLimit = 15;
    static constexpr int kSourceLeads = 20;
    static constexpr int kReadOffers = 5;

    explicit AiNoteLibrary(std::shared_ptr<AiNoteSource> source,
                           std::shared_ptr<AiEvidenceRegistry> registry = nullptr);

    // The first call asks the source; every later call (also while the first waits) shares
    // its outcome, a failure included.
    Task<AiIndexPtr> loadIndex();
    // The index once loaded, else null.
    AiIndexPtr loadedIndex() const { return loaded_; }
    Task<AiLinesPtr> noteLines(std::int64_t noteId, bool record = true);
    Task<std::vector<AiSearchMatch>> search(std::string query, int limit);
    // Up to five notes whose titles name a day the query names.
    std::vector<std::int64_t> titleDateMatches(const AiNoteIndex& index, std::string_view query);

    std::vector<AiNoteLead> collectLeads(const AiNoteIndex& index, std::int64_t noteId,
                                         const std::vector<std::pair<int, std::string>>& shown);
    std::string describeLeads(const std::vector<AiNoteLead>& leads) const;
    std::vector<AiNextStep> nextSteps(const AiNoteIndex& index) const;
    Task<std::string> describeOpenNotes(std::vector<std::int64_t> noteIds);
    // "[source:<n>] " with a registry, else empty.
    std::string sourcePrefix(std::int64_t noteId);

    void markReadWithFunction(std::int64_t noteId);
    void setListedFolder() { listedFolder_ = true; }

    const std::shared_ptr<AiEvidenceRegistry>& registry() const { return registry_; }
    const std::vector<AiLibrarySearch>& searchLog() const { return searchLog_; }
    const std::vector<std::int64_t>& readLog() const { return readLog_; }
    const std::vector<std::int64_t>& readNotes() const { return readNotes_; }
    const std::vector<AiNoteLead>& leads() const { return leads_; }
    bool listedFolder() const { return listedFolder_; }
    // Cached lines of a note, or null.
    AiLinesPtr cachedLines(std::int64_t noteId) const;

    // The saved form: {"index", "lines", "readLog", "searchLog", "listedFolder"}; the index is
    // loaded first when it is not yet.
    Task<Json> toJson();
    // The same once the index is loaded (an empty object before).
    Json loadedForm() const;
    // Replaces the saved members (index, lines, logs, flag) from the saved form; afterwards the
    // library never asks its source for the index. Throws AiCheckpointFormatError
    // ("library...", "index...") and then has changed nothing.
    void restore(const Json& json);

  private:
    std::shared_ptr<AiNoteSource> source_;
    std::shared_ptr<AiEvidenceRegistry> registry_;
    std::optional<Completer<AiIndexPtr>> pending_;
    AiIndexPtr loaded_;
    std::unordered_map<std::int64_t, AiLinesPtr> lineCache_;
    std::vector<std::int64_t> lineOrder_;  // the cache's notes in the order first loaded
    std::vector<AiLibrarySearch> searchLog_;
    std::vector<std::int64_t> readLog_;
    std::vector<std::int64_t> readNotes_;
    std::vector<AiNoteLead> leads_;
    bool listedFolder_ = false;
    std::map<std::int64_t, int> moreSources_;
    // Day mentions of every title of the loaded index (which never changes), made on first use.
    std::optional<std::vector<std::pair<std::int64_t, std::vector<AiDayMention>>>> titleMentions_;
};

}  // namespace kestrova::ai
