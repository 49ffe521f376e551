#include "features/cloud_sync/import/import_pass.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

#include "core/log/debug_log.h"
#include "features/cloud_sync/import/sync_merge_rule.h"
#include "features/cloud_sync/models/sync_values.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::int64_t kProgressStep = 25;

std::vector<const SyncRow*> rowsOf(const std::vector<SyncRow>& rows, std::string_view table) {
    std::vector<const SyncRow*> out;
    for (const SyncRow& row : rows) {
        if (row.tableName == table) {
            out.push_back(&row);
        }
    }
    return out;
}

bool isInsightRow(const SyncRow& row) {
    const auto it = row.data.is_object() ? row.data.find("isInsight") : row.data.end();
    return it != row.data.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

const std::vector<std::string>& knownSyncTables() {
    static const std::vector<std::string> tables = {"thoughts",
                                                    "rivers",
                                                    "ai_chats",
                                                    "ai_chat_messages",
                                                    "user_settings",
                                                    "thought_activities",
                                                    "media_assets",
                                                    "semantic_vectors",
                                                    "notification_preferences",
                                                    "notification_occurrences",
                                                    "recap_daily_thought_metrics",
                                                    "recap_cards",
                                                    "ai_memory_entries",
                                                    "ai_skills",
                                                    "companion_friendship",
                                                    "custom_themes"};
    return tables;
}

RowBasics rowBasics(const SyncRow& row) {
    RowBasics basics;
    basics.updatedAt = row.updatedAt.toUtc();
    basics.updatedMillis = basics.updatedAt.epochMillis();
    basics.version = std::max<std::int64_t>(row.version, 1);
    basics.writer = normalizedWriterId(row.lastWriterDeviceId);
    return basics;
}

ImportPass::ImportPass(db::Session& session, const db::GeneratedTables& tables,
                       ImportPassOptions options)
    : session_(session), tables_(tables), options_(std::move(options)) {}

bool ImportPass::isForced(const SyncRow& row) const {
    return isForcedRowKey(options_.forcedRowKeys, row.tableName, row.rowId);
}

RowWriteStamp ImportPass::stampFor(const SensitiveFlagMerge& merge, const SyncRow& row) const {
    const RowBasics basics = rowBasics(row);
    return writeStampFor(merge, basics.writer, basics.updatedAt, basics.version, options_.deviceId,
                         options_.clock());
}

void ImportPass::recordRowFailure(const DateTime& updatedAt,
                                  const std::optional<std::string>& rowKey) {
    ++counters_.failedRows;
    const DateTime utc = updatedAt.toUtc();
    if (!counters_.earliestFailedUpdatedAt || utc.isBefore(*counters_.earliestFailedUpdatedAt)) {
        counters_.earliestFailedUpdatedAt = utc;
    }
    if (rowKey) {
        const auto it = options_.serverSeqByRowKey.find(*rowKey);
        if (it != options_.serverSeqByRowKey.end() &&
            (!counters_.earliestFailedServerSeq ||
             it->second < *counters_.earliestFailedServerSeq)) {
            counters_.earliestFailedServerSeq = it->second;
        }
    }
}

void ImportPass::advanceProgress(std::int64_t by) {
    counters_.processed += by;
    if (!options_.onProgress) {
        return;
    }
    if (counters_.processed >= options_.batchSize ||
        counters_.processed - counters_.lastReported >= kProgressStep) {
        counters_.lastReported = counters_.processed;
        options_.onProgress(counters_.processed);
    }
}

bool ImportPass::writesOneStatement(const SyncRow& row, Importer importer) const {
    // A live note this device has never stored (the pass-wide cache covers its sync id and holds
    // no row for it) takes importThought's insert path, whose one write is its INSERT.
    return importer == &ImportPass::importThought && !row.deleted && row.data.is_object() &&
           thoughtSyncIds_.contains(row.rowId) && !thoughtsBySyncId_.contains(row.rowId);
}

void ImportPass::newNoteTriggersOff(bool newNote) {
    // The only triggers an insert into the notes fires are the full-text index's, dropped while
    // the batch's index waits, and the sensitive clock's, whose stamp the insert writes itself
    // (importThought). With a trigger on the table SQLite keeps a statement journal for every
    // insert (a copy of each page it changes) and runs the trigger's program for every row:
    // about a fifth of a new note's insert. Each switch makes the connection prepare its
    // statements again, so the triggers stay off over a run of new notes (a first download's
    // page is one run) and come back for the first row that may update or delete a note.
    if (newNote && deferringNoteIndex_ && newNotesWithoutTriggers_) {
        if (!triggersOff_) {
            triggersOff_.emplace(session_);
        }
        // The status check (an IN list of three) builds and drops a table in memory at every
        // insert: about a tenth of a new note's insert. The pass checks the values itself.
        if (!checksOff_ && newNotesWithoutChecks_) {
            checksOff_.emplace(session_);
        }
    } else {
        checksOff_.reset();
        triggersOff_.reset();
    }
}

ImportPass::ChecksOff::ChecksOff(db::Session& session) : session_(session) {
    sqlite3_exec(session_.handle(), "PRAGMA ignore_check_constraints=1", nullptr, nullptr, nullptr);
}

ImportPass::ChecksOff::~ChecksOff() {
    sqlite3_exec(session_.handle(), "PRAGMA ignore_check_constraints=0", nullptr, nullptr, nullptr);
}

bool ImportPass::importOne(const SyncRow& row, Importer importer) {
    const std::size_t links = pendingLinks_.size();
    const std::size_t deferred = deferredRows_.size();
    // Outside the row's savepoint, so a row that fails cannot take other notes' entries with it.
    indexBeforeChanging(row);
    try {
        const bool oneStatement = writesOneStatement(row, importer);
        newNoteTriggersOff(oneStatement);
        if (oneStatement) {
            // SQLite undoes a statement that fails, and the row writes nothing else: it needs no
            // savepoint of its own. Every row of a first download is such a row, and the
            // savepoint's two statements and its copies of the pages the insert touched were
            // about a tenth of the import's time (bench_sync_import).
            (this->*importer)(row);
            return true;
        }
        // A savepoint per row: a row that fails leaves nothing of itself behind.
        session_.transaction([&](db::Session&) {
            if (!row.data.is_object()) {
                throw SyncFormatException("data must be a map for table " + row.tableName);
            }
            (this->*importer)(row);
        });
        return true;
    } catch (const std::exception& error) {
        if (session_.inTransaction() && sqlite3_get_autocommit(session_.handle()) != 0) {
            // SQLite rolled the whole batch back itself (a full disk or an I/O error in a
            // statement without a journal of its own): nothing of the batch is stored, and going
            // on would write the next rows outside any transaction. The batch fails as a whole.
            throw;
        }
        debugLog("Sync import skipped " + rowKey(row.tableName, row.rowId), "SYNC_IMPORT",
                 error.what());
    }
    pendingLinks_.resize(links);
    if (deferredRows_.size() > deferred) {
        deferredRows_.resize(deferred);
        deferredRowKeys_.erase(rowKey(row.tableName, row.rowId));
    }
    // The caches may hold what the rolled-back savepoint wrote; read the row again.
    if (row.tableName == "thoughts") {
        placedThoughts_.erase(row.rowId);  // what the row wrote is undone
        thoughtsBySyncId_.erase(row.rowId);
        thoughtSyncIds_.erase(row.rowId);
        findThought(row.rowId);
        thoughtSyncIds_.insert(row.rowId);
    } else if (row.tableName == "rivers") {
        riversBySyncId_.erase(row.rowId);
        riverSyncIds_.erase(row.rowId);
        findRiver(row.rowId);
        riverSyncIds_.insert(row.rowId);
    }
    return false;
}

void ImportPass::importEach(const std::vector<const SyncRow*>& rows, Importer importer) {
    for (const SyncRow* row : rows) {
        if (importOne(*row, importer)) {
            ++counters_.imported;
        } else {
            ++counters_.skipped;
            recordRowFailure(row->updatedAt, rowKey(row->tableName, row->rowId));
        }
        advanceProgress();
    }
}

void ImportPass::importChosen(const std::vector<const SyncRow*>& rows, Importer importer) {
    if (rows.empty()) {
        return;
    }
    std::vector<const SyncRow*> candidates;
    for (const SyncRow* row : rows) {
        if (row->rowId == kSingletonRowId) {
            candidates.push_back(row);
        }
    }
    if (candidates.empty()) {
        candidates = rows;
    }
    const SyncRow* winner = candidates.front();
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const SyncRow* candidate = candidates[i];
        const RowBasics c = rowBasics(*candidate);
        const RowBasics w = rowBasics(*winner);
        if (shouldAcceptIncomingVersion(candidate->rowId > winner->rowId, c.writer, c.updatedAt,
                                        c.version, w.writer, w.updatedAt, w.version,
                                        candidate->tableName)) {
            winner = candidate;
        }
    }
    if (importOne(*winner, importer)) {
        ++counters_.imported;
    } else {
        ++counters_.skipped;
        recordRowFailure(winner->updatedAt, rowKey(winner->tableName, winner->rowId));
    }
    advanceProgress(static_cast<std::int64_t>(rows.size()));
}

void ImportPass::importBatch(const std::vector<SyncRow>& rows) {
    fillCaches(rows);
    importEach(rowsOf(rows, "custom_themes"), &ImportPass::importCustomTheme);
    importChosen(rowsOf(rows, "user_settings"), &ImportPass::importUserSettings);
    importChosen(rowsOf(rows, "notification_preferences"),
                 &ImportPass::importNotificationPreferences);
    importEach(rowsOf(rows, "companion_friendship"), &ImportPass::importCompanionFriendship);
    importEach(rowsOf(rows, "ai_chats"), &ImportPass::importAiChat);

    auto rivers = rowsOf(rows, "rivers");
    sortByCreationThenSyncId(rivers);
    importEach(rivers, &ImportPass::importRiver);

    auto thoughts = rowsOf(rows, "thoughts");
    sortByCreationThenSyncId(thoughts, &isInsightRow);
    beginDeferredNoteIndex(thoughts.size());
    importEach(thoughts, &ImportPass::importThought);
    newNoteTriggersOff(false);
    endDeferredNoteIndex();

    if (!pendingHistory_.empty()) {
        if (options_.editor != nullptr) {
            options_.editor->seedImportedNotes(session_, pendingHistory_);
        }
        pendingHistory_.clear();
    }

    for ([[maybe_unused]] const SyncRow* row : rowsOf(rows, "semantic_vectors")) {
        ++counters_.skipped;
        advanceProgress();
    }
    importEach(rowsOf(rows, "media_assets"), &ImportPass::importMediaAsset);
    importEach(rowsOf(rows, "thought_activities"), &ImportPass::importThoughtActivity);
    importEach(rowsOf(rows, "notification_occurrences"), &ImportPass::importNotificationOccurrence);
    importEach(rowsOf(rows, "recap_daily_thought_metrics"), &ImportPass::importRecapDailyMetric);
    importEach(rowsOf(rows, "recap_cards"), &ImportPass::importRecapCard);

    std::vector<const SyncRow*> aiRows;
    for (const SyncRow& row : rows) {
        if (row.tableName == "ai_memory_entries" || row.tableName == "ai_skills") {
            aiRows.push_back(&row);
        }
    }
    importEach(aiRows, &ImportPass::importAiMemoryOrSkill);
    importEach(rowsOf(rows, "ai_chat_messages"), &ImportPass::importAiChatMessage);

    const auto& known = knownSyncTables();
    for (const SyncRow& row : rows) {
        if (std::find(known.begin(), known.end(), row.tableName) == known.end()) {
            ++counters_.skipped;
            advanceProgress();
        }
    }
    relinkRiverParents(rows);
    relinkThoughtRivers(rows);
}

void ImportPass::importAiMemoryOrSkill(const SyncRow& row) {
    if (row.tableName == "ai_memory_entries") {
        importAiMemoryEntry(row);
    } else {
        importAiSkill(row);
    }
}

void ImportPass::deferRow(const SyncRow& row) {
    deferredRowKeys_.insert(rowKey(row.tableName, row.rowId));
    deferredRows_.push_back(row);
}

void ImportPass::writeSensitiveFlag(std::string_view table, std::int64_t id,
                                    const SensitiveState& state) {
    const std::string sql = "UPDATE " + std::string(table) +
                            " SET is_sensitive = ?, sensitive_changed_at = ? WHERE id = ?";
    session_.customUpdate(
        sql, {db::toSqlValue(state.isSensitive), db::toSqlValue(state.changedAtMs), id},
        {{std::string(table), db::UpdateKind::update}});
}

}  // namespace kestrova::cloud_sync
