// The step table and the steps whose rules are easiest to get wrong, run one at a time on small
// hand-made tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/migration/migration_steps.h"
#include "db/migration/retrieval_content_hash.h"
#include "db/migration/schema_helpers.h"
#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

// Keeps the order of the table and does not sort, because the test below checks the order in which
// steps run, and that is not the numeric order.
std::vector<int> stepVersions() {
    std::vector<int> versions;
    for (const MigrationStep& step : migrationSteps()) {
        versions.push_back(step.version);
    }
    return versions;
}

TEST(MigrationStepTable, HasOneStepPerVersionWithTheChatColumnsFirst) {
    const std::vector<int> versions = stepVersions();
    // Asserted, not merely expected, since the slices below take six entries from the front and
    // three from the back.
    ASSERT_EQ(versions.size(), 90U);
    // Together with the next two checks this proves there are no gaps or repeats: 4 to 93 is 93 -
    // 4 + 1 = 90 numbers, and 90 distinct versions within those bounds must be all of them.
    EXPECT_EQ(std::set<int>(versions.begin(), versions.end()).size(), 90U);
    EXPECT_EQ(*std::min_element(versions.begin(), versions.end()), 4);
    EXPECT_EQ(*std::max_element(versions.begin(), versions.end()), 93);
    EXPECT_EQ(std::vector<int>(versions.begin(), versions.begin() + 6),
              (std::vector<int>{68, 81, 82, 86, 90, 4}));
    // Step 55 sits between 9 and 10, so sorting the table by version would break this order as
    // well as the leading chat group.
    const auto nine = std::find(versions.begin(), versions.end(), 9);
    EXPECT_EQ(*(nine + 1), 55);
    EXPECT_EQ(*(nine + 2), 10);
    EXPECT_EQ(std::vector<int>(versions.end() - 3, versions.end()), (std::vector<int>{91, 92, 93}));
}

// Each test works on a new in-memory database. Tests that need an old shape drop the current table
// and create the old one by hand before running a step.
class UpgradeStepTest : public ::testing::Test {
  protected:
    void TearDown() override { runUntilComplete(db.close()); }

    template <typename F>
    auto onWorker(F fn) {
        return runUntilComplete(db.run(std::move(fn)));
    }
    void exec(std::string sql) { runUntilComplete(db.customStatement(std::move(sql))); }
    std::vector<ResultRow> query(std::string sql) {
        return runUntilComplete(db.customSelect(std::move(sql)));
    }
    // Runs the one step with this number directly, without the surrounding upgrade. A number that
    // is not in the table runs nothing and raises no error.
    void runStep(int version) {
        onWorker([this, version](Session& s) {
            MigrationContext context{s, db};
            for (const MigrationStep& step : migrationSteps()) {
                if (step.version == version) {
                    step.run(context);
                }
            }
        });
    }
    // The versions whose steps run, in order, when the upgrade starts at `from`.
    std::vector<int> stepsRunFrom(int from) {
        std::vector<int> seen;
        MigrationHooks hooks{
            .beforeStep = [&seen](int version, Session&) { seen.push_back(version); }};
        // The real steps run here, not just the recording hook, so the tables they touch must
        // exist.
        onWorker([&](Session& s) { runSchemaMigration(s, db, from, 93, hooks); });
        return seen;
    }

    AppDatabase db{":memory:"};
};

TEST_F(UpgradeStepTest, AFileRunsOnlyTheStepsAboveItsVersion) {
    // IF NOT EXISTS leaves a table that is already there untouched and otherwise supplies one for
    // the steps that follow.
    exec(
        "CREATE TABLE IF NOT EXISTS custom_themes (id INTEGER PRIMARY KEY, updated_at INTEGER, "
        "sync_id TEXT)");
    // The starting version itself is excluded: from 92 only 93 is left to run.
    EXPECT_EQ(stepsRunFrom(92), (std::vector<int>{93}));
    // The second run repeats step 93 on the same database, so the `from` argument decides what
    // runs, and these steps have to cope with a schema that already has their changes.
    EXPECT_EQ(stepsRunFrom(89), (std::vector<int>{90, 91, 92, 93}));
    EXPECT_EQ(query("PRAGMA user_version").front().read<std::int64_t>("user_version"), 93);
}

TEST_F(UpgradeStepTest, OutboxVersionsAreNormalisedFromTheOldRow) {
    // The table is rebuilt by hand so that its version columns accept the NULL and negative values
    // inserted below.
    exec("DROP TABLE sync_outbox");
    exec(
        "CREATE TABLE sync_outbox (table_name TEXT, row_id TEXT, encrypted_data TEXT, "
        "nonce TEXT, auth_tag TEXT, updated_at INTEGER, deleted INTEGER, row_version INTEGER, "
        "base_version INTEGER, last_writer_device_id TEXT)");
    exec(
        "INSERT INTO sync_outbox (row_id, row_version, base_version) VALUES "
        "('a', 5, NULL), ('b', 0, NULL), ('c', NULL, -3), ('d', 7, 2), ('e', 1, NULL)");
    runStep(37);
    std::vector<std::string> got;
    for (const ResultRow& row :
         query("SELECT row_id, row_version, base_version FROM sync_outbox ORDER BY row_id")) {
        got.push_back(row.read<std::string>("row_id") + ":" +
                      std::to_string(row.read<std::int64_t>("row_version")) + "/" +
                      std::to_string(row.read<std::int64_t>("base_version")));
    }
    // A row version that is NULL or 0 becomes 1, and a missing base becomes the row version minus
    // one: a gets 5 - 1 = 4, e gets 1 - 1 = 0. The negative base of c is raised to 0, and d, with
    // both values usable, is left alone.
    EXPECT_EQ(got, (std::vector<std::string>{"a:5/4", "b:1/0", "c:1/0", "d:7/2", "e:1/0"}));
}

TEST_F(UpgradeStepTest, InsightColumnsAreAddedOnlyWhereMissing) {
    exec("DROP TABLE thoughts");
    // One of the step's columns is present from the start. SQLite refuses to add a column twice,
    // so the step has to check before adding.
    exec("CREATE TABLE thoughts (id INTEGER PRIMARY KEY, body TEXT, source_quote TEXT)");
    exec("CREATE TABLE insights (id INTEGER)");
    runStep(59);
    std::vector<std::string> columns;
    for (const ResultRow& row : query("SELECT name FROM pragma_table_info('thoughts')")) {
        columns.push_back(row.read<std::string>("name"));
    }
    EXPECT_EQ(columns,
              (std::vector<std::string>{"id", "body", "source_quote", "is_insight",
                                        "source_citation_number", "source_quick_absorbed"}));
    EXPECT_TRUE(query("SELECT name FROM sqlite_master WHERE name = 'insights'").empty());
}

TEST_F(UpgradeStepTest, ContentHashRepairPagesThroughEmptyHashes) {
    // The keys are padded with zeros so that their text order equals their numeric order, which
    // paging by key depends on.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
        "INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, title, "
        "content, source_updated_at, content_hash) "
        "SELECT printf('k%05d', i), 'thought', i, 'T', '  body ' || i || '  ', 0, '' FROM n");
    // Nothing to hash: stays empty and is passed by the cursor.
    exec(
        "INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, title, "
        "content, source_updated_at, content_hash) VALUES ('k99999', 'thought', 'x', ' ', ' ', "
        "0, '')");
    const ContentHashRepair repair =
        onWorker([](Session& s) { return repairRetrievalContentHashes(s); });
    // 1201 rows start with an empty hash, but the blank one is read without being counted as
    // repaired.
    EXPECT_EQ(repair.repaired, 1200);
    EXPECT_EQ(repair.pagesRead, 4);
    // The hashed text is the trimmed title, an empty line and the trimmed content; the spaces
    // around "body 1" are gone.
    EXPECT_EQ(query("SELECT content_hash FROM ai_retrieval_entries WHERE entry_key = 'k00001'")
                  .front()
                  .read<std::string>("content_hash"),
              computeRetrievalContentHash("T\n\nbody 1"));
    EXPECT_EQ(query("SELECT content_hash FROM ai_retrieval_entries WHERE entry_key = 'k99999'")
                  .front()
                  .read<std::string>("content_hash"),
              "");
}

TEST(RetrievalContentHash, TrimsCollapsesAndHashes) {
    // SHA-256 of "a b".
    EXPECT_EQ(computeRetrievalContentHash(" \ta \n\n b \u00A0"),
              "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65");
    // Text that is blank after trimming gives an empty string and not the hash of nothing, so such
    // an entry still looks unhashed.
    EXPECT_EQ(computeRetrievalContentHash(" \n\t "), "");
    EXPECT_EQ(buildRetrievalEmbeddingText(" body ", std::string(" Title ")), "Title\n\nbody");
    // A blank title takes its separating empty line with it.
    EXPECT_EQ(buildRetrievalEmbeddingText(" body ", std::string("  ")), "body");
}

TEST_F(UpgradeStepTest, FtsLookingFailureRebuildsTheIndexAndRetriesOnce) {
    int calls = 0;
    onWorker([&](Session& s) {
        // With this trigger removed beforehand, finding it again at the end can only come from the
        // rebuild.
        s.execute("DROP TRIGGER IF EXISTS thoughts_fts_ai");
        runWithFtsRecovery(s, [&](Session&) {
            // Fails on the first call only, so the retry after the rebuild succeeds and no error
            // gets out.
            if (++calls == 1) {
                throw SqliteException(267, "database disk image is malformed");
            }
        });
    });
    EXPECT_EQ(calls, 2);
    // The rebuild made the index objects anew.
    EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE name = 'thoughts_fts_ai'").size(), 1U);
}

TEST_F(UpgradeStepTest, FtsRecoveryReportsTheFirstErrorAndLeavesOtherErrorsAlone) {
    int calls = 0;
    // The "fts5:" prefix is what sets these errors apart from the "constraint failed" case below.
    // Numbering the messages shows which of the two failures is reported.
    const auto failTwice = [&](Session&) {
        ++calls;
        throw std::runtime_error(calls == 1 ? "fts5: first" : "fts5: second");
    };
    // EXPECT_THROW sees only the type, so the inner catch checks the message and then rethrows for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                onWorker([&](Session& s) { runWithFtsRecovery(s, failTwice); });
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "fts5: first");
                throw;
            }
        },
        std::runtime_error);
    // One call and one retry: a second failure ends the recovery instead of starting another
    // rebuild.
    EXPECT_EQ(calls, 2);

    calls = 0;
    EXPECT_THROW(onWorker([&](Session& s) {
                     runWithFtsRecovery(s, [&](Session&) {
                         ++calls;
                         throw std::runtime_error("constraint failed");
                     });
                 }),
                 std::runtime_error);
    // An error that has nothing to do with the index goes straight through, with no retry.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kestrova::db
