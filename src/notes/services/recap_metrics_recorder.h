// RecapMetricsRecorder: what the notes data layer reports to the daily recap counters. The
// counters' storage belongs to the recaps feature; the data layer only makes the calls, on the
// database worker and inside the write they describe, so a rolled-back write counts nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "db/gen/thoughts.h"
#include "db/query/session.h"

namespace kestrova::notes {

struct RecapContentDelta {
    std::int64_t wordsAdded = 0;
    std::int64_t wordsDeleted = 0;
    std::int64_t checkboxesChecked = 0;
    std::int64_t checkboxesUnchecked = 0;
    friend bool operator==(const RecapContentDelta&, const RecapContentDelta&) = default;
};

// The positive differences of the word counts (title and plain text, the markdown body when
// the plain text is blank) and of the done marks (checked checklist items plus one for a task
// with status "done"), each clamped into 0 .. 2^30.
RecapContentDelta recapContentDelta(const db::Thought& after, const db::Thought& before);
std::int64_t recapWordCount(const db::Thought& note);

// What the delta counts of one version of a note: its words and its done marks.
struct RecapFigures {
    std::int64_t words = 0;
    std::int64_t done = 0;
};
// The figures of a note whose long texts are given apart from its row (a save's stored texts,
// read where SQLite holds them); the row's own long texts are not read.
RecapFigures recapFiguresOf(const db::Thought& note, std::string_view body,
                            const std::optional<std::string_view>& bodyJson,
                            std::string_view bodyPlaintext);
RecapContentDelta recapContentDelta(const db::Thought& after, const RecapFigures& before);

class RecapMetricsRecorder {
  public:
    virtual ~RecapMetricsRecorder() = default;
    virtual void recordContentDelta(db::Session& session, const RecapContentDelta& delta,
                                    const db::Thought& row) = 0;
    virtual void recordThoughtCreated(db::Session& session, const db::Thought& row) = 0;
    virtual void recordThoughtDeleted(db::Session& session, const db::Thought& row) = 0;
    virtual void recordThoughtArchived(db::Session& session, const db::Thought& row) = 0;
    virtual void recordThoughtUnarchived(db::Session& session, const db::Thought& row) = 0;
    virtual void recordOpen(db::Session& session, std::int64_t thoughtId) = 0;
    // One checked box when a task became done, one unchecked when it stopped being done.
    virtual void recordTaskStatusChange(db::Session& session, const db::Thought& after,
                                        const db::Thought& before) = 0;
    virtual void recordReadTime(db::Session& session, std::chrono::milliseconds duration,
                                std::int64_t thoughtId) = 0;
};

}  // namespace kestrova::notes
