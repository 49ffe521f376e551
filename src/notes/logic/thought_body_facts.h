// What screens need to know about a note's body without building an editor document: visible
// text length, embedded media, the first words, checklist counts. Two process-wide caches keep
// them: one for notes read in full (keyed by id and body JSON text, at most 1024 notes) and the
// list-body summaries for list rows, which carry no body (validated by updated_at and version).
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "db/gen/thoughts.h"
#include "db/tables/thought_task_stats.h"

namespace kestrova::notes {

struct ThoughtBodyFacts {
    std::int64_t textLength = 0;  // UTF-16 units of text without invisible characters
    bool hasImage = false;
    bool hasAudio = false;
    bool hasFile = false;
    std::string leadingText;  // at most 160 units, one line

    // Never fails: unreadable or oddly shaped JSON gives the empty facts.
    static ThoughtBodyFacts fromBodyJson(const std::optional<std::string>& bodyJson);
    // The same for a body JSON read where it lies (a stored long text, not copied out first).
    static ThoughtBodyFacts fromBodyText(const std::optional<std::string_view>& bodyJson);
    friend bool operator==(const ThoughtBodyFacts&, const ThoughtBodyFacts&) = default;
};

struct ListBodySummary {
    ThoughtBodyFacts facts;
    db::TaskStats tasks;
};

struct ListBodySummaryEntry {
    std::optional<std::int64_t> length;  // length(body_json) as the database reports it
    ListBodySummary summary;
    std::int64_t updatedAtUs = 0;
    std::int64_t version = 0;
};

class ListBodySummaries {
  public:
    // The summary when the entry was made for exactly this updated_at and version.
    const ListBodySummary* lookup(std::int64_t id, const DateTime& updatedAt,
                                  std::int64_t version) const;
    const ListBodySummaryEntry* entry(std::int64_t id) const;
    void store(std::int64_t id, ListBodySummaryEntry entry);
    std::size_t size() const { return entries_.size(); }

  private:
    std::unordered_map<std::int64_t, ListBodySummaryEntry> entries_;
};

ListBodySummaries& listBodySummaries();

// Facts of a note row: from its body JSON (cached), else from its list summary, else empty.
ThoughtBodyFacts bodyFactsOf(const db::Thought& note);
// Checklist counts of a note row: from its body JSON, else from its list summary, else zero.
db::TaskStats taskStatsOf(const db::Thought& note);

// Reads a long body JSON once for both its facts and its checklist counts, so the readers that
// follow (a save's checklist and recap counts, the list's read of the saved row) decode nothing.
// Gives the checklist counts it read (as rememberTaskStats takes them; for the save itself, which
// then need not find the text again), or null for a body too short to be remembered.
std::optional<db::TaskStats> rememberBodyJson(const std::optional<std::string>& bodyJson);

// What ThoughtBodyFacts::fromBodyText and db::taskStatsForBodyText give for a body JSON read
// where it lies, its text hashed once to find it in their memos.
ListBodySummary listSummaryOfBodyText(std::string_view bodyFormat,
                                      const std::optional<std::string_view>& bodyJson);

// The facts and checklist counts of a body JSON in one pass, as fromBodyJson and
// taskStatsFromDelta give them from its tree, without building the tree.
ListBodySummary summaryOfBodyJson(std::string_view bodyJson);

// For tests: how many parses the full-note cache has done.
std::int64_t bodyFactsParseCount();
// For tests: how many body JSON texts have been decoded for their facts, on any thread.
std::int64_t bodyFactsDecodeCount();

}  // namespace kestrova::notes
