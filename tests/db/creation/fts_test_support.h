// Checks of the full-text index of notes against the notes themselves.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::test_support {

// The ids of the notes whose index entry matches an FTS5 query, in id order.
inline std::vector<std::int64_t> ftsMatches(db::Session& s, const std::string& query) {
    std::vector<std::int64_t> ids;
    for (const auto& row : s.select(
             "SELECT rowid FROM thoughts_fts WHERE thoughts_fts MATCH ? ORDER BY rowid", {query})) {
        ids.push_back(std::get<std::int64_t>(row.value(0)));
    }
    return ids;
}

// How many (term, note, column, position) entries differ between the index and a fresh index
// built from the live notes: 0 exactly when the index holds the live notes and nothing else.
// Stale words (a row replaced without its delete trigger) and missing or doubled notes all count.
inline std::int64_t ftsDifferencesFromLiveNotes(db::Session& s) {
    s.execute(
        "CREATE VIRTUAL TABLE temp.expected_fts USING fts5(title, body_plaintext, preview, "
        "river_id UNINDEXED, tokenize='unicode61 remove_diacritics 2');"
        "INSERT INTO temp.expected_fts(rowid, title, body_plaintext, preview, river_id) "
        "SELECT id, title, body_plaintext, preview, river_id FROM main.thoughts "
        "WHERE COALESCE(deleted, 0) = 0;"
        "CREATE VIRTUAL TABLE temp.expected_vocab USING fts5vocab(temp, expected_fts, instance);"
        "CREATE VIRTUAL TABLE temp.actual_vocab USING fts5vocab(main, thoughts_fts, instance);");
    const auto rows = s.select(
        "SELECT COUNT(*) FROM ("
        " SELECT * FROM (SELECT term, doc, col, offset FROM temp.actual_vocab"
        "  EXCEPT SELECT term, doc, col, offset FROM temp.expected_vocab)"
        " UNION ALL"
        " SELECT * FROM (SELECT term, doc, col, offset FROM temp.expected_vocab"
        "  EXCEPT SELECT term, doc, col, offset FROM temp.actual_vocab))");
    s.execute(
        "DROP TABLE temp.actual_vocab; DROP TABLE temp.expected_vocab;"
        "DROP TABLE temp.expected_fts;");
    return std::get<std::int64_t>(rows.front().value(0));
}

// The raw pages of the index, to tell whether a statement touched it at all.
inline std::string ftsPages(db::Session& s) {
    const auto rows =
        s.select("SELECT group_concat(id || ':' || hex(block), ',') FROM thoughts_fts_data");
    return std::get<std::string>(rows.front().value(0));
}

// FTS5's own check: false when SQLite reports the index damaged; other failures propagate.
inline bool ftsIndexIntact(db::Session& s) {
    try {
        s.execute("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check');");
        return true;
    } catch (const db::SqliteException& error) {
        if (error.primaryCode() == SQLITE_CORRUPT) {
            return false;
        }
        throw;
    }
}

}  // namespace kestrova::test_support
