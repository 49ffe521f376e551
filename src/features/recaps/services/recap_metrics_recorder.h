// RecapMetricsRecorder: the notes data layer's recap port, writing the daily counters. Every
// report runs on the database worker inside the write it describes, through the session it is
// given, so a rolled-back note write counts nothing. A report that fails rolls back only its
// own savepoint and is logged: the note was written, and the user must not see the failure
// (a corrupt database is the exception, and reaches the caller).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/app_database.h"
#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"
#include "notes/services/recap_metrics_recorder.h"

namespace kestrova::recaps {

class RecapMetricsRecorder final : public notes::RecapMetricsRecorder {
  public:
    explicit RecapMetricsRecorder(db::AppDatabase& database, RecapClock clock = {});

    // Adds `counters` to today's row of the note for this device (nothing when all are 0).
    void recordThoughtMetrics(db::Session& session, const db::Thought& row,
                              const RecapCounters& counters);

    void recordContentDelta(db::Session& session, const notes::RecapContentDelta& delta,
                            const db::Thought& row) override;
    void recordThoughtCreated(db::Session& session, const db::Thought& row) override;
    void recordThoughtDeleted(db::Session& session, const db::Thought& row) override;
    void recordThoughtArchived(db::Session& session, const db::Thought& row) override;
    void recordThoughtUnarchived(db::Session& session, const db::Thought& row) override;
    void recordOpen(db::Session& session, std::int64_t thoughtId) override;
    void recordTaskStatusChange(db::Session& session, const db::Thought& after,
                                const db::Thought& before) override;
    void recordReadTime(db::Session& session, std::chrono::milliseconds duration,
                        std::int64_t thoughtId) override;

  private:
    template <typename F>
    void guarded(db::Session& session, std::string_view what, std::int64_t thoughtId, F&& write);
    void record(db::Session& session, const db::Thought& row, const RecapCounters& counters);
    std::optional<std::string> thoughtSyncIdFor(db::Session& session, const db::Thought& row,
                                                const DateTime& now);
    std::optional<std::string> riverSyncIdFor(db::Session& session,
                                              std::optional<std::int64_t> riverId,
                                              const DateTime& now);
    std::optional<db::Thought> liveThought(db::Session& session, std::int64_t thoughtId);
    const std::string& deviceId(db::Session& session);

    db::AppDatabase& database_;
    RecapClock clock_;
    // Read once on the worker; every call runs there.
    std::string deviceId_;
};

}  // namespace kestrova::recaps
