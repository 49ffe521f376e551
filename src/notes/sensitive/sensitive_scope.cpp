/*
 * Builds the SQL conditions that separate sensitive notes from the others, and loads the ids
 * behind them into a SensitiveScope. The folder rule comes from the database layer as text and is
 * nested into larger conditions here. One query gathers note and folder ids; the session overload
 * runs it, and the task and stream forms wrap that overload.
 */
#include "notes/sensitive/sensitive_scope.h"

#include <memory>
#include <utility>

#include "db/tables/thought_visibility.h"

namespace kestrova::sensitive {

const std::string& sensitiveRiverScopeSql() {
    // The database layer owns the text so that its own filters and ours can never drift apart.
    return db::sensitiveRiverScopeSql();
}

std::string sensitiveRiverMembershipSql(std::string_view column) {
    const std::string c(column);
    // For a NULL column, IN over a non-empty scope gives NULL rather than false, and a NOT around
    // that would still not match; the explicit null test makes the answer a plain false.
    return "(" + c + " IS NOT NULL AND " + c + " IN " + sensitiveRiverScopeSql() + ")";
}

std::string nonSensitiveRiverSql(std::string_view column) {
    return db::nonSensitiveRiverSql(column);
}

std::string sensitiveThoughtSql(std::string_view alias) {
    const std::string a(alias);
    // With alias "t" this reads (t.is_sensitive = 1 OR (t.river_id IS NOT NULL AND t.river_id IN
    // ...)). The outer parentheses let callers join it with AND without the OR spilling out.
    return "(" + a + ".is_sensitive = 1 OR " + sensitiveRiverMembershipSql(a + ".river_id") + ")";
}

std::string notSensitiveThoughtSql(std::string_view alias) {
    const std::string a(alias);
    return "(" + a + ".is_sensitive = 0 AND " + nonSensitiveRiverSql(a + ".river_id") + ")";
}

const std::string& sensitiveScopeQuerySql() {
    // A note and a folder may share an id, so the kind column has to travel with each row.
    static const std::string sql =
        "SELECT 'thought' AS kind, id FROM thoughts WHERE is_sensitive = 1 AND deleted = 0\n"
        "UNION ALL\n"
        "SELECT 'river' AS kind, id FROM " +
        sensitiveRiverScopeSql();
    return sql;
}

namespace {

SensitiveScope scopeFromRows(const std::vector<db::ResultRow>& rows) {
    SensitiveScope scope;
    for (const db::ResultRow& row : rows) {
        const auto id = row.read<std::int64_t>("id");
        if (row.read<std::string>("kind") == "thought") {
            scope.thoughtIds.insert(id);
        } else {
            // Any kind other than "thought" lands here, so a third kind in the query needs its own
            // branch.
            scope.riverIds.insert(id);
        }
    }
    return scope;
}

}  // namespace

SensitiveScope loadSensitiveScope(db::Session& session) {
    return scopeFromRows(session.select(sensitiveScopeQuerySql()));
}

Task<SensitiveScope> loadSensitiveScope(db::Database& database) {
    return database.run([](db::Session& s) { return loadSensitiveScope(s); });
}

Stream<SensitiveScope> watchSensitiveScope(db::Database& database) {
    // Starts as an empty optional, which equals no scope, so the first result passes even when
    // both sets are empty. The shared pointer lets the filter's copies update one remembered
    // value.
    auto last = std::make_shared<std::optional<SensitiveScope>>();
    return database
        .watchQuery<SensitiveScope>([](db::Session& s) { return loadSensitiveScope(s); },
                                    {"thoughts", "rivers"},
                                    // An edit of a note's text leaves the scope as it was.
                                    {.columns = {{"thoughts", {"deleted", "id", "is_sensitive"}}}})
        .where([last](const SensitiveScope& scope) {
            if (*last == scope) {
                return false;
            }
            *last = scope;
            return true;
        });
}

bool isRiverInSensitiveScope(db::Session& session, std::optional<std::int64_t> riverId) {
    if (!riverId) {
        return false;
    }
    const auto rows = session.select(
        "SELECT (?1 IS NOT NULL AND ?1 IN " + sensitiveRiverScopeSql() + ") AS hidden", {*riverId});
    return !rows.empty() && rows.front().read<bool>("hidden");
}

}  // namespace kestrova::sensitive
