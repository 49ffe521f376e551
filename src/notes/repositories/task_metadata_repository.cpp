/*
 * Changes the status and schedule columns of a note, reading the stored row first so that an
 * update without effect can be dropped. Status changes are small functions from the stored note to
 * the wanted one, where an empty result means no write; writeStatusIn runs them, writes the
 * differences and informs the recorder. Schedule changes take their own path through
 * updateScheduleIn and do not reach the recorder. Methods ending in In work in the caller's
 * session, while the Task methods open a transaction around the same code.
 */
#include "notes/repositories/task_metadata_repository.h"

#include <chrono>

#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::notes {

namespace {

// Converts to UTC before testing the year, so the limit applies to the stored instant: 23:30 on
// the last day of 9999, one hour behind UTC, is already year 10000 and is replaced by now. An
// absent date stays absent.
std::optional<DateTime> normalised(const std::optional<DateTime>& date, const DateTime& now) {
    if (!date) {
        return std::nullopt;
    }
    const DateTime utc = date->toUtc();
    return (utc.year() < 1 || utc.year() > 9999) ? now.toUtc() : utc;
}

// Equal as stored: whole seconds of the instant.
bool sameStored(const std::optional<DateTime>& a, const std::optional<DateTime>& b) {
    return db::toSqlValue(a) == db::toSqlValue(b);
}

void stamp(db::ColumnMap& c, const DateTime& now, std::int64_t version, const std::string& device) {
    c.add("updated_at", db::toSqlValue(now));
    c.add("version", version);
    c.add("last_writer_device_id", device);
}

// Only these three columns are carried over from after. A StatusChange that alters another field
// of the note would have that change left unwritten.
db::ColumnMap statusColumns(const db::Thought& before, const db::Thought& after) {
    db::ColumnMap c;
    c.add("status", after.status);
    if (after.isTask != before.isTask) {
        c.add("is_task", db::toSqlValue(after.isTask));
    }
    if (!sameStored(after.completedAt, before.completedAt)) {
        c.add("completed_at", db::toSqlValue(after.completedAt));
    }
    return c;
}

}  // namespace

// The status is not looked at, so a note with only a status does not count. Optional fields count
// by presence, so even an empty reminder context does.
bool TaskMetadataRepository::hasTaskMetadata(const db::Thought& n) {
    return n.isTask || n.dueDate || n.startDate || n.endDate || n.completedAt || n.reminderAt ||
           n.reminderContext;
}

void TaskMetadataRepository::writeStatusIn(db::Session& s, std::int64_t thoughtId,
                                           const StatusChange& next, const DateTime& now) {
    const std::string device = db::deviceId(s, db_);
    const auto& t = db_.thoughts();
    const db::Thought before = s.selectSingle(t, {.where = t.id.equals(thoughtId)});
    const auto after = next(before, now);
    // No result means the note already has the wanted state: the version stays and the recorder is
    // not called.
    if (!after) {
        return;
    }
    db::ColumnMap c = statusColumns(before, *after);
    stamp(c, now, before.version + 1, device);
    s.update(t, c, t.id.equals(thoughtId));
    // Runs in the same session as the update, so the counters and the status are committed or
    // rolled back together.
    if (recorder_ != nullptr) {
        recorder_->recordTaskStatusChange(s, *after, before);
    }
}

Task<void> TaskMetadataRepository::writeStatus(std::int64_t thoughtId, StatusChange next) {
    const DateTime now = clock_();
    auto writing = db_.transaction(
        [this, thoughtId, next, now](db::Session& s) { writeStatusIn(s, thoughtId, next, now); });
    co_await std::move(writing);
}

// Only "done" carries a completion time; any other status clears it. The function always returns a
// note, so setting the same status again still writes, and a repeated "done" takes the new time.
// The task flag is left as stored.
Task<void> TaskMetadataRepository::setStatus(std::int64_t thoughtId, std::string status) {
    return writeStatus(thoughtId, [status](const db::Thought& before, const DateTime& now) {
        db::Thought after = before;
        after.status = status;
        after.completedAt = status == "done" ? std::optional<DateTime>(now) : std::nullopt;
        return std::optional<db::Thought>(after);
    });
}

// Decides from the status the caller passes, not from the stored one. Anything other than "open"
// turns into "open".
Task<void> TaskMetadataRepository::toggleStatus(std::int64_t thoughtId, std::string currentStatus) {
    return setStatus(thoughtId, currentStatus == "open" ? "done" : "open");
}

namespace {

std::optional<db::Thought> openTaskOf(const db::Thought& before, const DateTime&) {
    if (before.isTask && before.status == "open") {
        return std::nullopt;
    }
    db::Thought after = before;
    after.status = "open";
    after.isTask = true;
    return after;
}

std::optional<db::Thought> plainNoteOf(const db::Thought& before, const DateTime&) {
    // A leftover completion time is enough to require a write, even on a note that is already
    // plain and open. Due, start, end and reminder are not touched.
    if (!before.isTask && before.status == "open" && !before.completedAt) {
        return std::nullopt;
    }
    db::Thought after = before;
    after.status = "open";
    after.isTask = false;
    after.completedAt.reset();
    return after;
}

}  // namespace

Task<void> TaskMetadataRepository::markOpenTask(std::int64_t thoughtId) {
    return writeStatus(thoughtId, openTaskOf);
}

Task<void> TaskMetadataRepository::unmarkTask(std::int64_t thoughtId) {
    return writeStatus(thoughtId, plainNoteOf);
}

void TaskMetadataRepository::markOpenTaskIn(db::Session& s, std::int64_t thoughtId) {
    writeStatusIn(s, thoughtId, openTaskOf, clock_());
}

void TaskMetadataRepository::unmarkTaskIn(db::Session& s, std::int64_t thoughtId) {
    writeStatusIn(s, thoughtId, plainNoteOf, clock_());
}

// Takes completedAt as given instead of deriving it from the status, so an earlier completion time
// can be put back exactly. The write still gets a new updated_at and a raised version.
void TaskMetadataRepository::updateTaskFieldsIn(db::Session& s, std::int64_t thoughtId, bool isTask,
                                                std::string status,
                                                std::optional<DateTime> completedAt) {
    writeStatusIn(
        s, thoughtId,
        [isTask, status, completedAt](const db::Thought& before,
                                      const DateTime&) -> std::optional<db::Thought> {
            if (before.isTask == isTask && before.status == status &&
                sameStored(before.completedAt, completedAt)) {
                return std::nullopt;
            }
            db::Thought after = before;
            after.isTask = isTask;
            after.status = status;
            after.completedAt = completedAt;
            return after;
        },
        clock_());
}

Task<void> TaskMetadataRepository::updateSchedule(std::int64_t thoughtId, ScheduleUpdate u) {
    auto writing = db_.transaction(
        [this, thoughtId, u](db::Session& s) { updateScheduleIn(s, thoughtId, u); });
    co_await std::move(writing);
}

// For each field a clear flag wins over a value, and a field with neither keeps what is stored.
// Start and end are settled as a pair first, because changing one can make the other invalid.
void TaskMetadataRepository::updateScheduleIn(db::Session& s, std::int64_t thoughtId,
                                              const ScheduleUpdate& u) {
    const DateTime now = clock_();
    {
        const std::string device = db::deviceId(s, db_);
        const auto& t = db_.thoughts();
        const db::Thought stored = s.selectSingle(t, {.where = t.id.equals(thoughtId)});
        const auto due = normalised(u.dueDate, now);
        const auto start = normalised(u.startDate, now);
        const auto end = normalised(u.endDate, now);
        const auto reminder = normalised(u.reminderAt, now);
        std::optional<std::string> context;
        if (u.reminderContext) {
            context = std::string(text::trim(*u.reminderContext));
        }
        const auto oldStart = stored.startDate;
        const auto oldEnd = stored.endDate;
        const auto newStart = u.clearStartDate ? std::nullopt : (start ? start : oldStart);
        auto newEnd = u.clearEndDate ? std::nullopt : (end ? end : oldEnd);
        bool repaired = false;
        // An end that is not after the start is rebuilt from the start, keeping the stored length
        // if that is at least 900 seconds. Stored 10:00 to 11:00 with a new start of 12:00 gives
        // 13:00; stored 10:00 to 10:05 gives 12:15.
        if (newStart && newEnd && !newEnd->isAfter(*newStart)) {
            Duration span = std::chrono::seconds(900);
            if (oldStart && oldEnd && oldEnd->isAfter(*oldStart) &&
                *oldEnd - *oldStart >= std::chrono::seconds(900)) {
                span = *oldEnd - *oldStart;
            }
            newEnd = newStart->add(span);
            repaired = true;
        }
        db::ColumnMap c;
        std::optional<DateTime> finalDue = stored.dueDate;
        if (due || u.clearDueDate) {
            finalDue = u.clearDueDate ? std::nullopt : due;
        }
        std::optional<DateTime> finalReminder = stored.reminderAt;
        if (reminder || u.clearReminderAt) {
            finalReminder = u.clearReminderAt ? std::nullopt : reminder;
        }
        std::optional<std::string> finalContext = stored.reminderContext;
        // Clearing the reminder also drops its context, which has no use alone. A context that is
        // blank after trimming clears the stored one.
        if (context || u.clearReminderContext || u.clearReminderAt) {
            finalContext =
                (u.clearReminderAt || u.clearReminderContext || !context || context->empty())
                    ? std::nullopt
                    : context;
        }
        std::optional<DateTime> finalStart = stored.startDate;
        if (start || u.clearStartDate) {
            finalStart = newStart;
        }
        std::optional<DateTime> finalEnd = stored.endDate;
        // The end is also written when the caller changed only the start and the repair above
        // moved the stored end; otherwise the row would keep a range that ends before it starts.
        if (end || u.clearEndDate || (repaired && oldEnd && !sameStored(newEnd, oldEnd))) {
            finalEnd = newEnd;
        }
        // Compared in stored form, after normalising and repair, so resending the same schedule
        // does not raise the version.
        if (sameStored(finalDue, stored.dueDate) && sameStored(finalReminder, stored.reminderAt) &&
            finalContext == stored.reminderContext && sameStored(finalStart, stored.startDate) &&
            sameStored(finalEnd, stored.endDate)) {
            return;
        }
        c.add("due_date", db::toSqlValue(finalDue));
        c.add("reminder_at", db::toSqlValue(finalReminder));
        c.add("reminder_context", db::toSqlValue(finalContext));
        c.add("start_date", db::toSqlValue(finalStart));
        c.add("end_date", db::toSqlValue(finalEnd));
        stamp(c, now, stored.version + 1, device);
        s.update(t, c, t.id.equals(thoughtId));
    }
}

}  // namespace kestrova::notes
