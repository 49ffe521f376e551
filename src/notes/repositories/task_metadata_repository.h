// TaskMetadataRepository: the task and schedule columns of a note (status, task flag, completion,
// due, start and end, reminder and its context) for the note list, the editor, the task board and
// the calendar. Each write carries the synced-row bookkeeping; status changes feed the recap
// counters.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "notes/services/recap_metrics_recorder.h"

namespace kestrova::notes {

struct ScheduleUpdate {
    std::optional<DateTime> dueDate{};
    std::optional<DateTime> startDate{};
    std::optional<DateTime> endDate{};
    std::optional<DateTime> reminderAt{};
    std::optional<std::string> reminderContext{};
    bool clearDueDate = false;
    bool clearStartDate = false;
    bool clearEndDate = false;
    bool clearReminderAt = false;
    bool clearReminderContext = false;
};

class TaskMetadataRepository {
  public:
    TaskMetadataRepository(
        db::AppDatabase& database, RecapMetricsRecorder* recorder = nullptr,
        std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), recorder_(recorder), clock_(std::move(clock)) {}

    Task<void> setStatus(std::int64_t thoughtId, std::string status);
    Task<void> toggleStatus(std::int64_t thoughtId, std::string currentStatus);
    Task<void> markOpenTask(std::int64_t thoughtId);
    Task<void> unmarkTask(std::int64_t thoughtId);
    // Times are compared as stored instants: a same moment given in another zone is no change.
    Task<void> updateSchedule(std::int64_t thoughtId, ScheduleUpdate update);

    // Worker side, for callers that write several notes in one transaction of their own (run
    // inside AppDatabase::transaction; a failure throws and rolls the caller's transaction back).
    void markOpenTaskIn(db::Session& s, std::int64_t thoughtId);
    void unmarkTaskIn(db::Session& s, std::int64_t thoughtId);
    void updateScheduleIn(db::Session& s, std::int64_t thoughtId, const ScheduleUpdate& update);
    // Puts back a note's task state (an undo); nothing is written when it already holds it.
    void updateTaskFieldsIn(db::Session& s, std::int64_t thoughtId, bool isTask, std::string status,
                            std::optional<DateTime> completedAt);
    db::AppDatabase& database() { return db_; }

    // Whether the note carries any task or schedule field.
    static bool hasTaskMetadata(const db::Thought& note);

  private:
    using StatusChange =
        std::function<std::optional<db::Thought>(const db::Thought&, const DateTime&)>;
    Task<void> writeStatus(std::int64_t thoughtId, StatusChange next);
    void writeStatusIn(db::Session& s, std::int64_t thoughtId, const StatusChange& next,
                       const DateTime& now);

    db::AppDatabase& db_;
    RecapMetricsRecorder* recorder_;
    std::function<DateTime()> clock_;
};

}  // namespace kestrova::notes
