#include "features/thought_editor/services/thought_draft_streams.h"

#include <sqlite3.h>

#include "db/query/errors.h"
#include "db/tables/detail/free_table.h"
#include "features/thought_editor/services/remote_thought_snapshot.h"
#include "notes/providers/ordered_stream.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {

Stream<std::optional<EffectiveThought>> watchEffectiveThought(db::AppDatabase& database,
                                                              std::int64_t thoughtId) {
    return notes::distinct(database.watchQuery<std::optional<EffectiveThought>>(
        [thoughtId](db::Session& s) -> std::optional<EffectiveThought> {
            const auto& t = db::detail::freeTable<db::ThoughtsTable>();
            const auto& d = db::detail::freeTable<db::ThoughtDraftsTable>();
            auto note = s.selectSingleOrNull(t, {.where = t.id.equals(thoughtId)});
            if (!note) {
                return std::nullopt;
            }
            const auto draft = s.selectSingleOrNull(d, {.where = d.thoughtId.equals(thoughtId)});
            const bool dirty = draft && draft->dirty;
            return EffectiveThought{applyDraftToThought(draft, std::move(*note)), dirty};
        },
        {"thoughts", "thought_drafts"}));
}

Stream<std::optional<db::ThoughtDraft>> watchThoughtDraft(db::AppDatabase& database,
                                                          std::int64_t thoughtId) {
    const auto& d = database.thoughtDrafts();
    return notes::distinct(database.watchSingleOrNull(d, {.where = d.thoughtId.equals(thoughtId)}));
}

bool isCorruptionError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const notes::DatabaseCorruptionRecoveryRequiredException&) {
        return true;
    } catch (const db::SqliteException& e) {
        return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
    } catch (...) {
        return false;
    }
}

}  // namespace kestrova::thought_editor
