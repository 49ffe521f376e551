// The full-text index of notes a batch brings in. FTS5 writes its pending terms out at every
// statement, so a first sync that inserted thousands of notes one by one spent about a third of
// its inserts there. While the batch's notes are imported, the index's insert trigger is dropped
// (inside the import's transaction: a failure rolls the drop back with everything else); the new
// notes enter the index up to a thousand per statement at the end of the notes, and before any row
// of the batch changes one of them again (the update trigger must only ever see indexed notes),
// and the trigger is made again before anything else writes notes.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "db/fts/thoughts_fts.h"
#include "features/cloud_sync/import/import_pass.h"

namespace kestrova::cloud_sync {
namespace {

constexpr std::size_t kNotesBeforeDeferring = 64;
// A download page's notes in one statement: in slices of 400 a page's import took about a
// fifth longer (one more segment written and merged per slice).
constexpr std::size_t kNotesPerIndexStatement = 1000;
constexpr std::string_view kInsertTrigger = "thoughts_fts_ai";

// The trigger exactly as the schema makes it.
const std::string& insertTriggerStatement() {
    for (const std::string& statement : db::ftsObjectStatements()) {
        if (statement.find(std::string("TRIGGER IF NOT EXISTS ") + std::string(kInsertTrigger)) !=
            std::string::npos) {
            return statement;
        }
    }
    throw std::logic_error("The full-text insert trigger is not in the schema");
}

}  // namespace

bool ImportPass::beginDeferredNoteIndex(std::size_t noteRows) {
    if (noteRows < kNotesBeforeDeferring || !session_.inTransaction()) {
        return false;
    }
    const auto found = session_.select(
        "SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name = ?",
        {std::string(kInsertTrigger)});
    if (found.empty() || found.front().read<std::int64_t>("n") == 0) {
        return false;  // no index to keep (a damaged or older schema): nothing to defer
    }
    insertTriggerStatement();  // known before the trigger goes
    session_.execute("DROP TRIGGER " + std::string(kInsertTrigger));
    deferringNoteIndex_ = true;
    newNotesWithoutTriggers_ = onlyKnownNoteTriggers();
    newNotesWithoutChecks_ = newNotesWithoutTriggers_ && onlyKnownNoteChecks();
    return true;
}

bool ImportPass::onlyKnownNoteChecks() {
    // The CHECK constraints the schema gives the notes' table, which insertNote checks a new
    // note's values against itself. A table made with any other (a later version's, an older
    // file's text) keeps SQLite's checks on.
    static const std::vector<std::string> known = {
        "CHECK (status IN ('open', 'done', 'cancelled'))",
        R"(CHECK ("is_task" IN (0, 1)))",
        R"(CHECK ("is_insight" IN (0, 1)))",
        R"(CHECK ("source_quick_absorbed" IN (0, 1)))",
        R"(CHECK ("archived" IN (0, 1)))",
        R"(CHECK ("is_sensitive" IN (0, 1)))",
        R"(CHECK ("deleted" IN (0, 1)))",
    };
    const auto rows =
        session_.select("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'thoughts'");
    if (rows.size() != 1) {
        return false;
    }
    const std::string sql = rows.front().read<std::string>("sql");
    std::size_t checks = 0;
    for (std::size_t at = sql.find("CHECK"); at != std::string::npos;
         at = sql.find("CHECK", at + 1)) {
        ++checks;
    }
    return checks == known.size() &&
           std::all_of(known.begin(), known.end(), [&](const std::string& check) {
               return sql.find(check) != std::string::npos;
           });
}

bool ImportPass::onlyKnownNoteTriggers() {
    // The schema's triggers on the notes once the index's insert trigger is gone: of them only
    // the sensitive clock's acts on an insert, and the insert writes its stamp itself. A trigger
    // the file holds beside them (made by a later version, or by hand) keeps the triggers on.
    static const std::set<std::string> known = {
        "thoughts_fts_ad",
        "thoughts_fts_au",
        "thoughts_sensitive_clock_ai",
        "thoughts_sensitive_clock_au",
        "thought_drafts_keep_base",
        "thought_drafts_keep_base_delete",
    };
    for (const auto& row : session_.select(
             "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'thoughts'")) {
        if (!known.contains(row.read<std::string>("name"))) {
            return false;
        }
    }
    return true;
}

void ImportPass::indexDeferredNotes() {
    std::vector<std::int64_t> ids(unindexedNoteIds_.begin(), unindexedNoteIds_.end());
    for (std::size_t at = 0; at < ids.size(); at += kNotesPerIndexStatement) {
        const std::size_t count = std::min(kNotesPerIndexStatement, ids.size() - at);
        std::string sql =
            "INSERT INTO thoughts_fts(rowid, title, body_plaintext, preview, river_id) "
            "SELECT id, title, body_plaintext, preview, river_id FROM thoughts "
            "WHERE COALESCE(deleted, 0) = 0 AND id IN (";
        std::vector<db::SqlValue> args;
        args.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            sql += i == 0 ? "?" : ",?";
            args.emplace_back(ids[at + i]);
        }
        sql += ")";
        session_.runUpdate(sql, args);
    }
    unindexedNoteIds_.clear();
}

void ImportPass::endDeferredNoteIndex() {
    if (!deferringNoteIndex_) {
        return;
    }
    indexDeferredNotes();
    session_.execute(insertTriggerStatement());
    deferringNoteIndex_ = false;
    newNotesWithoutTriggers_ = false;
    newNotesWithoutChecks_ = false;
}

void ImportPass::indexBeforeChanging(const SyncRow& row) {
    if (!deferringNoteIndex_ || row.tableName != "thoughts" || unindexedNoteIds_.empty()) {
        return;
    }
    const auto cached = thoughtsBySyncId_.find(row.rowId);
    if (cached != thoughtsBySyncId_.end() && unindexedNoteIds_.contains(cached->second.id)) {
        indexDeferredNotes();
    }
}

}  // namespace kestrova::cloud_sync
