#include "db/tables/thought_drafts.h"

#include "db/tables/detail/free_table.h"

namespace kestrova::db {

void clearThoughtDraft(Session& session, std::int64_t thoughtId) {
    const auto& table = detail::freeTable<ThoughtDraftsTable>();
    session.deleteWhere(table, table.thoughtId.equals(thoughtId));
}

Task<void> clearThoughtDraft(Database& db, std::int64_t thoughtId) {
    return db.run([thoughtId](Session& s) { clearThoughtDraft(s, thoughtId); });
}

void moveThoughtDraft(Session& session, std::int64_t survivorId, std::int64_t duplicateId) {
    session.transaction([&](Session& s) {
        s.customUpdate("UPDATE OR IGNORE thought_drafts SET thought_id = ? WHERE thought_id = ?",
                       {survivorId, duplicateId}, {{"thought_drafts", UpdateKind::update}});
        s.customUpdate("DELETE FROM thought_drafts WHERE thought_id = ?", {duplicateId},
                       {{"thought_drafts", UpdateKind::remove}});
    });
}

}  // namespace kestrova::db
