// Old database files, written from the fixtures, upgraded by the app's own open.
#include <gtest/gtest.h>

#include <algorithm>

#include "../db_test_support.h"
#include "db/startup/startup_open.h"
#include "migration_test_support.h"

namespace kestrova::db {
namespace {

using testing::RawDb;

// Upgrades the file at `path` through the app's open protocol and closes it again.
void upgrade(const std::filesystem::path& path, MigrationStrategyOptions options = {}) {
    // Construction comes first and the strategy is installed on the finished object, so the order
    // of these steps matters: the statement further down needs an open database, and the strategy
    // has to be in place by then.
    AppDatabase db{path.string()};
    installMigrationStrategy(db, std::move(options));
    // The result is of no interest. Running one statement and waiting for it is what takes the
    // file through open and upgrade, in the same way createCurrentDatabase does for a new file.
    runUntilComplete(db.customSelect("SELECT 1"));
    // Waiting for the close means the callers can look at the file afterwards through a separate
    // RawDb, with this connection out of the way.
    runUntilComplete(db.close());
}

// What an upgraded file may keep of its old shape, beyond column order and the old declarations
// of columns it already had (types, defaults and checks of those stay as the old file wrote
// them): the old commitments-era and insight tables are gone, nothing else differs.
std::vector<std::string> differences(const testing::SchemaShape& fresh,
                                     const testing::SchemaShape& upgraded) {
    // Collects readable lines instead of stopping at the first mismatch, so one failing run names
    // everything that differs. An empty vector means the shapes match.
    std::vector<std::string> out;
    for (const std::string& o : fresh.objects) {
        if (!upgraded.objects.contains(o)) {
            out.push_back("missing " + o);
        }
    }
    // The second direction catches leftovers: an old table the upgrade should have dropped is in
    // `upgraded` only, and the loop above would not notice it.
    for (const std::string& o : upgraded.objects) {
        if (!fresh.objects.contains(o)) {
            out.push_back("extra " + o);
        }
    }
    for (const auto& [table, columns] : fresh.tableColumns) {
        const auto it = upgraded.tableColumns.find(table);
        // A table absent from the upgraded file is skipped here because the object loop has
        // already reported it. Columns are held in sets, so order plays no part: fresh {id, body}
        // against upgraded {body, id, old} yields just "extra column" for old.
        if (it != upgraded.tableColumns.end() && it->second != columns) {
            for (const std::string& c : columns) {
                if (!it->second.contains(c)) {
                    out.push_back("missing column " + table + "." + c);
                }
            }
            for (const std::string& c : it->second) {
                if (!columns.contains(c)) {
                    out.push_back("extra column " + table + "." + c);
                }
            }
        }
    }
    for (const auto& [name, sql] : fresh.indexAndTriggerSql) {
        const auto it = upgraded.indexAndTriggerSql.find(name);
        // Same rule as for tables: a missing index or trigger was reported above, so only those
        // present in both files are compared. The comparison is on exact text, so even a change of
        // spacing counts as a difference.
        if (it != upgraded.indexAndTriggerSql.end() && it->second != sql) {
            out.push_back("different sql of " + name);
        }
    }
    return out;
}

// The parameter is a fixture name without its ".sql" ending. Every parameter gets its own
// temporary folder, so the files of one version cannot leak into another.
class FixtureUpgradeTest : public ::testing::TestWithParam<const char*> {
  protected:
    testing::TempDir dir;
};

TEST_P(FixtureUpgradeTest, UpgradesToTheCurrentSchema) {
    // The reference file is made by the schema creation alone and never goes through an upgrade
    // step, which makes it an independent measure for the upgraded one.
    const std::filesystem::path fresh = dir / "fresh.sqlite";
    const std::filesystem::path old = dir / "old.sqlite";
    testing::createCurrentDatabase(fresh);
    testing::buildFixture(GetParam(), old);

    upgrade(old);

    // This number has to move together with the last entry of the step table whenever a step is
    // added.
    EXPECT_EQ(testing::userVersion(old), 93);
    // Comparing with an empty list, not just testing for emptiness, makes the failure message
    // print the differences themselves.
    EXPECT_EQ(differences(testing::schemaShapeOf(fresh), testing::schemaShapeOf(old)),
              std::vector<std::string>{});
    RawDb raw(old);
    EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    // The full-text index holds exactly the live notes.
    EXPECT_EQ(raw.integer("SELECT count(*) FROM thoughts_fts_docsize"),
              raw.integer("SELECT count(*) FROM thoughts WHERE COALESCE(deleted, 0) = 0"));
    EXPECT_EQ(raw.integer("SELECT count(*) FROM thoughts WHERE updated_at IS NULL"), 0);
}

// A new fixture file is picked up only once its name is added to this list.
INSTANTIATE_TEST_SUITE_P(OldVersions, FixtureUpgradeTest,
                         ::testing::Values("v3", "v21", "v25", "v30", "v89", "v91"));

class FixtureDataTest : public ::testing::Test {
  protected:
    // Returns a plain handle opened after the app's connection has closed, so the tests read what
    // was stored in the file. The path is fixed, so a test should call this once.
    RawDb upgraded(const std::string& fixture) {
        testing::buildFixture(fixture, path);
        upgrade(path);
        return RawDb(path);
    }
    // Must stay above `path`, whose initializer uses it.
    testing::TempDir dir;
    std::filesystem::path path = dir / "old.sqlite";
};

TEST_F(FixtureDataTest, Version3MovesCommitmentsIntoTheirNotes) {
    RawDb db = upgraded("v3");
    // The first commitment of note 1 wins; an unknown status becomes open; the orphan and the
    // note without a body are gone.
    EXPECT_EQ(db.rows("SELECT id, due_date, status, is_task FROM thoughts ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "1700000000", "done", "0"},
                                                     {"3", "NULL", "open", "1"},
                                                     {"4", "1750000000", "open", "0"}}));
    EXPECT_EQ(db.text("SELECT body_plaintext FROM thoughts WHERE id = 1"), "Ship the report");
    EXPECT_EQ(db.integer("SELECT count(*) FROM sqlite_master WHERE name IN "
                         "('commitments', 'insights', 'insight_sources')"),
              0);
    // Old rows carry this device as their last writer.
    const std::string device = db.text("SELECT device_id FROM sync_metadata");
    EXPECT_TRUE(device.starts_with("device-"));
    EXPECT_EQ(db.integer("SELECT count(*) FROM thoughts WHERE last_writer_device_id = '" + device +
                         "' AND version = 1"),
              3);
    // A NULL on either side would make the comparison NULL and drop the row from the count, so 3
    // also shows that both times are filled in on all three notes.
    EXPECT_EQ(db.integer("SELECT count(*) FROM thoughts WHERE updated_at = created_at"), 3);
}

TEST_F(FixtureDataTest, Version21KeepsTheNoteKeyedCalendarTableAndFillsPlainText) {
    RawDb db = upgraded("v21");
    EXPECT_EQ(db.integer("SELECT count(*) FROM pragma_table_info('calendar_sync') "
                         "WHERE name = 'commitment_id'"),
              0);
    EXPECT_EQ(db.text("SELECT body_plaintext FROM thoughts WHERE id = 2"), "Already written plain");
    // Joining with || gives NULL as soon as one part is NULL, so a single string checks that both
    // columns were filled.
    EXPECT_EQ(db.text("SELECT due_date || '/' || status FROM thoughts WHERE id = 1"),
              "1700000000/open");
    // The upload cursor survives; the sync bookkeeping keeps its row and device.
    EXPECT_EQ(db.text("SELECT device_id FROM sync_metadata"), "device-fixture-21");
    EXPECT_EQ(db.text("SELECT theme_name FROM user_settings WHERE id = 1"), "softWhite");
    EXPECT_EQ(db.text("SELECT last_writer_device_id FROM user_settings"), "device-fixture-21");
    // The full-text index was rebuilt over the new columns and finds live notes only.
    EXPECT_EQ(db.text("SELECT rowid FROM thoughts_fts WHERE thoughts_fts MATCH 'dentist'"), "1");
    EXPECT_TRUE(db.rows("SELECT rowid FROM thoughts_fts WHERE thoughts_fts MATCH 'gone'").empty());
}

TEST_F(FixtureDataTest, Version25RekeysCalendarRowsToTheCommitmentsNotes) {
    RawDb db = upgraded("v25");
    // RawDb renders SQL NULL as the text "NULL", which is how the missing etag of the second row
    // appears here.
    EXPECT_EQ(db.rows("SELECT id, thought_id, event_id, etag, sequence, sync_status "
                      "FROM calendar_sync ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "1", "evt-1", "e1", "2", "synced"},
                                                     {"2", "2", "evt-2", "NULL", "0", "pending"}}));
    EXPECT_EQ(db.text("SELECT start_date || '-' || end_date FROM thoughts WHERE id = 1"),
              "1699990000-1700003600");
    EXPECT_EQ(db.text("SELECT status FROM thoughts WHERE id = 2"), "done");
}

TEST_F(FixtureDataTest, Version30GetsTheChatTablesWithEveryColumn) {
    RawDb db = upgraded("v30");
    // A bare count is enough, since the schema test above runs the same fixture and compares the
    // column names.
    EXPECT_EQ(db.integer("SELECT count(*) FROM pragma_table_info('ai_chat_messages')"), 20);
    // A file at version 30 still has step 37 ahead of it, the one that settles outbox versions;
    // 1/0 is also what that step gives a row with no usable versions.
    EXPECT_EQ(db.rows("SELECT row_version, base_version FROM sync_outbox"),
              (std::vector<std::vector<std::string>>{{"1", "0"}}));
    EXPECT_EQ(db.text("SELECT body_plaintext FROM thoughts WHERE id = 2"),
              "Notes from the meeting");
}

TEST_F(FixtureDataTest, Version89CitesThisDevicesRepliesBySyncId) {
    RawDb db = upgraded("v89");
    // Both the bare citation and the link to note 5 now carry its sync id. The citation of 6 and
    // the one inside backticks keep their text, as does the reply of the other device, whose
    // version is 1 against 4 for the rewritten row.
    EXPECT_EQ(db.rows("SELECT content, version FROM ai_chat_messages ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"See [thought:55555555-5555-4555-8555-555555555555] and "
                   "[plan](kestrova://thought/55555555-5555-4555-8555-555555555555), not "
                   "[thought:6] or `[thought:5]`.",
                   "4"},
                  {"Other device: [thought:5]", "1"}}));
    // SQLite keeps the text of the statement, so column order and spacing have to match exactly.
    EXPECT_EQ(db.text("SELECT sql FROM sqlite_master WHERE name = 'idx_thoughts_river_counts'"),
              "CREATE INDEX idx_thoughts_river_counts ON thoughts(river_id, archived, "
              "is_sensitive)");
}

}  // namespace
}  // namespace kestrova::db
