/*
 * Turns events on a single note into counter deltas and stores them under the current day. The
 * event methods fill in a few counters and go through guarded, which runs record in a transaction
 * and keeps most failures away from the caller. record finds the sync ids of the note and its
 * river, creating them where they are missing, and adds the day, time zone offset and device. All
 * of this happens on the session the caller passes in.
 */
#include "features/recaps/services/recap_metrics_recorder.h"

#include <algorithm>
#include <exception>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/tables/rivers.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thoughts.h"
#include "features/recaps/services/recap_store.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::recaps {

namespace {

// 2^30, or 1073741824. For read time in milliseconds that is a little over 12 days in one report.
constexpr std::int64_t kCap = std::int64_t{1} << 30;

// Negative values become 0, so a delta passed through here cannot lower a counter.
std::int64_t clampDelta(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, kCap);
}

std::int64_t doneFlag(const db::Thought& row) {
    return row.isTask && row.status == "done" ? 1 : 0;
}

// An id made up of whitespace counts as missing, which leads the callers to create a proper one.
std::optional<std::string> trimmedId(const std::optional<std::string>& id) {
    if (!id) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::jsTrim(*id);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
}

}  // namespace

RecapMetricsRecorder::RecapMetricsRecorder(db::AppDatabase& database, RecapClock clock)
    : database_(database), clock_(std::move(clock)) {}

// Errors are logged and dropped, so a failed recap report does not fail the note operation that
// caused it. Database corruption is rethrown, since that concerns the caller's own data too. The
// what text is used for the log line alone.
template <typename F>
void RecapMetricsRecorder::guarded(db::Session& session, std::string_view what,
                                   std::int64_t thoughtId, F&& write) {
    try {
        session.transaction([&](db::Session& inner) { write(inner); });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (notes::isDatabaseCorruptionError(error)) {
            throw;
        }
        debugLog("Failed to record recap metrics (" + std::string(what) + ") for thought " +
                     std::to_string(thoughtId) + ".",
                 "recaps", error);
    }
}

// Looked up on first use, when a session is at hand, and then reused by this recorder.
const std::string& RecapMetricsRecorder::deviceId(db::Session& session) {
    if (deviceId_.empty()) {
        deviceId_ = db::deviceId(session, database_);
    }
    return deviceId_;
}

// Metric rows name the note by its sync id, so a note without one is given a new UUID here before
// its first counters are stored.
std::optional<std::string> RecapMetricsRecorder::thoughtSyncIdFor(db::Session& session,
                                                                  const db::Thought& row,
                                                                  const DateTime& now) {
    if (auto id = trimmedId(row.syncId)) {
        return id;
    }
    try {
        return trimmedId(db::ensureThoughtSyncIdOnWorker(
            session, row.id, db::AppDatabase::generateUuid(), now, deviceId(session)));
    } catch (...) {
        // No sync id, no counters: the report is dropped.
        return std::nullopt;
    }
}

std::optional<std::string> RecapMetricsRecorder::riverSyncIdFor(db::Session& session,
                                                                std::optional<std::int64_t> riverId,
                                                                const DateTime& now) {
    if (!riverId) {
        return std::nullopt;
    }
    const auto& r = database_.rivers();
    const auto river = session.selectSingleOrNull(r, {.where = r.id.equals(*riverId)});
    if (!river) {
        return std::nullopt;
    }
    if (auto id = trimmedId(river->syncId)) {
        return id;
    }
    try {
        return trimmedId(db::ensureRiverSyncIdOnWorker(
            session, *riverId, db::AppDatabase::generateUuid(), now, deviceId(session)));
    } catch (...) {
        // The river is optional in a metric row, so a failure here costs the river link while the
        // counters are still written.
        return std::nullopt;
    }
}

void RecapMetricsRecorder::record(db::Session& session, const db::Thought& row,
                                  const RecapCounters& counters) {
    if (counters.allZero()) {
        return;
    }
    // One reading of the time serves the day key, the offset and the write time. Separate readings
    // around midnight could file a row under one day with the other day's timestamp.
    const DateTime now = clock_.now();
    const auto thoughtSyncId = thoughtSyncIdFor(session, row, now);
    if (!thoughtSyncId) {
        return;
    }
    store::MetricWrite write;
    write.dayKey = recapDayKey(clock_.dayOf(now));
    write.thoughtSyncId = *thoughtSyncId;
    write.deviceId = deviceId(session);
    write.riverSyncId = riverSyncIdFor(session, row.riverId, now);
    write.deltas = counters;
    write.tzOffsetMinutes = clock_.offsetMinutesAt(now);
    write.writeTimeMs = now.epochMillis();
    store::upsertDailyMetric(session, write);
}

void RecapMetricsRecorder::recordThoughtMetrics(db::Session& session, const db::Thought& row,
                                                const RecapCounters& counters) {
    guarded(session, "report", row.id, [&](db::Session& s) { record(s, row, counters); });
}

void RecapMetricsRecorder::recordContentDelta(db::Session& session,
                                              const notes::RecapContentDelta& delta,
                                              const db::Thought& row) {
    RecapCounters counters;
    counters[RecapCounter::wordsAdded] = clampDelta(delta.wordsAdded);
    counters[RecapCounter::wordsDeleted] = clampDelta(delta.wordsDeleted);
    counters[RecapCounter::checkboxesChecked] = clampDelta(delta.checkboxesChecked);
    counters[RecapCounter::checkboxesUnchecked] = clampDelta(delta.checkboxesUnchecked);
    // Keeps the counters from being all zero, so an edit whose four deltas are 0 still gets past
    // the early return in record.
    counters[RecapCounter::editCount] = 1;
    guarded(session, "edit", row.id, [&](db::Session& s) { record(s, row, counters); });
}

void RecapMetricsRecorder::recordThoughtCreated(db::Session& session, const db::Thought& row) {
    RecapCounters counters;
    counters[RecapCounter::wordsAdded] = clampDelta(notes::recapWordCount(row));
    counters[RecapCounter::thoughtCreatedCount] = 1;
    guarded(session, "created", row.id, [&](db::Session& s) { record(s, row, counters); });
}

void RecapMetricsRecorder::recordThoughtDeleted(db::Session& session, const db::Thought& row) {
    RecapCounters counters;
    counters[RecapCounter::thoughtDeletedCount] = 1;
    guarded(session, "deleted", row.id, [&](db::Session& s) { record(s, row, counters); });
}

void RecapMetricsRecorder::recordThoughtArchived(db::Session& session, const db::Thought& row) {
    RecapCounters counters;
    counters[RecapCounter::thoughtArchivedCount] = 1;
    guarded(session, "archived", row.id, [&](db::Session& s) { record(s, row, counters); });
}

void RecapMetricsRecorder::recordThoughtUnarchived(db::Session& session, const db::Thought& row) {
    RecapCounters counters;
    counters[RecapCounter::thoughtUnarchivedCount] = 1;
    guarded(session, "unarchived", row.id, [&](db::Session& s) { record(s, row, counters); });
}

// For events that arrive with just an id. A note that is gone or marked deleted gives nullopt, and
// the event is then not counted.
std::optional<db::Thought> RecapMetricsRecorder::liveThought(db::Session& session,
                                                             std::int64_t thoughtId) {
    const auto& t = database_.thoughts();
    auto row = session.selectSingleOrNull(t, {.where = t.id.equals(thoughtId)});
    return row && !row->deleted ? row : std::nullopt;
}

void RecapMetricsRecorder::recordOpen(db::Session& session, std::int64_t thoughtId) {
    guarded(session, "opened", thoughtId, [&](db::Session& s) {
        if (const auto row = liveThought(s, thoughtId)) {
            RecapCounters counters;
            counters[RecapCounter::openCount] = 1;
            record(s, *row, counters);
        }
    });
}

void RecapMetricsRecorder::recordTaskStatusChange(db::Session& session, const db::Thought& after,
                                                  const db::Thought& before) {
    RecapCounters counters;
    // Going from open to done gives 1 - 0 = 1 checked, and 0 - 1 = -1 clamped to 0 unchecked. If
    // the done state did not change, both are 0 and record returns without writing. A done row
    // that stops being a task counts as unchecked, because doneFlag requires isTask.
    counters[RecapCounter::checkboxesChecked] = clampDelta(doneFlag(after) - doneFlag(before));
    counters[RecapCounter::checkboxesUnchecked] = clampDelta(doneFlag(before) - doneFlag(after));
    guarded(session, "task status", after.id, [&](db::Session& s) { record(s, after, counters); });
}

void RecapMetricsRecorder::recordReadTime(db::Session& session, std::chrono::milliseconds duration,
                                          std::int64_t thoughtId) {
    // A zero or negative duration ends here, before a transaction is opened or the note is looked
    // up.
    if (duration.count() < 1) {
        return;
    }
    guarded(session, "read time", thoughtId, [&](db::Session& s) {
        if (const auto row = liveThought(s, thoughtId)) {
            RecapCounters counters;
            counters[RecapCounter::readMs] = clampDelta(duration.count());
            record(s, *row, counters);
        }
    });
}

}  // namespace kestrova::recaps
