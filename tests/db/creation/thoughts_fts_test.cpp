// The full-text index of notes follows every kind of note write, holds exactly the live notes,
// survives REPLACE (recursive triggers on, foreign keys off) and can be rebuilt and checked.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db/creation/fts_test_support.h"
#include "db/creation/schema_fixture.h"
#include "db/fts/thoughts_fts.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

using test_support::ftsDifferencesFromLiveNotes;
using test_support::ftsIndexIntact;
using test_support::ftsMatches;
using test_support::ftsPages;
using test_support::SchemaDatabase;
using Ids = std::vector<std::int64_t>;

TEST(ThoughtsFts, FollowsTitleEditsAndTombstonesButNotOtherColumns) {
    SchemaDatabase fixture;
    fixture.run([](Session& s) {
        s.execute(
            "INSERT INTO thoughts (id, body, body_plaintext, title) VALUES "
            "(1, 'b', 'alpha', 'Résumé draft'), (2, 'b', 'beta', 'first');"
            "INSERT INTO thoughts (id, body, title, deleted) VALUES (3, 'b', 'hidden', 1);");
        EXPECT_EQ(ftsMatches(s, "resume"), Ids{1});  // diacritics folded
        EXPECT_EQ(ftsMatches(s, "hidden"), Ids{});   // tombstones never enter

        s.execute("UPDATE thoughts SET title = 'final version' WHERE id = 1");
        EXPECT_EQ(ftsMatches(s, "draft"), Ids{});
        EXPECT_EQ(ftsMatches(s, "final"), Ids{1});
        EXPECT_EQ(ftsMatches(s, "alpha"), Ids{1});

        s.execute("UPDATE thoughts SET deleted = 1 WHERE id = 1");
        EXPECT_EQ(ftsMatches(s, "final OR alpha"), Ids{});
        s.execute("UPDATE thoughts SET deleted = 0 WHERE id = 1");
        EXPECT_EQ(ftsMatches(s, "final AND alpha"), Ids{1});

        // Columns outside the indexed five leave the index's pages untouched, and so does
        // deleting a tombstone (it was never indexed, so no 'delete' may be issued for it).
        const std::string pages = ftsPages(s);
        s.execute("UPDATE thoughts SET pinned_at = 1700000000, archived = 1, version = 9");
        s.execute("DELETE FROM thoughts WHERE id = 3");
        EXPECT_EQ(ftsPages(s), pages);

        s.execute("DELETE FROM thoughts WHERE id = 2");
        EXPECT_EQ(ftsMatches(s, "first OR beta"), Ids{});
        EXPECT_TRUE(ftsIndexIntact(s));
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);
    });
}

TEST(ThoughtsFts, ReplaceLeavesNoStaleWordsAndCascadesNothing) {
    SchemaDatabase fixture(SchemaDatabase::Storage::appFile);
    EXPECT_EQ(fixture.integer("PRAGMA foreign_keys"), 0);
    EXPECT_EQ(fixture.integer("PRAGMA recursive_triggers"), 1);
    fixture.run([](Session& s) {
        s.execute(
            "INSERT INTO thoughts (id, body, title) VALUES (1, 'b', 'oldword');"
            "INSERT INTO media_assets (asset_id, thought_id, media_type) VALUES ('a1', 1, 'image');"
            "INSERT INTO thought_editor_scroll_offsets (thought_id, offset) VALUES (1, 12.5);");
        s.execute("INSERT OR REPLACE INTO thoughts (id, body, title) VALUES (1, 'b', 'newword')");
        EXPECT_EQ(ftsMatches(s, "oldword"), Ids{});
        EXPECT_EQ(ftsMatches(s, "newword"), Ids{1});
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);
        // The dependent rows declare ON DELETE CASCADE; with foreign keys off they stay.
        EXPECT_EQ(
            std::get<std::int64_t>(s.select("SELECT (SELECT COUNT(*) FROM media_assets) +"
                                            " (SELECT COUNT(*) FROM thought_editor_scroll_offsets)")
                                       .front()
                                       .value(0)),
            2);

        // Why the connection turns recursive triggers on: without them REPLACE skips the delete
        // trigger and the replaced words stay findable. A refill repairs that.
        s.execute("PRAGMA recursive_triggers = OFF;");
        s.execute("INSERT OR REPLACE INTO thoughts (id, body, title) VALUES (1, 'b', 'third')");
        EXPECT_EQ(ftsMatches(s, "newword"), Ids{1});
        EXPECT_GT(ftsDifferencesFromLiveNotes(s), 0);
        s.execute("PRAGMA recursive_triggers = ON;");
        EXPECT_TRUE(rebuildFtsIndex(s));
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);
    });
}

// One random note write of the kinds the app makes: plain inserts, edits of each indexed column,
// tombstoning and restoring, untracked columns, REPLACE, insert-or-update and deletes.
void randomWrite(Session& s, std::mt19937& rng) {
    static const std::vector<std::string> words = {"alpha", "beta",   "Gamma",  "café",   "cafe",
                                                   "naïve", "résumé", "über",   "straße", "épée",
                                                   "delta", "ZETA",   "日本語", "emoji😀", "x"};
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const auto text = [&]() -> SqlValue {
        if (pick(8) == 0) {
            return nullptr;
        }
        std::string t;
        for (int i = pick(5); i > 0; --i) {
            t += (t.empty() ? "" : " ") + words[static_cast<std::size_t>(pick(15))];
        }
        return t;
    };
    const auto plain = [&]() -> SqlValue {
        SqlValue v = text();
        return isSqlNull(v) ? SqlValue(std::string()) : v;
    };
    const std::int64_t id = pick(60) + 1;
    const std::int64_t flag = pick(3) == 0 ? 1 : 0;
    switch (pick(12)) {
        case 0:
        case 1:
            s.runInsert(
                "INSERT OR IGNORE INTO thoughts (id, body, title, body_plaintext, preview, "
                "river_id, deleted) VALUES (?, 'b', ?, ?, ?, ?, ?)",
                {id, text(), plain(), text(), pick(3) == 0 ? SqlValue(nullptr) : SqlValue(id % 4),
                 flag});
            break;
        case 2:
            s.runUpdate("UPDATE thoughts SET title = ? WHERE id = ?", {text(), id});
            break;
        case 3:
            s.runUpdate("UPDATE thoughts SET body_plaintext = ?, body = 'b2' WHERE id = ?",
                        {plain(), id});
            break;
        case 4:
            s.runUpdate("UPDATE thoughts SET preview = ?, river_id = ? WHERE id = ?",
                        {text(), id % 3, id});
            break;
        case 5:
            s.runUpdate("UPDATE thoughts SET deleted = ? WHERE id = ?", {flag, id});
            break;
        case 6:
            s.runUpdate("UPDATE thoughts SET pinned_at = ?, is_sensitive = ? WHERE id = ?",
                        {id * 1000, flag, id});
            break;
        case 7:
            s.runInsert(
                "INSERT OR REPLACE INTO thoughts (id, body, title, body_plaintext, deleted) "
                "VALUES (?, 'r', ?, ?, ?)",
                {id, text(), plain(), flag});
            break;
        case 8:
            s.runInsert(
                "INSERT INTO thoughts (id, body, title, body_plaintext, deleted) "
                "VALUES (?, 'u', ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                "title = excluded.title, body_plaintext = excluded.body_plaintext, "
                "deleted = excluded.deleted",
                {id, text(), plain(), flag});
            break;
        case 9:
            s.runUpdate("DELETE FROM thoughts WHERE id = ?", {id});
            break;
        case 10:
            s.runUpdate("UPDATE thoughts SET title = ? WHERE id % 7 = ?", {text(), id % 7});
            break;
        default:
            s.transaction([&](Session& t) {
                t.runUpdate("UPDATE thoughts SET deleted = 1 - deleted WHERE id = ?", {id});
                t.runUpdate("UPDATE thoughts SET title = ? WHERE id = ?", {text(), id});
            });
            break;
    }
}

TEST(ThoughtsFts, StaysConsistentThroughAThousandRandomNoteWrites) {
    SchemaDatabase fixture;
    fixture.run([](Session& s) {
        std::mt19937 rng(20240611);
        for (int i = 0; i < 1000; ++i) {
            randomWrite(s, rng);
        }
        EXPECT_GT(std::get<std::int64_t>(
                      s.select("SELECT COUNT(*) FROM thoughts WHERE deleted = 0").front().value(0)),
                  0);
        EXPECT_NO_THROW(
            s.execute("INSERT INTO thoughts_fts(thoughts_fts) VALUES('integrity-check')"));
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);
    });
}

TEST(ThoughtsFts, RebuildHelpersRestoreAnIndexOfExactlyTheLiveNotes) {
    SchemaDatabase fixture;
    fixture.run([](Session& s) {
        s.execute(
            "INSERT INTO thoughts (id, body, title, deleted) VALUES "
            "(1, 'b', 'alpha', 0), (2, 'b', 'beta', 1), (3, 'b', 'gamma', 0);");
        EXPECT_TRUE(dropFtsObjects(s));
        EXPECT_THROW(ftsIndexIntact(s), SqliteException);  // a missing index is not "damaged"
        s.execute("INSERT INTO thoughts (id, body, title) VALUES (4, 'b', 'delta')");

        rebuildFtsObjects(s);
        EXPECT_EQ(ftsMatches(s, "alpha OR gamma OR delta"), (Ids{1, 3, 4}));
        EXPECT_EQ(ftsMatches(s, "beta"), Ids{});
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);

        // The wipe's refill with a tombstone still present: restoring and then deleting that
        // note must keep the index exact (FTS5's own 'rebuild' would have indexed it already).
        rebuildFullTextIndex(s);
        s.execute("UPDATE thoughts SET deleted = 0 WHERE id = 2");
        EXPECT_EQ(ftsMatches(s, "beta"), Ids{2});
        s.execute("DELETE FROM thoughts WHERE id = 2");
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);

        // Damaged pages are reported as damage, and a refill repairs them.
        s.execute("UPDATE thoughts_fts_data SET block = zeroblob(length(block)) WHERE id > 10");
        EXPECT_FALSE(ftsIndexIntact(s));
        EXPECT_TRUE(rebuildFtsIndex(s));
        EXPECT_TRUE(ftsIndexIntact(s));
        EXPECT_EQ(ftsDifferencesFromLiveNotes(s), 0);
    });
}

}  // namespace
}  // namespace kestrova::db
