/*
 * Restores notes and deletes them for good, each call in one database transaction. The clock is
 * read once before the transaction starts, so rows stamped together share one time, and restoring
 * an insight uses that time to find the sources that went with it. A delete takes one of three
 * ways, for an insight, for a source of an insight or for a plain note, and then empties the text
 * of the rows it changed.
 */
#include "features/archive/services/archive_repository.h"

#include "db/database_provider.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/thought_rows.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::archive {

namespace {

// Adds the sync columns to an update that the caller is still building. The version is stored as
// given, so callers pass the row's version plus one.
void stamp(db::ColumnMap& columns, const DateTime& now, std::int64_t version,
           const std::string& device) {
    columns.add("updated_at", db::toSqlValue(now));
    columns.add("version", db::toSqlValue(version));
    columns.add("last_writer_device_id", db::toSqlValue(device));
}

// The text a permanent delete takes away; the tombstone keeps only what sync needs.
void clearContent(db::Session& s, const db::AppDatabase& database, std::int64_t id) {
    // The two body texts become empty strings while the other columns become null. updated_at and
    // version are left out on purpose of the update's columns, so emptying the text does not
    // disturb the time that restoreThought compares.
    const auto& t = database.thoughts();
    db::ColumnMap columns;
    columns.add("title", nullptr);
    columns.add("preview", nullptr);
    columns.add("body", db::toSqlValue(std::string()));
    columns.add("body_json", nullptr);
    columns.add("body_plaintext", db::toSqlValue(std::string()));
    s.update(t, columns, t.id.equals(id));
}

// Worker side of one permanent delete; nothing for a missing or already deleted note.
void deleteOnWorker(db::Session& s, const db::AppDatabase& database, const std::string& device,
                    const DateTime& now, std::int64_t id) {
    const auto& t = database.thoughts();
    const auto row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
    // This also covers an id listed twice and a source already taken by its insight: the second
    // pass finds the row deleted and does not raise its version again.
    if (!row || row->deleted) {
        return;
    }
    std::vector<std::int64_t> changed;
    // Deleting an insight can change several rows, so the ids that come back are collected and the
    // loop at the end empties the text of each one.
    if (row->isInsight) {
        for (const db::Thought& r :
             notes::InsightsRepository::tombstoneInsight(s, database, device, id, now)) {
            changed.push_back(r.id);
        }
    } else if (row->insightId) {
        // A source leaves its insight first, so the insight's citations close the gap.
        notes::InsightsRepository::syncSourceLinks(s, database, device, now, *row);
        db::tombstoneSourceThoughtRow(s, device, now, id);
        changed.push_back(id);
    } else {
        db::ColumnMap columns;
        columns.add("deleted", db::toSqlValue(true));
        stamp(columns, now, row->version + 1, device);
        s.update(t, columns, t.id.equals(id));
        changed.push_back(id);
    }
    for (std::int64_t changedId : changed) {
        clearContent(s, database, changedId);
    }
}

}  // namespace

Task<void> ArchiveRepository::restoreThought(std::int64_t id) {
    const DateTime now = clock_();
    auto restoring = db_.transaction([this, id, now](db::Session& s) {
        const auto& t = db_.thoughts();
        const auto row = s.selectSingleOrNull(t, {.where = t.id.equals(id)});
        if (!row || (!row->archived && !row->deleted)) {
            return;
        }
        const std::string device = db::deviceId(s, db_);
        // Clears both flags whichever of them was set, and counts up from the version that was
        // read, so version 4 is written as 5.
        const auto restore = [&](const db::Thought& r) {
            db::ColumnMap columns;
            columns.add("archived", db::toSqlValue(false));
            columns.add("archived_at", nullptr);
            columns.add("deleted", db::toSqlValue(false));
            stamp(columns, now, r.version + 1, device);
            s.update(t, columns, t.id.equals(r.id));
        };
        // A source deleted on its own at another time does not match and stays deleted. The row
        // was read before any update here, so it still holds the deletion time for this query.
        if (row->isInsight && row->deleted) {
            // The sources tombstoned together with the insight carry its deletion time.
            for (const db::Thought& source :
                 s.select(t, {.where = t.insightId.equals(id) && t.deleted.equals(true) &&
                                       t.updatedAt.equals(row->updatedAt)})) {
                restore(source);
            }
        }
        restore(*row);
    });
    co_await std::move(restoring);
}

Task<void> ArchiveRepository::deletePermanently(std::int64_t id) {
    return deleteManyPermanently({id});
}

// The ids are taken by value because a coroutine can outlive the caller's list; deletePermanently,
// for one, passes a temporary.
Task<void> ArchiveRepository::deleteManyPermanently(std::vector<std::int64_t> ids) {
    if (ids.empty()) {
        co_return;
    }
    const DateTime now = clock_();
    // An exception in the callback leaves the whole batch undone, so a list of five notes is never
    // left with only two of them deleted.
    auto deleting = db_.transaction([this, ids = std::move(ids), now](db::Session& s) {
        const std::string device = db::deviceId(s, db_);
        // Each row is read again in turn: an insight earlier in the list may already have
        // taken a later source with it.
        for (std::int64_t id : ids) {
            deleteOnWorker(s, db_, device, now, id);
        }
    });
    co_await std::move(deleting);
}

const Provider<std::shared_ptr<ArchiveRepository>> archiveRepositoryProvider(
    [](Ref& ref) { return std::make_shared<ArchiveRepository>(*ref.watch(databaseProvider)); },
    {.name = "archiveRepositoryProvider"});

}  // namespace kestrova::archive
