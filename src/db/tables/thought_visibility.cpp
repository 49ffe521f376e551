/*
 * Builds the SQL conditions that decide which notes a query may show. The recursive set of
 * sensitive folders is embedded both in the test of a single folder column and in the note filter,
 * which climbs from a note through its insights. Column and alias names are pasted in unquoted, so
 * callers pass plain SQL identifiers.
 */
#include "db/tables/thought_visibility.h"

namespace kestrova::db {

const std::string& sensitiveRiverScopeSql() {
    // UNION, unlike UNION ALL, drops folders already found, so the recursion ends even when parent
    // links form a loop.
    static const std::string sql =
        "(\n"
        "  WITH RECURSIVE sensitive_river_scope(id) AS (\n"
        "    SELECT id FROM rivers WHERE deleted = 0 AND is_sensitive = 1\n"
        "    UNION\n"
        "    SELECT child.id\n"
        "    FROM rivers child\n"
        "    JOIN sensitive_river_scope ancestor\n"
        "      ON child.parent_river_id = ancestor.id\n"
        "    WHERE child.deleted = 0\n"
        "  )\n"
        "  SELECT id FROM sensitive_river_scope\n"
        ")";
    return sql;
}

std::string nonSensitiveRiverSql(std::string_view column) {
    std::string out = "(";
    out += column;
    // NULL NOT IN a non-empty set is NULL, not true, so without this test notes in no folder would
    // vanish.
    out += " IS NULL OR ";
    out += column;
    out += " NOT IN ";
    out += sensitiveRiverScopeSql();
    out += ")";
    return out;
}

std::string visibleThoughtsSqlFilter(bool includeSensitive, const VisibleThoughtsOptions& options) {
    const std::string& alias = options.thoughtAlias;
    std::string sql = "    ";
    sql += options.includeSources ? "1 = 1" : alias + ".insight_id IS NULL";
    // One bad row anywhere on the climb hides the note: if note 5 feeds insight 8 and 8 is
    // deleted, the scope {5, 8} holds a match and 5 is hidden.
    sql +=
        "\n    AND NOT EXISTS (\n"
        "      WITH RECURSIVE thought_scope AS (\n"
        "        SELECT seed.id, seed.insight_id, seed.deleted, seed.archived,\n"
        "               seed.is_sensitive, seed.river_id\n"
        "        FROM thoughts seed WHERE seed.id = ";
    sql += alias;
    sql +=
        ".id\n"
        "        UNION\n"
        "        SELECT parent.id, parent.insight_id, parent.deleted, parent.archived,\n"
        "               parent.is_sensitive, parent.river_id\n"
        "        FROM thoughts parent\n"
        "        JOIN thought_scope child ON parent.id = child.insight_id\n"
        "      )\n"
        "      SELECT 1 FROM thought_scope scope\n"
        "      WHERE scope.deleted = 1";
    if (!options.includeArchived) {
        sql += "\n        OR scope.archived = 1";
    }
    if (!includeSensitive) {
        sql += "\n        OR scope.is_sensitive = 1";
        sql += "\n        OR NOT (scope.river_id IS NULL OR scope.river_id NOT IN ";
        sql += sensitiveRiverScopeSql();
        sql += ")";
    }
    // The climb simply stops at a missing insight, so a dangling link needs its own test.
    sql +=
        "\n        OR (scope.insight_id IS NOT NULL AND NOT EXISTS (\n"
        "          SELECT 1 FROM thoughts parent WHERE parent.id = scope.insight_id\n"
        "        ))\n"
        "    )";
    return sql;
}

}  // namespace kestrova::db
