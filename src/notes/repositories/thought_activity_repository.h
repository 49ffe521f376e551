// ThoughtActivityRepository: the one usage row per note in `thought_activities` (edits,
// characters by UTC day, openings, reading time and the stored hot score). It creates the row
// with the note, keeps it unique, and updates it when an edit is saved or the editor reports an
// opening or reading time. The worker-side members run inside the caller's transaction.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "notes/services/recap_metrics_recorder.h"

namespace kestrova::notes {

class ThoughtActivityRepository {
  public:
    ThoughtActivityRepository(
        db::AppDatabase& database, RecapMetricsRecorder* recorder = nullptr,
        std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), recorder_(recorder), clock_(std::move(clock)) {}

    // Worker side. The row of the note, created when missing; of several the newest is kept and
    // the others removed.
    db::ThoughtActivity ensureActivity(db::Session& session, std::int64_t thoughtId);
    void recordEdit(db::Session& session, std::int64_t thoughtId, std::int64_t charsAdded);
    // The same for the note's row as its save has just written it (the row is not read again).
    void recordEdit(db::Session& session, const db::Thought& note, std::int64_t charsAdded);

    Task<db::ThoughtActivity> ensureActivity(std::int64_t thoughtId);
    Task<void> recordEdit(std::int64_t thoughtId, std::int64_t charsAdded);
    Task<void> recordOpened(std::int64_t thoughtId);
    Task<void> recordReadTime(std::int64_t thoughtId, std::chrono::microseconds duration);

  private:
    // Applies `transform` to the note's row with this device as writer and a fresh hot score;
    // false when the note does not exist. `known` is the note's row when the caller holds it.
    bool updateActivity(
        db::Session& session, std::int64_t thoughtId,
        const std::function<db::ThoughtActivity(const db::ThoughtActivity&, const DateTime&,
                                                const std::string&)>& transform,
        const db::Thought* known = nullptr);

    db::AppDatabase& db_;
    RecapMetricsRecorder* recorder_;
    std::function<DateTime()> clock_;
};

}  // namespace kestrova::notes
