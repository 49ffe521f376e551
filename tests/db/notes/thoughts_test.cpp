// Helpers of the notes and folders tables: checklist completion, the visible notes among a set
// of ids, and giving a note or folder a sync id on demand.
#include <gtest/gtest.h>

#include <string>

#include "db/tables/rivers.h"
#include "db/tables/thought_task_stats.h"
#include "db/tables/thoughts.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

// Builds a body with one list item per state, wrapped in an object under "ops". The stats test
// below passes a bare array instead, so both shapes are covered.
std::string checklist(std::initializer_list<const char*> states) {
    Json ops = Json::array();
    for (const char* state : states) {
        ops.push_back({{"insert", "item\n"}, {"attributes", {{"list", state}}}});
    }
    return Json{{"ops", ops}}.dump();
}

Thought note(const std::string& bodyJson, bool isTask = false,
             std::optional<DateTime> completedAt = std::nullopt) {
    Thought t;
    t.bodyFormat = "superdoc";
    t.bodyJson = bodyJson;
    t.isTask = isTask;
    t.completedAt = completedAt;
    return t;
}

TEST(TaskStatsTest, CountsCheckedAndUncheckedItemsButNotCancelledOnes) {
    const std::string body =
        R"([{"insert":"a","attributes":{"list":"checked"}},)"
        R"({"insert":"b","attributes":{"list":"unchecked"}},)"
        R"({"insert":"c","attributes":{"list":"checked","taskCancelled":true}},)"
        R"({"insert":"d","attributes":{"list":"checked","taskCancelled":"true"}},)"
        R"({"insert":"e","attributes":{"list":"bullet"}},"stray"])";
    // a and d are the two checked items, and b makes three in total. c is left out because its
    // taskCancelled is the boolean true; the text "true" on d does not cancel it. The bullet and
    // the stray string are no checklist items.
    EXPECT_EQ(taskStatsForBody("superdoc", body), (TaskStats{2, 3}));
    // The same body under another format counts nothing; blank, broken or non-list JSON also gives
    // zeros instead of throwing.
    EXPECT_EQ(taskStatsForBody("markdown", body), (TaskStats{0, 0}));
    EXPECT_EQ(taskStatsForBody("superdoc", std::string("  ")), (TaskStats{0, 0}));
    EXPECT_EQ(taskStatsForBody("superdoc", std::string("{oops")), (TaskStats{0, 0}));
    EXPECT_EQ(taskStatsForBody("superdoc", std::string("42")), (TaskStats{0, 0}));
}

TEST(ChecklistCompletionTest, FollowsTheChecklistOfAPlainNote) {
    const DateTime saveTime = DateTime::fromSeconds(2000);
    const DateTime earlier = DateTime::fromSeconds(1000);

    const Thought open = note(checklist({"unchecked", "unchecked"}));
    const Thought done = note(checklist({"checked", "checked"}));
    // Going from open items to all checked stamps the time of the save.
    EXPECT_EQ(syncChecklistCompletion(open, done, saveTime).completedAt, saveTime);

    const Thought stored = note(checklist({"checked", "checked"}), false, earlier);
    // The incoming note carries no completion time, yet the stored one is kept: a list that was
    // already complete is not stamped again with the later save.
    EXPECT_EQ(syncChecklistCompletion(stored, note(checklist({"checked", "checked"})), saveTime)
                  .completedAt,
              earlier);
    // One unchecked item clears the time even though the incoming note still carries it.
    EXPECT_EQ(syncChecklistCompletion(
                  stored, note(checklist({"checked", "unchecked"}), false, earlier), saveTime)
                  .completedAt,
              std::nullopt);
}

TEST(ChecklistCompletionTest, LeavesTasksAndNotesWithoutItemsAlone) {
    const DateTime saveTime = DateTime::fromSeconds(2000);
    const DateTime kept = DateTime::fromSeconds(500);
    // Every item is checked, but a task's completion does not follow its checklist, so no time is
    // set.
    const Thought task = note(checklist({"checked"}), true, std::nullopt);
    EXPECT_EQ(syncChecklistCompletion(task, task, saveTime).completedAt, std::nullopt);
    // With no list items there is nothing to derive completion from, so the existing time stays;
    // zero of zero must not count as a change.
    const Thought plain = note(R"({"ops":[{"insert":"text\n"}]})", false, kept);
    EXPECT_EQ(syncChecklistCompletion(plain, plain, saveTime).completedAt, kept);
}

class ThoughtsDbTest : public testing::NotesDbTest {
  protected:
    std::set<std::int64_t> visible(const std::set<std::int64_t>& ids, bool archived = false,
                                   bool sensitive = false) {
        return wait(visibleThoughtIdsAmong(db, ids, archived, sensitive));
    }
};

// Each note but the first is given one reason to be hidden, so each expected set below shows which
// flag lets which note back in.
TEST_F(ThoughtsDbTest, VisibleNotesFollowTheFlagsAndTheInsightChain) {
    const std::int64_t live = addThought();
    const std::int64_t deleted = addThought();
    const std::int64_t archived = addThought();
    const std::int64_t sensitive = addThought();
    const std::int64_t filed = addThought();
    const std::int64_t orphanSource = addThought();
    const std::int64_t goneInsight = addThought();
    const std::int64_t sourceOfGone = addThought();
    const std::int64_t secret = addRiver("secret");
    const std::int64_t below = addRiver("below");
    exec("UPDATE rivers SET is_sensitive = 1 WHERE id = " + std::to_string(secret));
    // The note filed here is not flagged itself; it becomes sensitive through its folder's parent,
    // so the check has to climb the folder chain.
    exec("UPDATE rivers SET parent_river_id = " + std::to_string(secret) +
         " WHERE id = " + std::to_string(below));
    exec("UPDATE thoughts SET deleted = 1 WHERE id IN (" + std::to_string(deleted) + ", " +
         std::to_string(goneInsight) + ")");
    exec("UPDATE thoughts SET archived = 1 WHERE id = " + std::to_string(archived));
    exec("UPDATE thoughts SET is_sensitive = 1 WHERE id = " + std::to_string(sensitive));
    exec("UPDATE thoughts SET river_id = " + std::to_string(below) +
         " WHERE id = " + std::to_string(filed));
    // No note has this id. A source whose insight is missing is hidden just like one whose insight
    // is deleted.
    exec("UPDATE thoughts SET insight_id = 9999 WHERE id = " + std::to_string(orphanSource));
    exec("UPDATE thoughts SET insight_id = " + std::to_string(goneInsight) +
         " WHERE id = " + std::to_string(sourceOfGone));

    const std::set<std::int64_t> all = {live,  deleted,      archived,    sensitive,
                                        filed, orphanSource, goneInsight, sourceOfGone};
    EXPECT_EQ(visible({}), std::set<std::int64_t>{});
    EXPECT_EQ(visible(all), (std::set<std::int64_t>{live}));
    EXPECT_EQ(visible(all, true), (std::set<std::int64_t>{live, archived}));
    // The sensitive switch brings back both the flagged note and the one under the sensitive
    // folder. Neither switch brings back a deleted note or a source without a live insight.
    EXPECT_EQ(visible(all, false, true), (std::set<std::int64_t>{live, sensitive, filed}));
}

TEST_F(ThoughtsDbTest, LongIdListsAreReadInChunks) {
    std::set<std::int64_t> ids;
    // SQLite limits how many parameters one statement can bind, so a long list is split. Getting
    // all 2500 back shows that no chunk is lost, the last included.
    for (int n = 0; n < 2500; ++n) {
        ids.insert(addThought());
    }
    EXPECT_EQ(visible(ids).size(), 2500U);
}

// Both synced tables give a row a sync id the same way.
struct SyncIdCase {
    // The name is pasted into SQL text and also selects the insert helper in addRow, so it must be
    // an exact table name.
    const char* table;
    Task<std::string> (*ensure)(Database&, DeviceIdSource, UuidSource, std::int64_t);
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SyncIdCase; without it failures print raw bytes.
void PrintTo(const SyncIdCase& c, std::ostream* os) {
    *os << c.table;
}

class EnsureSyncIdTest : public testing::NotesDbTest,
                         public ::testing::WithParamInterface<SyncIdCase> {
  protected:
    // Any table other than "thoughts" is taken to be rivers, so a third case needs its own branch
    // here.
    std::int64_t addRow(std::optional<std::string> syncId) {
        return std::string(GetParam().table) == "thoughts" ? addThought("b", syncId)
                                                           : addRiver("r", syncId);
    }
    std::string ensure(std::int64_t id) {
        // Counts its calls, so the tests can tell whether the device id was read at all. The
        // coroutine uses this through the closure, which must stay alive until the task has
        // finished.
        DeviceIdSource device = [this]() -> Task<std::string> {
            ++deviceReads;
            co_return std::string("device-7");
        };
        return wait(GetParam().ensure(
            db, device, [] { return std::string("new-uuid"); }, id));
    }
    ResultRow row(std::int64_t id) {
        return query(std::string("SELECT * FROM ") + GetParam().table + " WHERE id = ?", {id})[0];
    }
    int deviceReads = 0;
};

TEST_P(EnsureSyncIdTest, EmptySyncIdGetsANewOneWithBookkeeping) {
    // An empty text counts as having no sync id, so it is replaced rather than returned.
    const std::int64_t id = addRow(std::string(""));
    EXPECT_EQ(ensure(id), "new-uuid");
    const ResultRow r = row(id);
    EXPECT_EQ(r["sync_id"], SqlValue(std::string("new-uuid")));
    EXPECT_EQ(r["version"], SqlValue(std::int64_t{2}));
    EXPECT_EQ(r["last_writer_device_id"], SqlValue(std::string("device-7")));
    // The helper is given no clock, so the test accepts a time up to five seconds before now.
    EXPECT_GE(std::get<std::int64_t>(r["updated_at"]), nowSeconds() - 5);
    EXPECT_EQ(deviceReads, 1);
}

TEST_P(EnsureSyncIdTest, ExistingSyncIdIsReturnedAndNothingIsWritten) {
    const std::int64_t id = addRow(std::string("kept-id"));
    // An old fixed time makes any write visible: a stamped update would move updated_at away from
    // 5.
    exec(std::string("UPDATE ") + GetParam().table + " SET updated_at = 5");
    EXPECT_EQ(ensure(id), "kept-id");
    const ResultRow r = row(id);
    EXPECT_EQ(r["version"], SqlValue(std::int64_t{1}));
    EXPECT_EQ(r["updated_at"], SqlValue(std::int64_t{5}));
    // The device id is fetched only when a write is needed, so returning an existing id costs no
    // read.
    EXPECT_EQ(deviceReads, 0);
}

TEST_P(EnsureSyncIdTest, MissingRowFails) {
    // No row was added, so the call has to throw instead of handing out an id that is stored
    // nowhere.
    EXPECT_THROW(ensure(404), RowCountError);
}

INSTANTIATE_TEST_SUITE_P(Tables, EnsureSyncIdTest,
                         ::testing::Values(SyncIdCase{"thoughts", &ensureThoughtSyncId},
                                           SyncIdCase{"rivers", &ensureRiverSyncId}),
                         [](const auto& info) { return std::string(info.param.table); });

}  // namespace
}  // namespace kestrova::db
