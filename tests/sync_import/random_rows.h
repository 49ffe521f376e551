// Random batches of cloud rows for the randomised import test and the fuzz target: a small pool
// of sync ids so rows collide, out-of-order times and versions, tombstones, and fields of the
// wrong kind or form. Each live note and folder row carries a unique body or name, and the
// generator says which of them were well formed, so a check can tell a half-applied row.
// Also the checks every import must leave true. Test-only code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/query/session.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync::testing {

// The source of choices: a seeded generator, or the bytes of a fuzz input.
using Choose = std::function<std::uint32_t(std::uint32_t bound)>;

// randomBatch turns a stream of choices into cloud rows, and importInvariantFailures inspects a
// database into which such rows were imported. The text sets tie the two together: a caller merges
// those of every batch so far before it runs the check, since a stored text may stem from an
// earlier batch. The serial counter belongs to the caller too and must run on from batch to batch,
// or texts would repeat and no longer identify one row. Failed checks are collected as lines, so
// one call can report several.
struct RandomBatch {
    std::vector<SyncRow> rows;
    // Texts that only well-formed note and folder rows carry ("body-7", "name-3").
    std::set<std::string> wellFormedTexts;
    // Texts of live note and folder rows, malformed ones included. A text found here but not in
    // wellFormedTexts must not turn up in the database.
    std::set<std::string> allTexts;
};

// Eight equally likely shapes, from null to a valid date; the month is drawn from 1 to 9 so that
// the single leading zero is right.
inline Json randomValue(const Choose& choose) {
    switch (choose(8)) {
        case 0:
            return nullptr;
        case 1:
            return choose(2) == 1;
        case 2:
            // The cast to a signed type must come before the subtraction, or small draws would
            // wrap around. The range is -100 to 4899.
            return static_cast<std::int64_t>(choose(5000)) - 100;
        case 3:
            return 2.5;
        case 4:
            return "not a date";
        case 5:
            return Json::array({1, "x"});
        case 6:
            return Json::object();
        default:
            return "2024-0" + std::to_string(1 + choose(9)) + "-01T00:00:00Z";
    }
}

// Uses the results of choose as indices without a check, so each must be below the bound it was
// given. Bounds passed here are above zero, as the test's generator needs.
inline RandomBatch randomBatch(const Choose& choose, int rowCount, int& serial) {
    // Notes and folders are listed twice, so each comes up 2 times in 18 and the others once. The
    // import skips semantic_vectors and does not know the table unknown.
    static const std::vector<std::string> tables = {"thoughts",
                                                    "thoughts",
                                                    "rivers",
                                                    "rivers",
                                                    "media_assets",
                                                    "thought_activities",
                                                    "ai_chats",
                                                    "ai_chat_messages",
                                                    "custom_themes",
                                                    "recap_cards",
                                                    "recap_daily_thought_metrics",
                                                    "notification_preferences",
                                                    "notification_occurrences",
                                                    "user_settings",
                                                    "ai_skills",
                                                    "ai_memory_entries",
                                                    "semantic_vectors",
                                                    "unknown"};
    // Used for malformed rows of tables other than notes and folders. The key may not belong to
    // the table, or the value may happen to fit, so such a row is not bound to be refused.
    static const std::vector<std::string> keys = {"createdAt",
                                                  "dueDate",
                                                  "isTask",
                                                  "riverSyncId",
                                                  "insightSyncId",
                                                  "parentRiverSyncId",
                                                  "thoughtSyncId",
                                                  "conversationSyncId",
                                                  "role",
                                                  "status",
                                                  "assetId",
                                                  "editCount",
                                                  "colorValue",
                                                  "periodType",
                                                  "name",
                                                  "content",
                                                  "target",
                                                  "isSensitive",
                                                  "sensitiveChangedAt",
                                                  "creativeBackgroundOpacity",
                                                  "fireAt",
                                                  "occurrenceType"};
    RandomBatch batch;
    // Six ids for each prefix, such as n0 to n5, so even a small batch updates, deletes and links
    // the same records repeatedly.
    const auto id = [&](const char* prefix) { return prefix + std::to_string(choose(6)); };
    for (int i = 0; i < rowCount; ++i) {
        const std::string table = tables[choose(static_cast<std::uint32_t>(tables.size()))];
        Json data = Json::object();
        const bool malformed = choose(4) == 0;
        // The number rises for every row, whatever its table, so no two rows share a text: body-7
        // may be followed by name-8.
        const std::string text = (table == "rivers" ? "name-" : "body-") + std::to_string(++serial);
        if (table == "thoughts") {
            data["body"] = text;
            data["createdAt"] = "2024-01-01T00:00:00Z";
            // The folder may arrive later, in another batch or not at all, which exercises links
            // that have to wait.
            if (choose(2))
                data["riverSyncId"] = id("r");
            if (choose(3) == 0)
                data["insightSyncId"] = id("n");
            if (choose(3) == 0)
                data["isInsight"] = true;
        } else if (table == "rivers") {
            data["name"] = text;
            data["createdAt"] = "2024-01-01T00:00:00Z";
            // The parent is drawn without regard to the row's own id, so folders can name
            // themselves or each other and the import meets parent cycles.
            if (choose(2))
                data["parentRiverSyncId"] = id("r");
        } else if (table == "media_assets") {
            data = {{"assetId", id("f")}, {"thoughtSyncId", id("n")}};
        } else if (table == "thought_activities") {
            data = {{"thoughtSyncId", id("n")}, {"editCount", choose(9)}};
        } else if (table == "ai_chat_messages") {
            data = {{"conversationSyncId", id("c")}, {"role", "user"}, {"content", text}};
        } else if (table == "ai_chats") {
            data = {{"conversationId", id("conv")}};
        } else if (table == "recap_cards") {
            data = {{"periodType", "week"}, {"periodStartDay", id("d")}, {"periodEndDay", "e"}};
        } else if (table == "ai_skills") {
            data = {{"name", id("skill")}, {"content", text}};
        } else if (table == "ai_memory_entries") {
            data = {{"target", "user"}, {"content", text}};
        } else {
            // The remaining tables share these fields, which suit the daily recap metrics; the
            // others get a row with keys they may not use.
            data = {{"thoughtSyncId", id("n")}, {"dayKey", "d"}, {"deviceId", "x"}};
        }
        if (malformed && table == "thoughts") {
            // Keys every live note import reads strictly, with values it must refuse.
            static const std::vector<std::pair<const char*, Json>> bad = {
                {"dueDate", "not a date"},
                {"isTask", "yes"},
                {"body", 5},
                {"title", 7},
                {"riverSyncId", 3},
                {"sourceCitationNumber", "x"}};
            const auto& [key, value] = bad[choose(static_cast<std::uint32_t>(bad.size()))];
            data[key] = value;
        } else if (malformed && table == "rivers") {
            // When the bad value replaces name, the text is gone from the row. In the other four
            // cases it is still there, so a row such as name-3 with showInHome set to 2 is noticed
            // if it is stored.
            static const std::vector<std::pair<const char*, Json>> bad = {
                {"name", 5},
                {"colorValue", "x"},
                {"createdAt", "nope"},
                {"showInHome", 2},
                {"pinnedAt", Json::array()}};
            const auto& [key, value] = bad[choose(static_cast<std::uint32_t>(bad.size()))];
            data[key] = value;
        } else if (malformed) {
            data[keys[choose(static_cast<std::uint32_t>(keys.size()))]] = randomValue(choose);
        }
        // One row in ten loses its data. The replacement can still be an empty object, which then
        // counts as well formed; that does no harm, because its text is no longer in the row and
        // cannot be stored.
        if (choose(10) == 0) {
            data = randomValue(choose);  // not even a map
        }
        const bool deleted = choose(5) == 0;
        // Tombstones stay out of both sets, so the check passes no judgement on their texts.
        if ((table == "thoughts" || table == "rivers") && !deleted) {
            batch.allTexts.insert(text);
            if (!malformed && data.is_object()) {
                batch.wellFormedTexts.insert(text);
            }
        }
        // Tables other than folders and chats share the n ids, so one id can name a note, an
        // attachment and a theme at once.
        const std::string rowId = table == "rivers"     ? id("r")
                                  : table == "ai_chats" ? id("c")
                                                        : id("n");
        // Times fall within 4000 seconds and versions within 0 to 4, independently of row order,
        // so stale rows, ties and a newer time with a lower version all occur.
        const auto seconds = static_cast<std::int64_t>(choose(4000));
        batch.rows.emplace_back(table, choose(8) == 0 ? std::string("__singleton__") : rowId, data,
                                DateTime::fromMillis(1'700'000'000'000 + seconds * 1000, true),
                                deleted, static_cast<std::int64_t>(choose(5)),
                                choose(3) == 0 ? std::optional<std::string>()
                                               : std::string("dev-") + std::to_string(choose(2)));
    }
    return batch;
}

// Every failure as a line; empty when the database is sound.
inline std::vector<std::string> importInvariantFailures(
    db::Session& session, const std::set<std::string>& allTexts,
    const std::set<std::string>& wellFormedTexts) {
    std::vector<std::string> failures;
    // A sound database gives the single row ok, so looking at the first row is enough.
    const auto rows = session.select(std::string_view("PRAGMA integrity_check"));
    if (rows.empty() || rows.front().read<std::string>("integrity_check") != "ok") {
        failures.push_back("integrity_check failed");
    }
    // Each pair is a table with its alias and a condition that is true for a dangling row. The
    // first three links are optional, so NULL passes; attachments, activities and messages must
    // have an owner. Only the owner's row is looked for, whatever its deleted flag, so a
    // tombstoned note still counts as present.
    const std::vector<std::pair<const char*, const char*>> references = {
        {"thoughts t",
         "t.river_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM rivers r WHERE r.id = t.river_id)"},
        {"thoughts t",
         "t.insight_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM thoughts i WHERE i.id = "
         "t.insight_id)"},
        {"rivers c",
         "c.parent_river_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM rivers p WHERE p.id = "
         "c.parent_river_id)"},
        {"media_assets m", "NOT EXISTS (SELECT 1 FROM thoughts t WHERE t.id = m.thought_id)"},
        {"thought_activities a", "NOT EXISTS (SELECT 1 FROM thoughts t WHERE t.id = a.thought_id)"},
        {"ai_chat_messages m",
         "NOT EXISTS (SELECT 1 FROM ai_chats c WHERE c.conversation_id = m.conversation_id)"},
    };
    for (const auto& [table, condition] : references) {
        const auto dangling = session.select("SELECT COUNT(*) AS n FROM " + std::string(table) +
                                             " WHERE " + condition);
        if (dangling.front().read<std::int64_t>("n") != 0) {
            failures.push_back(std::string("dangling reference in ") + table);
        }
    }
    std::map<std::int64_t, std::optional<std::int64_t>> parents;
    for (const auto& row :
         session.select(std::string_view("SELECT id, parent_river_id FROM rivers"))) {
        parents[row.read<std::int64_t>("id")] = row.readNullable<std::int64_t>("parent_river_id");
    }
    // Walks up from each folder and remembers the ids met. With parents 1 to 2, 2 to 3 and 3 to 1,
    // the walk from 1 adds 2 and 3, then meets 1 again and reports it. Starting with the folder
    // itself in the set catches a folder that is its own parent.
    for (const auto& [start, parent] : parents) {
        std::set<std::int64_t> seen = {start};
        std::optional<std::int64_t> current = parent;
        // A parent id without a row ends the walk here; the reference check above has already
        // reported it.
        while (current && parents.contains(*current)) {
            if (!seen.insert(*current).second) {
                failures.push_back("folder " + std::to_string(start) + " sits in a parent cycle");
                break;
            }
            current = parents[*current];
        }
    }
    // Bodies and names are read in one query because their prefixes keep them apart. If body-7
    // came with an unreadable dueDate, finding it here means that the import stored part of a row
    // it should have refused.
    for (const auto& row : session.select(std::string_view(
             "SELECT body AS text FROM thoughts UNION ALL SELECT name FROM rivers"))) {
        const std::string text = row.read<std::string>("text");
        if (allTexts.contains(text) && !wellFormedTexts.contains(text)) {
            failures.push_back("half-applied row left " + text);
        }
    }
    // The full-text index: sound, and holding exactly the live notes' words (its per-document
    // view against a fresh index of the same notes).
    try {
        // The command is written as an INSERT into the index itself and reports damage by an
        // error, hence the try block: the failure becomes a line and the later checks still run.
        session.execute("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check')");
    } catch (const std::exception& error) {
        failures.push_back(std::string("full-text index unsound: ") + error.what());
    }
    // Indexes the notes that are not deleted a second time. Columns and tokenizer have to stay in
    // step with thoughts_fts, or the same notes would yield different words or positions.
    // Everything is created in the temp schema, which leaves the main schema as it was.
    session.execute(
        "CREATE VIRTUAL TABLE temp.fresh_fts USING fts5(title, body_plaintext, preview, "
        "river_id UNINDEXED, tokenize='unicode61 remove_diacritics 2');"
        "INSERT INTO temp.fresh_fts(rowid, title, body_plaintext, preview, river_id) "
        "SELECT id, title, body_plaintext, preview, river_id FROM thoughts "
        "WHERE COALESCE(deleted, 0) = 0;"
        "CREATE VIRTUAL TABLE temp.kept_words USING fts5vocab(main, thoughts_fts, instance);"
        "CREATE VIRTUAL TABLE temp.fresh_words USING fts5vocab(temp, fresh_fts, instance);");
    const auto differing = session.select(std::string_view(
        "SELECT COUNT(*) AS n FROM (SELECT term, doc, col, offset FROM temp.kept_words "
        "EXCEPT SELECT term, doc, col, offset FROM temp.fresh_words "
        "UNION ALL SELECT term, doc, col, offset FROM temp.fresh_words "
        "EXCEPT SELECT term, doc, col, offset FROM temp.kept_words)"));
    if (differing.front().read<std::int64_t>("n") != 0) {
        failures.push_back("full-text index differs from the live notes");
    }
    // The names are fixed, so a second call on the same connection would fail at its CREATE
    // statements if these tables were still there.
    session.execute(
        "DROP TABLE temp.kept_words; DROP TABLE temp.fresh_words; DROP TABLE temp.fresh_fts;");
    return failures;
}

}  // namespace kestrova::cloud_sync::testing
