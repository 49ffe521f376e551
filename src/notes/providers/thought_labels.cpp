/*
 * Turns lists of note ids and the recently opened notes into labels that follow the database. Both
 * watch functions take the same path: a statement built here is read by readListRows together with
 * the body summaries, notesFromListRowsRead makes notes of the result, labelOf makes the labels,
 * and distinct drops a result equal to the one before.
 */
#include "notes/providers/thought_labels.h"

#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/async/stream_controller.h"
#include "notes/providers/note_lists.h"
#include "notes/providers/ordered_stream.h"

namespace kestrova::notes {

// Keeps the order and any duplicates: "7,-2,7" gives 7, -2, 7. An empty part is an error, so "7,"
// and "7,,2" throw, as do spaces and numbers too large for 64 bits.
std::vector<std::int64_t> parseThoughtIdsKey(std::string_view key) {
    std::vector<std::int64_t> ids;
    if (key.empty()) {
        return ids;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find(',', start);
        const std::string_view part =
            key.substr(start, end == std::string_view::npos ? end : end - start);
        std::int64_t id = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), id);
        // from_chars stops at the first character it cannot use and still reports success, so
        // "12x" would pass as 12 without the check on `ptr`.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) {
            throw std::invalid_argument("Invalid note id in key: " + std::string(part));
        }
        ids.push_back(id);
        if (end == std::string_view::npos) {
            return ids;
        }
        start = end + 1;
    }
}

// A count of 3 ends in "IN (?, ?, ?)"; the caller must bind exactly `count` ids.
std::string thoughtListItemsByIdsSql(std::size_t count) {
    std::string sql =
        "SELECT " + listRowColumnsSql() + " FROM thoughts WHERE deleted = 0 AND id IN (";
    for (std::size_t i = 0; i < count; ++i) {
        sql += i ? ", ?" : "?";
    }
    return sql + ")";
}

Stream<ThoughtLabelMap> watchThoughtLabelsByIds(db::AppDatabase& database,
                                                std::vector<std::int64_t> ids,
                                                FestiveEventLookup festive) {
    // Gives one empty map without a query, so a listener still gets a value.
    if (ids.empty()) {
        return streamFromValues<ThoughtLabelMap>({ThoughtLabelMap{}});
    }
    std::vector<db::SqlValue> args(ids.begin(), ids.end());
    const std::string sql = thoughtListItemsByIdsSql(ids.size());
    auto reads = database.watchQuery<ListRowsRead>(
        [sql, args](db::Session& s) { return readListRows(s, sql, args); }, {"thoughts"});
    // Ids without a live note are missing from the map. Comparing labels rather than rows keeps a
    // save that changes no label from reaching the listener.
    return distinct(reads.map([festive](const ListRowsRead& read) {
        ThoughtLabelMap labels;
        for (const db::Thought& note : notesFromListRowsRead(read)) {
            labels.emplace(note.id, labelOf(note, festive));
        }
        return labels;
    }));
}

// The inner limit applies before notes are filtered: if 70 of the 90 latest activities belong to
// archived or hidden notes, 20 are listed, even when older activities exist. The subquery yields
// just two columns, so the bare `deleted` means the one in thoughts. The outer ORDER BY is needed
// because a join does not promise to keep the subquery's order.
std::string recentlyOpenedThoughtsSql(const sensitive::SensitiveAccess& access) {
    return "SELECT " + listRowColumnsSql() +
           "\nFROM thoughts\nJOIN (\n  SELECT thought_id, last_opened_at FROM thought_activities\n"
           "  WHERE deleted = 0 AND last_opened_at IS NOT NULL\n"
           "  ORDER BY last_opened_at DESC\n  LIMIT ?\n) recent ON recent.thought_id = "
           "thoughts.id\n"
           "WHERE deleted = 0 AND archived = 0 " +
           sensitiveListFilter(access) + "\nORDER BY recent.last_opened_at DESC\nLIMIT ?";
}

Stream<std::vector<RecentThought>> watchRecentlyOpenedThoughts(db::AppDatabase& database,
                                                               sensitive::SensitiveAccess access,
                                                               FestiveEventLookup festive) {
    std::set<std::string> reads{"thoughts", "thought_activities"};
    // While hidden, the result also depends on which folders are sensitive, so folder changes must
    // refresh it.
    if (access.isHidden()) {
        reads.insert("rivers");
    }
    const std::string sql = recentlyOpenedThoughtsSql(access);
    const std::vector<db::SqlValue> args{std::int64_t{kRecentlyOpenedActivityLimit},
                                         std::int64_t{kRecentlyOpenedLimit}};
    auto rows = database.watchQuery<ListRowsRead>(
        [sql, args](db::Session& s) { return readListRows(s, sql, args); }, std::move(reads));
    return distinct(rows.map([festive](const ListRowsRead& read) {
        // A vector keeps the order of opening, so a mere change of order counts as a new value.
        std::vector<RecentThought> recent;
        for (const db::Thought& note : notesFromListRowsRead(read)) {
            recent.push_back({note.id, labelOf(note, festive)});
        }
        return recent;
    }));
}

}  // namespace kestrova::notes
