/*
 * Keeps a draft's base available when the note row it refers to changes, is deleted or is merged
 * into another. Two triggers do this inside SQLite, so code that writes notes need not know about
 * drafts. moveThoughtDraft makes the same copy itself, because giving a draft another thought_id
 * fires neither trigger.
 */
#include "db/tables/thought_drafts.h"

#include "db/tables/detail/free_table.h"

namespace kestrova::db {

void clearThoughtDraft(Session& session, std::int64_t thoughtId) {
    const auto& table = detail::freeTable<ThoughtDraftsTable>();
    session.deleteWhere(table, table.thoughtId.equals(thoughtId));
}

Task<void> clearThoughtDraft(Database& db, std::int64_t thoughtId) {
    // The id is captured by value because the job may run after this call has returned.
    return db.run([thoughtId](Session& s) { clearThoughtDraft(s, thoughtId); });
}

namespace {

// The update trigger has this name and the delete trigger adds `_delete`; creation and the check
// both build the names from here.
constexpr const char* kDraftBaseTrigger = "thought_drafts_keep_base";

// The draft's base taken from the note row as it is before the change (`old`).
constexpr const char* kKeepBase =
    "UPDATE thought_drafts SET base_title = old.title, base_body = old.body, "
    "base_body_json = old.body_json, base_body_format = old.body_format, "
    "base_body_plaintext = old.body_plaintext WHERE thought_id = old.id AND base_body IS NULL AND "
    "base_version IS NOT NULL";

}  // namespace

// kKeepBase ends inside its WHERE clause, so the update trigger can append its exception with AND.
// COALESCE lets a NULL title or JSON equal an empty one: with a plain `=` a NULL could turn the
// whole NOT test into NULL, and the draft would be skipped without its base.
void createDraftBaseTrigger(Session& session) {
    session.execute(std::string("CREATE TRIGGER IF NOT EXISTS ") + kDraftBaseTrigger +
                    " BEFORE UPDATE OF version, title, body, body_json, body_format, "
                    "body_plaintext ON thoughts BEGIN " +
                    kKeepBase +
                    " AND NOT (remote_version IS NULL AND remote_updated_at IS NULL AND "
                    "remote_deleted IS NULL AND new.body = draft_body AND "
                    "COALESCE(new.body_json, '') = COALESCE(draft_body_json, '') AND "
                    "new.body_plaintext = draft_body_plaintext AND "
                    "COALESCE(new.title, '') = COALESCE(draft_title, '') AND "
                    "new.body_format = draft_body_format); END;");
    // A delete has no `new` row to compare with the draft, so the exception is left out here.
    session.execute(std::string("CREATE TRIGGER IF NOT EXISTS ") + kDraftBaseTrigger +
                    "_delete BEFORE DELETE ON thoughts BEGIN " + kKeepBase + "; END;");
}

bool hasDraftBaseTrigger(Session& session) {
    const std::vector<ResultRow> rows = session.select(
        "SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name IN (?, ?)",
        {std::string(kDraftBaseTrigger), std::string(kDraftBaseTrigger) + "_delete"});
    // Both triggers must exist; a count of 1 would leave either updates or deletes uncovered.
    return !rows.empty() && rows.front().read<std::int64_t>("n") == 2;
}

void moveThoughtDraft(Session& session, std::int64_t survivorId, std::int64_t duplicateId) {
    session.transaction([&](Session& s) {
        // A base kept by reference names the duplicate's row: it is copied before it moves.
        s.customUpdate(
            "UPDATE thought_drafts SET base_title = t.title, base_body = t.body, "
            "base_body_json = t.body_json, base_body_format = t.body_format, "
            "base_body_plaintext = t.body_plaintext FROM (SELECT title, body, body_json, "
            "body_format, body_plaintext FROM thoughts WHERE id = ?1) AS t "
            "WHERE thought_id = ?1 AND base_body IS NULL AND base_version IS NOT NULL",
            {duplicateId}, {{"thought_drafts", UpdateKind::update}});
        // If the survivor has a draft, the clash on thought_id makes IGNORE leave this row under
        // the duplicate's id, and the next statement deletes it. Otherwise the row moves and that
        // delete finds nothing.
        s.customUpdate("UPDATE OR IGNORE thought_drafts SET thought_id = ? WHERE thought_id = ?",
                       {survivorId, duplicateId}, {{"thought_drafts", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_drafts WHERE thought_id = ?", {duplicateId},
                       {{"thought_drafts", UpdateKind::remove}});
    });
}

}  // namespace kestrova::db
