// The single-purpose state changes of ThoughtsRepository: delete, archive, pin, move and the
// sensitive flag.
#include <algorithm>

#include "core/log/debug_log.h"
#include "db/query/errors.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_rows.h"
#include "notes/repositories/insights_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

namespace {

// The table is looked up first because a DELETE naming a table that does not exist is an SQL
// error, and that would roll back the whole deletion in deleteThought.
bool calendarSyncExists(db::Session& s) {
    return !s.select("SELECT name FROM sqlite_master WHERE type='table' AND name = 'calendar_sync'")
                .empty();
}

// Adds the bookkeeping columns to the caller's own. Callers pass the stored version plus one, so a
// row read at version 4 is written at 5.
void stampWrite(db::ColumnMap& columns, const DateTime& now, std::int64_t version,
                const std::string& device) {
    columns.add("updated_at", db::toSqlValue(now));
    columns.add("version", db::toSqlValue(version));
    columns.add("last_writer_device_id", db::toSqlValue(device));
}

}  // namespace

// Runs the deletion in one transaction and, if that fails on a corrupt database, tries a second
// path that puts a copy marked deleted in the row's place. An id with no row ends without an error
// and without notifyChanged. If both paths fail, the error of the first one reaches the caller.
Task<void> ThoughtsRepository::deleteThought(std::int64_t id) {
    const DateTime now = options_.clock();
    std::optional<db::Thought> read;
    std::exception_ptr failure;
    auto deleting = db_.transaction([this, id, now, &read](db::Session& s) {
        const auto& t = db_.thoughts();
        read = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
        std::vector<db::Thought> deleted;
        if (!read) {
            return deleted;
        }
        const std::string device = db::deviceId(s, db_);
        auto tombstone = [&](const db::Thought& row) {
            db::ColumnMap columns;
            columns.add("deleted", db::toSqlValue(true));
            stampWrite(columns, now, row.version + 1, device);
            s.update(t, columns, t.id.equals(row.id));
        };
        // For an insight, InsightsRepository does the deletion and returns the list of rows that
        // drives the calendar and recap steps below.
        if (read->isInsight) {
            deleted = InsightsRepository::tombstoneInsight(s, db_, device, id, now);
        } else if (!read->insightId) {
            // A plain note has no insight to update, so only its own row is marked. The list takes
            // the values read before the update, so the recap recorder sees the note as it was.
            tombstone(*read);
            deleted.push_back(*read);
        } else {
            // This note is a source of an insight. The link sync and the tombstone share the
            // transaction, so a failure in either undoes both.
            InsightsRepository::syncSourceLinks(s, db_, device, now, *read);
            db::tombstoneSourceThoughtRow(s, device, now, id);
            deleted.push_back(*read);
        }
        if (calendarSyncExists(s)) {
            for (const db::Thought& row : deleted) {
                s.customUpdate("DELETE FROM calendar_sync WHERE thought_id = ?", {row.id},
                               {{"calendar_sync", db::UpdateKind::remove}});
            }
        }
        // The recorder is optional. It is given the same session, so what it writes there is
        // rolled back together with the deletion.
        if (options_.recap != nullptr) {
            for (const db::Thought& row : deleted) {
                options_.recap->recordThoughtDeleted(s, row);
            }
        }
        return deleted;
    });
    bool wrote = false;
    try {
        wrote = !(co_await std::move(deleting)).empty();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is kept here and dealt
        // with after the block, where the fallback can be awaited.
        failure = std::current_exception();
    }
    if (!failure) {
        if (wrote) {
            notifyChanged();
        }
        co_return;
    }
    if (isDatabaseCorruptionError(failure)) {
        // The row is rebuilt as a bare tombstone: removing it outright would let the next sync
        // bring the note back from the other devices.
        auto fallback = db_.run([this, id, now](db::Session& s) {
            const auto& t = db_.thoughts();
            std::optional<db::Thought> row;
            try {
                row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
            } catch (...) {
            }
            // The copy has to be read before this removal, because the tombstone is built from
            // that copy.
            forceDeleteThoughtRow(s, id);
            if (!row) {
                return false;
            }
            db::Thought tombstone = *row;
            tombstone.deleted = true;
            tombstone.updatedAt = now;
            tombstone.version = row->version + 1;
            tombstone.lastWriterDeviceId = db::deviceId(s, db_);
            // Replacing, rather than plainly inserting, keeps a row still stored under this id
            // from failing the write with a key conflict.
            s.insert(t, tombstone.toCompanion(), db::InsertMode::insertOrReplace);
            if (options_.recap != nullptr) {
                options_.recap->recordThoughtDeleted(s, *row);
            }
            return true;
        });
        std::exception_ptr fallbackFailure;
        bool tombstoned = false;
        try {
            tombstoned = co_await std::move(fallback);
        } catch (...) {
            fallbackFailure = std::current_exception();
        }
        if (!fallbackFailure) {
            if (tombstoned) {
                notifyChanged();
            }
            co_return;
        }
        debugLog("Corruption fallback delete failed for thought " + std::to_string(id), {},
                 fallbackFailure);
    }
    debugLog("Failed to delete thought " + std::to_string(id), {}, failure);
    std::rethrow_exception(failure);
}

// A single change is a batch of one, so it gets the same checks, version guard and notification.
// The callbacks are passed on by value into the task, which lets callers hand over short-lived
// lambdas.
Task<void> ThoughtsRepository::changeState(
    std::int64_t id, bool missingIsNothing, std::function<bool(const db::Thought&)> unchanged,
    std::function<db::ColumnMap(const DateTime&)> columnsAt,
    void (RecapMetricsRecorder::*recap)(db::Session&, const db::Thought&)) {
    return changeStates({id}, missingIsNothing, std::move(unchanged), std::move(columnsAt), recap);
}

// Handles all ids in one transaction, so an exception at one id also undoes the writes before it.
// For each row, unchanged decides whether there is anything to do, columnsAt supplies the columns,
// and recap, unless null, is the recorder method called with the row as it was before the write.
// notifyChanged runs at most once per call, and not at all when every id was skipped.
Task<void> ThoughtsRepository::changeStates(
    std::vector<std::int64_t> ids, bool missingIsNothing,
    std::function<bool(const db::Thought&)> unchanged,
    std::function<db::ColumnMap(const DateTime&)> columnsAt,
    void (RecapMetricsRecorder::*recap)(db::Session&, const db::Thought&)) {
    // The clock is read once, so all rows of a batch carry the same updated_at.
    const DateTime now = options_.clock();
    auto writing = db_.transaction(
        [this, ids, now, missingIsNothing, unchanged, columnsAt, recap](db::Session& s) {
            const auto& t = db_.thoughts();
            bool wrote = false;
            for (const std::int64_t id : ids) {
                std::optional<db::Thought> row;
                if (missingIsNothing) {
                    row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
                } else {
                    row = s.selectSingle(t, {.where = t.id.equals(id)});
                }
                // An id given twice is read again after its first write. Archiving {5, 5}
                // therefore writes once: the second pass finds the note archived and moves on.
                if (!row || unchanged(*row)) {
                    continue;
                }
                db::ColumnMap columns = columnsAt(now);
                stampWrite(columns, now, row->version + 1, db::deviceId(s, db_));
                // Guarded by the version read in this transaction: the write lands on the row
                // checked.
                s.update(t, columns, t.id.equals(id) && t.version.equals(row->version));
                if (recap != nullptr && options_.recap != nullptr) {
                    (options_.recap->*recap)(s, *row);
                }
                wrote = true;
            }
            return wrote;
        });
    if (co_await std::move(writing)) {
        notifyChanged();
    }
}

namespace {

bool isArchived(const db::Thought& r) {
    return r.archived;
}
bool isLive(const db::Thought& r) {
    return !r.archived && !r.deleted;
}
// Being pinned has no flag of its own; the presence of a pin time is the state, so unpinning means
// setting pinned_at to null.
bool isPinned(const db::Thought& r) {
    return r.pinnedAt.has_value();
}
bool isUnpinned(const db::Thought& r) {
    return !r.pinnedAt.has_value();
}
db::ColumnMap archivedColumns(const DateTime& now) {
    db::ColumnMap c;
    c.add("archived", db::toSqlValue(true));
    c.add("archived_at", db::toSqlValue(now));
    return c;
}
// The flag and its time change together, so an unarchived row keeps no old archive time. The
// unnamed parameter is there to fit the columnsAt signature.
db::ColumnMap unarchivedColumns(const DateTime&) {
    db::ColumnMap c;
    c.add("archived", db::toSqlValue(false));
    c.add("archived_at", nullptr);
    return c;
}
db::ColumnMap pinnedColumns(const DateTime& now) {
    db::ColumnMap c;
    c.add("pinned_at", db::toSqlValue(now));
    return c;
}
db::ColumnMap unpinnedColumns(const DateTime&) {
    db::ColumnMap c;
    c.add("pinned_at", nullptr);
    return c;
}

}  // namespace

Task<void> ThoughtsRepository::archiveThought(std::int64_t id) {
    return archiveThoughts({id});
}

Task<void> ThoughtsRepository::unarchiveThought(std::int64_t id) {
    return unarchiveThoughts({id});
}

Task<void> ThoughtsRepository::pinThought(std::int64_t id) {
    return setThoughtsPinned({id}, true);
}

Task<void> ThoughtsRepository::unpinThought(std::int64_t id) {
    return setThoughtsPinned({id}, false);
}

Task<void> ThoughtsRepository::archiveThoughts(std::vector<std::int64_t> ids) {
    return changeStates(std::move(ids), false, isArchived, archivedColumns,
                        &RecapMetricsRecorder::recordThoughtArchived);
}

Task<void> ThoughtsRepository::unarchiveThoughts(std::vector<std::int64_t> ids) {
    return changeStates(std::move(ids), false, isLive, unarchivedColumns,
                        &RecapMetricsRecorder::recordThoughtUnarchived);
}

// Pinning a note that is already pinned leaves its pin time alone, because isPinned makes
// changeStates skip it. Neither direction is reported to the recap recorder.
Task<void> ThoughtsRepository::setThoughtsPinned(std::vector<std::int64_t> ids, bool pinned) {
    if (pinned) {
        return changeStates(std::move(ids), false, isPinned, pinnedColumns, nullptr);
    }
    return changeStates(std::move(ids), false, isUnpinned, unpinnedColumns, nullptr);
}

// Sets a given pin time instead of the current one, and skips the row only if it holds exactly
// that time. Called at 12:00 with 09:00, it writes 09:00 to pinned_at while updated_at gets 12:00.
Task<void> ThoughtsRepository::repinThoughtAt(std::int64_t id, DateTime pinnedAt) {
    return changeState(
        id, false, [pinnedAt](const db::Thought& r) { return r.pinnedAt == pinnedAt; },
        [pinnedAt](const DateTime&) {
            db::ColumnMap c;
            c.add("pinned_at", db::toSqlValue(pinnedAt));
            return c;
        },
        nullptr);
}

// Two empty river ids compare equal, so moving a note that has no river to no river writes
// nothing, while moving it out of river 4 does.
Task<void> ThoughtsRepository::moveThought(std::int64_t id, std::optional<std::int64_t> riverId) {
    return changeState(
        id, false, [riverId](const db::Thought& r) { return r.riverId == riverId; },
        [riverId](const DateTime&) {
            db::ColumnMap c;
            c.add("river_id", db::toSqlValue(riverId));
            return c;
        },
        nullptr);
}

// Unlike the other changes built on changeStates, this one passes over an id with no row. Deleted
// notes are left as they are too, so their version does not rise.
Task<void> ThoughtsRepository::setThoughtSensitive(std::int64_t id, bool isSensitive) {
    return changeState(
        id, true,
        [isSensitive](const db::Thought& r) { return r.deleted || r.isSensitive == isSensitive; },
        [isSensitive](const DateTime&) {
            db::ColumnMap c;
            c.add("is_sensitive", db::toSqlValue(isSensitive));
            return c;
        },
        nullptr);
}

// Gathers the note, its insight and the insight's other live sources, in the row form
// restoreThoughtRows takes. For note 7, a source of insight 3, that is 7, then 3, then the
// undeleted notes with insight id 3 other than 7. For insight 3 itself it is 3 and its live
// sources. The rows must be read before the deletion to hold the old values.
Task<std::vector<db::Thought>> ThoughtsRepository::rowsAffectedByDelete(std::int64_t id) {
    return db_.run([this, id](db::Session& s) {
        const auto& t = db_.thoughts();
        std::vector<db::Thought> rows;
        const auto note = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
        if (!note) {
            return rows;
        }
        rows.push_back(*note);
        // Zero stands for having no insight, and the result is then the note alone.
        const std::int64_t insightId = note->isInsight ? note->id : note->insightId.value_or(0);
        if (insightId == 0) {
            return rows;
        }
        if (insightId != note->id) {
            if (auto insight = s.selectSingleOrNull(t, {.where = t.id.equals(insightId)})) {
                rows.push_back(*insight);
            }
        }
        for (db::Thought& source :
             s.select(t, {.where = t.insightId.equals(insightId) && t.deleted.equals(false) &&
                                   t.id.notEquals(id)})) {
            rows.push_back(std::move(source));
        }
        return rows;
    });
}

// Puts earlier contents back as a new write instead of turning the version back: a snapshot at
// version 4 over a row now at 5 is stored as 6. True means every row was found, even if nothing
// differed; false means one was gone and none was restored.
Task<bool> ThoughtsRepository::restoreThoughtRows(std::vector<db::Thought> before) {
    const DateTime now = options_.clock();
    auto restoring = db_.transaction([this, before, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const std::string device = db::deviceId(s, db_);
        bool wrote = false;
        for (const db::Thought& old : before) {
            const auto current = s.selectSingleOrNull(t, {.where = t.id.equals(old.id)});
            if (!current) {
                // Throwing, rather than returning, makes the transaction roll back the rows
                // already restored in this loop.
                throw db::RowCountError("Thought " + std::to_string(old.id) + " is gone");
            }
            db::ColumnMap columns;
            const db::ColumnMap was = old.toColumnMap(false);
            const db::ColumnMap is = current->toColumnMap(false);
            for (const db::ColumnWrite& w : was) {
                // These columns differ after nearly any write or belong to the current row, so
                // they neither count as a difference nor get copied from the snapshot.
                if (w.column == "id" || w.column == "updated_at" || w.column == "version" ||
                    w.column == "last_writer_device_id" || w.column == "sensitive_changed_at") {
                    continue;
                }
                // Inside this loop now is the current column and hides the timestamp of the same
                // name, which stampWrite uses further down.
                const db::ColumnWrite* now = is.find(w.column);
                if (now == nullptr || now->value != w.value) {
                    columns.add(w.column, w.value);
                }
            }
            // A row that already matches its snapshot is left unwritten and keeps its version.
            if (columns.empty()) {
                continue;
            }
            stampWrite(columns, now, current->version + 1, device);
            s.update(t, columns, t.id.equals(old.id));
            wrote = true;
        }
        return wrote;
    });
    bool wrote = false;
    try {
        wrote = co_await std::move(restoring);
    } catch (const db::RowCountError&) {
        co_return false;
    }
    if (wrote) {
        notifyChanged();
    }
    co_return true;
}

}  // namespace kestrova::notes
