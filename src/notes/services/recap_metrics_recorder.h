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
#include "db/tables/thought_task_stats.h"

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

// The words that `after` counts more than `before` (negative for fewer), counted only over the
// span between their common start and end, widened on both sides to white space, so a key in a
// long text costs what it changed and the answer is the whole counts' difference exactly.
std::int64_t wordCountChange(std::string_view before, std::string_view after);
// The change of the recap's word count from one version's title and texts to another's.
std::int64_t recapWordCountChange(const std::optional<std::string>& titleBefore,
                                  std::string_view bodyBefore, std::string_view plaintextBefore,
                                  const std::optional<std::string>& titleAfter,
                                  std::string_view bodyAfter, std::string_view plaintextAfter);
// The done marks the recap counts of a note whose checklist was already counted (`tasks`).
std::int64_t recapDoneMarks(const db::Thought& note, const db::TaskStats& tasks);
// The delta from a word count change and the done marks before and after.
RecapContentDelta recapContentDeltaOf(std::int64_t wordsChange, std::int64_t doneBefore,
                                      std::int64_t doneAfter);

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
