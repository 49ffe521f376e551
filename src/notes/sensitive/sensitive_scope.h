// SensitiveScope: which notes and folders are sensitive. A folder is sensitive when it is flagged
// or lies, at any depth, below a flagged live folder; a note when it is flagged itself or filed in
// such a folder. The rule has one SQL form (the recursive folder scope every raw query embeds)
// and one in-memory form (the id sets below) for code that already holds note rows.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/query/database.h"
#include "db/query/session.h"

namespace kestrova::sensitive {

struct SensitiveScope {
    std::set<std::int64_t> thoughtIds;  // live notes flagged sensitive themselves
    std::set<std::int64_t> riverIds;    // the folder scope

    // Sensitive by the note's own flag, by its id in the scope, or by its folder.
    bool hidesThought(std::int64_t thoughtId, bool isSensitive,
                      std::optional<std::int64_t> riverId) const {
        return isSensitive || thoughtIds.contains(thoughtId) ||
               (riverId && riverIds.contains(*riverId));
    }
    template <typename Note>
    bool hidesThought(const Note& note) const {
        return hidesThought(note.id, note.isSensitive, note.riverId);
    }

    friend bool operator==(const SensitiveScope&, const SensitiveScope&) = default;
};

// The folder scope as one parenthesised sub-select yielding the column `id`. Live flagged folders
// seed it and live children join level by level; UNION ends a cycle of parent links, and a
// deleted folder neither belongs to the scope nor passes it on.
const std::string& sensitiveRiverScopeSql();

// "(<column> IS NOT NULL AND <column> IN <scope>)": the folder column names a sensitive folder.
std::string sensitiveRiverMembershipSql(std::string_view column);

// "(<column> IS NULL OR <column> NOT IN <scope>)".
std::string nonSensitiveRiverSql(std::string_view column);

// The condition under which the note `alias` is sensitive: its own flag or its folder in scope.
std::string sensitiveThoughtSql(std::string_view alias);

// The condition under which the note `alias` may be listed while sensitive notes are hidden.
std::string notSensitiveThoughtSql(std::string_view alias);

// The one query behind the scope: rows (kind, id) of the flagged live notes ("thought") and the
// folder scope ("river").
const std::string& sensitiveScopeQuerySql();

SensitiveScope loadSensitiveScope(db::Session& session);
Task<SensitiveScope> loadSensitiveScope(db::Database& database);

// The scope, re-read after every write to `thoughts` or `rivers`; a re-run that yields the same
// sets passes nothing on, so typing in an ordinary note rebuilds nothing downstream.
Stream<SensitiveScope> watchSensitiveScope(db::Database& database);

// Whether `riverId` lies in the folder scope (false for no folder).
bool isRiverInSensitiveScope(db::Session& session, std::optional<std::int64_t> riverId);

}  // namespace kestrova::sensitive
