// The query layer on a real (in-memory) connection: typed writes and reads, insert modes, the
// upsert with its "excluded" alias, transactions, errors with SQLite's extended codes, watched
// queries and write propagation along the declared references.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <atomic>
#include <thread>

#include "db/app_database.h"
#include "db/db_test_support.h"

namespace kestrova::db {
namespace {

using testing::Collected;
using testing::pumpFor;

template <typename T>
T blockOn(Task<T> task) {
    return runUntilComplete(std::move(task));
}

class DatabaseTest : public ::testing::Test {
  protected:
    void TearDown() override { blockOn(db.close()); }

    std::int64_t addNote(std::string body) {
        return blockOn(db.insert(db.thoughts(), ThoughtsCompanion::insert(std::move(body))));
    }
    Thought note(std::int64_t id) {
        return blockOn(db.selectSingle(db.thoughts(), {.where = db.thoughts().id.equals(id)}));
    }

    AppDatabase db{":memory:"};
};

TEST_F(DatabaseTest, InsertOfBodyAloneTakesTheDefaults) {
    const auto before = DateTime::now().epochMillis() / 1000;
    const Thought row = note(addNote("hello"));
    EXPECT_EQ(row.bodyFormat, "markdown");
    EXPECT_EQ(row.bodyPlaintext, "");
    EXPECT_EQ(row.status, "open");
    EXPECT_FALSE(row.isTask || row.archived || row.deleted || row.isSensitive);
    EXPECT_EQ(row.version, 1);
    EXPECT_EQ(row.createdAt, row.updatedAt);
    EXPECT_GE(row.createdAt.epochMillis() / 1000, before);
    EXPECT_EQ(row.createdAt.epochMillis() % 1000, 0);
    EXPECT_FALSE(row.title || row.syncId || row.riverId);
}

// Texts bound in place store and compare as the same texts bound as values: the empty view (with
// no data at all) is the empty text, not NULL; a NUL byte inside stays; the writes are announced.
TEST_F(DatabaseTest, TextsBoundInPlaceAreTheTextsTheirValuesBind) {
    Collected<std::vector<Thought>> notes(db.watch(db.thoughts()));
    ASSERT_TRUE(notes.waitForCount(1));
    const std::string withNul("a\0b", 3);
    const std::vector<std::string_view> texts = {std::string_view(), "", "plain", withNul,
                                                 "caf\xC3\xA9"};
    for (const std::string_view text : texts) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        const std::int64_t id = blockOn(db.transaction([&](Session& s) {
            return s.customInsertBound("INSERT INTO thoughts (body, body_plaintext) VALUES (?, ?)",
                                       {TextInPlace{text}, SqlValue(std::string(text))},
                                       {{"thoughts", UpdateKind::insert}});
        }));
        ASSERT_GT(id, 0);
        const auto rows = blockOn(db.transaction([&](Session& s) {
            return s.selectBound(
                "SELECT typeof(body) AS kind, body = ?1 AND body = body_plaintext AS same FROM "
                "thoughts WHERE id = ?2",
                {TextInPlace{text}, SqlValue(id)});
        }));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].read<std::string>("kind"), "text");
        EXPECT_TRUE(rows[0].read<bool>("same"));
        EXPECT_EQ(note(id).body, std::string(text));
        const std::int64_t changed = blockOn(db.transaction([&](Session& s) {
            return s.customUpdateBound("UPDATE thoughts SET body = ?1 || ?1 WHERE id = ?2",
                                       {TextInPlace{text}, SqlValue(id)},
                                       {{"thoughts", UpdateKind::update}});
        }));
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(note(id).body, std::string(text) + std::string(text));
    }
    // Every insert and update reached the watch.
    EXPECT_TRUE(testing::pumpUntil([&] {
        return !notes.values.empty() && notes.values.back().size() == texts.size() &&
               notes.values.back().back().body.size() == 2 * texts.back().size();
    }));
}

TEST_F(DatabaseTest, DateTimesLoseTheirFractionAndComeBackLocal) {
    const DateTime noon = DateTime::localFrom(2024, 6, 1, 12, 0, 0, 750);
    const DateTime beforeEpoch = DateTime::fromMillis(-1500, true);
    const auto id =
        blockOn(db.insert(db.thoughts(), ThoughtsCompanion::insert(
                                             "t", {.dueDate = noon, .startDate = beforeEpoch})));
    const Thought row = note(id);
    EXPECT_EQ(row.dueDate, DateTime::localFrom(2024, 6, 1, 12, 0, 0, 0));
    EXPECT_EQ(row.startDate, DateTime::fromMillis(-1000, false));
    EXPECT_EQ(row.toJson()["dueDate"].get<std::int64_t>() % 1000, 0);
}

TEST_F(DatabaseTest, ChecksRefuseBadValuesWithTheExtendedCode) {
    const auto id = addNote("x");
    const auto setStatus = [&](std::string status) {
        return blockOn(db.update(db.thoughts(), ThoughtsCompanion{.status = std::move(status)},
                                 db.thoughts().id.equals(id)));
    };
    try {
        setStatus("archived");
        FAIL() << "a status outside the three values was stored";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_CHECK);
        EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(std::string(e.what()).rfind("SqliteException(275): CHECK constraint failed", 0),
                  0U)
            << e.what();
    }
    EXPECT_EQ(setStatus("cancelled"), 1);
    EXPECT_THROW(blockOn(db.customUpdate("UPDATE thoughts SET is_task = 2", {}, {})),
                 SqliteException);
    // A value that fails the integrity check never reaches SQLite.
    EXPECT_THROW(blockOn(db.insert(db.thoughts(), ThoughtsCompanion{.title = "no body"})),
                 InvalidDataError);
    EXPECT_THROW(blockOn(db.update(db.thoughts(), ThoughtsCompanion{.body = std::nullopt}, {})),
                 InvalidDataError);
    EXPECT_EQ(blockOn(db.select(db.thoughts())).size(), 1U);
}

TEST_F(DatabaseTest, UpdatesWriteNullsOnlyWhenPresent) {
    const auto id = blockOn(
        db.insert(db.thoughts(), ThoughtsCompanion::insert("x", {.title = "T", .preview = "P"})));
    blockOn(db.update(db.thoughts(), ThoughtsCompanion{.title = std::nullopt},
                      db.thoughts().id.equals(id)));
    EXPECT_FALSE(note(id).title.has_value());
    EXPECT_EQ(note(id).preview, "P");  // absent: the stored value stays
    // A whole-row replace writes every column, nulls included.
    const Thought replaced = note(id).copyWith({.body = std::string("y"), .preview = std::nullopt});
    EXPECT_TRUE(blockOn(db.replace(db.thoughts(), replaced)));
    EXPECT_EQ(note(id), replaced);
    EXPECT_FALSE(blockOn(db.replace(db.thoughts(), replaced.copyWith({.id = id + 1}))));
}

TEST_F(DatabaseTest, InsertModesAndUpsertThroughExcluded) {
    const auto id = addNote("first");
    const ThoughtsCompanion clash = ThoughtsCompanion::insert("second", {.id = id});
    EXPECT_THROW(blockOn(db.insert(db.thoughts(), clash)), SqliteException);
    EXPECT_EQ(blockOn(db.insert(db.thoughts(), clash, InsertMode::insertOrIgnore)), 0);
    EXPECT_EQ(note(id).body, "first");
    EXPECT_EQ(blockOn(db.insert(db.thoughts(), clash, InsertMode::insertOrReplace)), id);
    EXPECT_EQ(note(id).body, "second");

    // On a clash of the key the present slots of the same partial row update the stored row.
    const auto upserted = blockOn(
        db.upsert(db.thoughts(), ThoughtsCompanion::insert("third", {.id = id, .title = "T"})));
    EXPECT_EQ(upserted, id);
    EXPECT_EQ(note(id).body, "third");
    EXPECT_EQ(note(id).title, "T");
    const auto fresh = blockOn(db.upsert(db.thoughts(), ThoughtsCompanion::insert("fourth")));
    EXPECT_GT(fresh, id);
    EXPECT_EQ(blockOn(db.select(db.thoughts())).size(), 2U);
}

TEST_F(DatabaseTest, TransactionsAreAtomicAndNestAsSavepoints) {
    EXPECT_THROW(blockOn(db.transaction([&](Session& s) {
                     s.insert(db.thoughts(), ThoughtsCompanion::insert("lost"));
                     throw std::runtime_error("abort");
                 })),
                 std::runtime_error);
    EXPECT_TRUE(blockOn(db.select(db.thoughts())).empty());

    const auto kept = blockOn(db.transaction([&](Session& s) {
        s.insert(db.thoughts(), ThoughtsCompanion::insert("outer"));
        try {
            s.transaction([&](Session& inner) {
                inner.insert(db.thoughts(), ThoughtsCompanion::insert("inner"));
                throw std::runtime_error("inner only");
            });
        } catch (const std::runtime_error&) {
        }
        return s.select(db.thoughts()).size();
    }));
    EXPECT_EQ(kept, 1U);
    EXPECT_EQ(blockOn(db.select(db.thoughts())).front().body, "outer");
}

TEST_F(DatabaseTest, SelectOptionsFilterOrderAndLimit) {
    for (const char* body : {"b", "a", "c"}) {
        addNote(body);
    }
    const auto& t = db.thoughts();
    const auto rows = blockOn(
        db.select(t, {.where = t.body.isNotIn({"c"}), .orderBy = {t.body.asc()}, .limit = 5}));
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].body, "a");
    EXPECT_EQ(blockOn(db.deleteWhere(t, t.body.equals("a") || t.body.equals("b"))), 2);
    EXPECT_THROW(blockOn(db.selectSingle(t, {.where = t.body.equals("a")})), RowCountError);
    const auto raw =
        blockOn(db.customSelect("SELECT body, ? AS n FROM thoughts", {std::int64_t{5}}));
    ASSERT_EQ(raw.size(), 1U);
    EXPECT_EQ(raw[0].read<std::string>("body"), "c");
    EXPECT_EQ(raw[0].read<std::int64_t>("n"), 5);
}

TEST_F(DatabaseTest, WatchedQueryFollowsWritesToItsTablesOnly) {
    Collected<std::vector<Thought>> notes(db.watch(db.thoughts()));
    ASSERT_TRUE(notes.waitForCount(1));
    EXPECT_TRUE(notes.values[0].empty());

    addNote("one");
    ASSERT_TRUE(notes.waitForCount(2));
    EXPECT_EQ(notes.values[1].size(), 1U);

    // A write elsewhere, and a write that changed nothing, do not re-run the query.
    blockOn(db.customInsert("INSERT INTO rivers (name) VALUES ('f')", {},
                            {{"rivers", UpdateKind::insert}}));
    blockOn(db.update(db.thoughts(), ThoughtsCompanion{.title = "x"}, db.thoughts().id.equals(99)));
    pumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(notes.values.size(), 2U);

    // A burst of writes in one transaction is one re-run.
    blockOn(db.transaction([&](Session& s) {
        s.insert(db.thoughts(), ThoughtsCompanion::insert("two"));
        s.insert(db.thoughts(), ThoughtsCompanion::insert("three"));
    }));
    ASSERT_TRUE(notes.waitForCount(3));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(notes.values.size(), 3U);
    EXPECT_EQ(notes.values[2].size(), 3U);
    EXPECT_EQ(notes.errors, 0);

    blockOn(db.close());
    EXPECT_TRUE(testing::pumpUntil([&] { return notes.done; }));
}

TEST_F(DatabaseTest, ABurstOfTransactionsRefreshesItsWatchersOnceWhenItEnds) {
    Collected<std::vector<Thought>> notes(db.watch(db.thoughts()));
    ASSERT_TRUE(notes.waitForCount(1));
    {
        NotificationBurst burst = db.holdNotificationBurst();
        // Well under the first burst refresh: none of these writes re-runs the query by itself.
        for (int i = 0; i < 20; ++i) {
            addNote("n" + std::to_string(i));
        }
        pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(notes.values.size(), 1U);
    }
    ASSERT_TRUE(notes.waitForCount(2));
    EXPECT_EQ(notes.values[1].size(), 20U);
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(notes.values.size(), 2U);

    // A burst that lasts refreshes at its interval, so a long pass still shows progress; after it
    // a single write refreshes at once again.
    {
        NotificationBurst burst = db.holdNotificationBurst();
        addNote("during");
        ASSERT_TRUE(notes.waitForCount(3));
        EXPECT_EQ(notes.values[2].size(), 21U);
    }
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(notes.values.size(), 3U);  // nothing left marked when it ended
    addNote("after");
    ASSERT_TRUE(notes.waitForCount(4));
    EXPECT_EQ(notes.values[3].size(), 22U);
}

TEST_F(DatabaseTest, ABurstHeldToItsEndShowsNoneOfItsWritesBeforeThen) {
    // A download's notes land before their folders: a list read in between would count them at
    // Home. Held to its end, the burst's watchers see the writes only once, all of them.
    Collected<std::vector<Thought>> notes(db.watch(db.thoughts()));
    ASSERT_TRUE(notes.waitForCount(1));
    {
        NotificationBurst burst = db.holdNotificationBurst(detail::StreamQueryStore::kRefreshAtEnd);
        addNote("first");
        // Past the default burst's first refresh and its second: neither comes.
        pumpFor(detail::StreamQueryStore::kFirstBurstRefresh * 3 + std::chrono::milliseconds(100));
        addNote("second");
        pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(notes.values.size(), 1U);
    }
    ASSERT_TRUE(notes.waitForCount(2));
    EXPECT_EQ(notes.values[1].size(), 2U);
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(notes.values.size(), 2U);
}

TEST_F(DatabaseTest, DeletesPropagateAlongDeclaredReferences) {
    const std::vector<std::string> dependents = {"external_calendars", "external_events",
                                                 "external_event_attendees", "external_sync_state",
                                                 "external_event_links"};
    std::vector<std::unique_ptr<Collected<std::vector<ResultRow>>>> watchers;
    for (const std::string& table : dependents) {
        watchers.push_back(std::make_unique<Collected<std::vector<ResultRow>>>(
            db.watchCustom("SELECT 1", {}, {table})));
    }
    Collected<std::vector<ResultRow>> notes(db.watchCustom("SELECT 1", {}, {"thoughts"}));
    ASSERT_TRUE(testing::pumpUntil([&] {
        return notes.values.size() == 1 &&
               std::all_of(watchers.begin(), watchers.end(),
                           [](const auto& w) { return w->values.size() == 1; });
    }));

    blockOn(db.customInsert(
        "INSERT INTO external_calendar_accounts (provider, account_id, email, status) "
        "VALUES ('google', 'a', 'e', 'active')",
        {}, {{"external_calendar_accounts", UpdateKind::insert}}));
    EXPECT_EQ(blockOn(db.deleteWhere(db.externalCalendarAccounts(), std::nullopt)), 1);
    for (std::size_t i = 0; i < watchers.size(); ++i) {
        EXPECT_TRUE(watchers[i]->waitForCount(2)) << dependents[i];
    }
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(notes.values.size(), 1U);
}

TEST_F(DatabaseTest, WritesNamingColumnsOrRowsReRunOnlyWhatTheyCanChange) {
    const std::int64_t a = addNote("a");
    const std::int64_t b = addNote("b");
    const auto& t = db.thoughts();
    // Reads only the archived flags: an edit of a title passes it by.
    Collected<std::vector<ResultRow>> flags(
        db.watchCustom("SELECT id, archived FROM thoughts", {}, {"thoughts"},
                       {.columns = {{"thoughts", {"archived", "id"}}}}));
    // Takes single rows: records which rows each patch read, and when the whole query ran.
    struct Runs {
        std::vector<std::vector<std::int64_t>> patches;
        int wholes = 0;
        bool refuse = false;
    };
    auto runs = std::make_shared<Runs>();
    Collected<int> patched(db.watchPatchedQuery<int>(
        [runs] {
            return detail::PatchedQueries<int>{
                [runs](Session&) { return ++runs->wholes * 100; },
                [runs](Session&, const std::vector<std::int64_t>& rows) -> std::optional<int> {
                    runs->patches.push_back(rows);
                    if (runs->refuse) {
                        return std::nullopt;
                    }
                    return static_cast<int>(rows.size());
                }};
        },
        {"thoughts"}, {.rowPatchTable = "thoughts"}));
    ASSERT_TRUE(flags.waitForCount(1));
    ASSERT_TRUE(patched.waitForCount(1));
    EXPECT_EQ(patched.values[0], 100);

    // One row's update, named: the patch reads that row; the flags watcher sleeps.
    blockOn(db.run([&](Session& s) {
        return s.updateRow(t, ThoughtsCompanion{.title = "x"}.toColumnMap(), a, t.id.equals(a));
    }));
    ASSERT_TRUE(patched.waitForCount(2));
    EXPECT_EQ(patched.values[1], 1);
    ASSERT_EQ(runs->patches.size(), 1U);
    EXPECT_EQ(runs->patches[0], std::vector<std::int64_t>{a});

    // Two named rows in one transaction join; an archive reaches the flags watcher.
    blockOn(db.transaction([&](Session& s) {
        s.updateRow(t, ThoughtsCompanion{.title = "y"}.toColumnMap(), b, t.id.equals(b));
        s.updateRow(t, ThoughtsCompanion{.archived = true}.toColumnMap(), a, t.id.equals(a));
    }));
    ASSERT_TRUE(patched.waitForCount(3));
    ASSERT_TRUE(flags.waitForCount(2));
    EXPECT_EQ(runs->patches.back(), (std::vector<std::int64_t>{a, b}));

    // A write that names no rows runs the whole query; so does a patch that cannot be taken.
    blockOn(db.update(t, ThoughtsCompanion{.title = "z"}, std::nullopt));
    ASSERT_TRUE(patched.waitForCount(4));
    EXPECT_EQ(patched.values[3], 200);
    runs->refuse = true;
    blockOn(db.run([&](Session& s) {
        return s.updateRow(t, ThoughtsCompanion{.title = "w"}.toColumnMap(), a, t.id.equals(a));
    }));
    ASSERT_TRUE(patched.waitForCount(5));
    EXPECT_EQ(patched.values[4], 300);
    // An insert names no columns: every watcher of the table re-runs.
    addNote("c");
    ASSERT_TRUE(flags.waitForCount(3));
    ASSERT_TRUE(patched.waitForCount(6));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(flags.values.size(), 3U);
    EXPECT_EQ(patched.values.size(), 6U);
}

// A writer's watch of one note: its own signed writes and writes naming other rows pass it by;
// anyone else's write of the note, or one naming no rows, re-runs it.
TEST_F(DatabaseTest, SignedWritesAndOtherRowsPassAWatchThatIgnoresThem) {
    const std::int64_t a = addNote("a");
    const std::int64_t b = addNote("b");
    const auto& t = db.thoughts();
    const std::uint64_t me = newWriterId();
    const std::uint64_t other = newWriterId();
    ASSERT_NE(me, other);
    auto runs = std::make_shared<int>(0);
    Collected<int> watch(db.watchQuery<int>([runs](Session&) { return ++*runs; }, {"thoughts"},
                                            {.row = {{"thoughts", a}}, .ignoredWriter = me}));
    ASSERT_TRUE(watch.waitForCount(1));
    const auto title = [&](std::int64_t id, const char* text) {
        return [&t, id, text](Session& s) {
            s.updateRow(t, ThoughtsCompanion{.title = std::string(text)}.toColumnMap(), id,
                        t.id.equals(id));
        };
    };
    const auto quiet = [&] {
        pumpFor(std::chrono::milliseconds(80));
        return watch.values.size();
    };

    // Signed after the write and inside a savepoint: the whole transaction is mine.
    blockOn(db.transaction([&](Session& s) {
        title(a, "mine")(s);
        s.signWrites(me);
        s.transaction([&](Session& inner) { title(a, "again")(inner); });
    }));
    // Another note's named row, even unsigned.
    blockOn(db.run(title(b, "theirs")));
    EXPECT_EQ(quiet(), 1U);

    struct Case {
        const char* what;
        std::function<void(Session&)> write;
    };
    const std::vector<Case> reruns = {
        {"unsigned write of the note", title(a, "sync")},
        {"another writer's",
         [&](Session& s) {
             s.transaction([&](Session& inner) {
                 inner.signWrites(other);
                 title(a, "window")(inner);
             });
         }},
        // Outside a transaction a signature would outlive its caller on the shared session.
        {"signed outside a transaction",
         [&](Session& s) {
             s.signWrites(me);
             title(a, "loose")(s);
         }},
        {"a write naming no rows",
         [&](Session& s) {
             s.update(t, ThoughtsCompanion{.title = std::string("all")}, std::nullopt);
         }},
    };
    std::size_t expected = 1;
    for (const Case& c : reruns) {
        blockOn(db.run([&](Session& s) { c.write(s); }));
        ASSERT_TRUE(watch.waitForCount(++expected)) << c.what;
    }
    // A signed write of mine after the others still passes.
    blockOn(db.transaction([&](Session& s) {
        s.signWrites(me);
        title(a, "mine again")(s);
    }));
    EXPECT_EQ(quiet(), expected);
}

TEST(UpdatePropagation, UpdatesOfOneTableMergeTheirRowsAndColumns) {
    const auto merged = [](std::vector<TableUpdate> updates) {
        return propagateUpdates(updates, {});
    };
    EXPECT_EQ(merged({{"t", UpdateKind::update, {1}, {"body"}},
                      {"t", UpdateKind::update, {3}, {"title"}},
                      {"t", UpdateKind::update, {1, 2}, {"body"}}}),
              (std::vector<TableUpdate>{{"t", UpdateKind::update, {1, 2, 3}, {"body", "title"}}}));
    // One update that names no rows (or no columns) makes the merge name none.
    EXPECT_EQ(merged({{"t", UpdateKind::update, {1}, {"body"}}, {"t", UpdateKind::update}}),
              (std::vector<TableUpdate>{{"t", UpdateKind::update}}));
    EXPECT_EQ(merged({{"t", UpdateKind::update, {1}, {"body"}}, {"t", UpdateKind::update, {2}}}),
              (std::vector<TableUpdate>{{"t", UpdateKind::update, {1, 2}, {}}}));
    // Other kinds stay apart, and so do other writers.
    EXPECT_EQ(merged({{"t", UpdateKind::update, {1}}, {"t", UpdateKind::insert}}).size(), 2U);
    EXPECT_EQ(merged({{"t", UpdateKind::update, {1}, {}, 7}, {"t", UpdateKind::update, {2}}}),
              (std::vector<TableUpdate>{{"t", UpdateKind::update, {1}, {}, 7},
                                        {"t", UpdateKind::update, {2}}}));
}

TEST(UpdatePropagation, CascadesRepeatAndSetNullStops) {
    const std::vector<TableReference> references = {{"b", "a", true, false},
                                                    {"c", "b", true, false},
                                                    {"d", "c", false, true},
                                                    {"e", "d", true, false},
                                                    {"f", "a", false, false}};
    EXPECT_EQ(propagateUpdates({{"a", UpdateKind::remove}}, references),
              (std::vector<TableUpdate>{{"a", UpdateKind::remove},
                                        {"b", UpdateKind::remove},
                                        {"c", UpdateKind::remove},
                                        {"d", UpdateKind::update}}));
    // What a signed delete announces is signed too.
    EXPECT_EQ(propagateUpdates({{"c", UpdateKind::remove, {}, {}, 7}}, references),
              (std::vector<TableUpdate>{{"c", UpdateKind::remove, {}, {}, 7},
                                        {"d", UpdateKind::update, {}, {}, 7}}));
    // A write without a kind counts as a delete; an insert or update announces nothing more.
    EXPECT_EQ(propagateUpdates({{"c", UpdateKind::unknown}}, references).size(), 2U);
    EXPECT_EQ(propagateUpdates({{"a", UpdateKind::update}}, references).size(), 1U);
}

TEST(DatabaseFailures, OpenFailureFailsTheStatementAndCloseRefusesMore) {
    AppDatabase missing("/nonexistent-dir/kestrova.sqlite");
    try {
        blockOn(missing.customSelect("SELECT 1"));
        FAIL() << "opened a file in a missing folder";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CANTOPEN);
    }
    blockOn(missing.close());
    EXPECT_THROW(blockOn(missing.customSelect("SELECT 1")), DatabaseClosedError);
    blockOn(missing.close());  // a second close does nothing
}

TEST_F(DatabaseTest, WaitingForTheWorkersLetsQueuedWritesLandWithoutTheMainLoop) {
    // As at exit: the writes are queued, nobody awaits them and the main loop no longer runs.
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        spawn(db.run([&ran](Session&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            ++ran;
        }));
    }
    spawn(db.insert(db.thoughts(), ThoughtsCompanion::insert("last words")));
    EXPECT_TRUE(waitForDatabaseWork(std::chrono::seconds(10)));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(blockOn(db.customSelect("SELECT COUNT(*) AS n FROM thoughts"))
                  .front()
                  .read<std::int64_t>("n"),
              1);
    // A worker that cannot finish in time is reported, not waited for forever.
    spawn(db.run([](Session&) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }));
    EXPECT_FALSE(waitForDatabaseWork(std::chrono::milliseconds(20)));
    EXPECT_TRUE(waitForDatabaseWork(std::chrono::seconds(10)));
    testing::pumpFor(std::chrono::milliseconds(50));
}

// A started run is on the worker from the moment it is made: its work is done before anyone awaits
// it, with the main loop not running, and the task then gives its value or rethrows its error.
TEST_F(DatabaseTest, AStartedRunWorksBeforeItIsAwaited) {
    std::atomic<bool> ran{false};
    auto started = db.runStarted([&ran](Session& s) {
        ran = true;
        return s.select("SELECT 41 + 1 AS n").front().read<std::int64_t>("n");
    });
    auto written = db.runStarted(
        [](Session& s) { s.execute("INSERT INTO thoughts (body) VALUES ('started')"); });
    EXPECT_TRUE(waitForDatabaseWork(std::chrono::seconds(10)));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(blockOn(std::move(started)), 42);
    blockOn(std::move(written));
    EXPECT_EQ(blockOn(db.customSelect("SELECT COUNT(*) AS n FROM thoughts"))
                  .front()
                  .read<std::int64_t>("n"),
              1);
    EXPECT_THROW(blockOn(db.runStarted([](Session& s) {
                     s.execute("SELECT * FROM no_such_table");
                     return 0;
                 })),
                 SqliteException);
    blockOn(db.close());
    EXPECT_THROW(blockOn(db.runStarted([](Session&) { return 1; })), DatabaseClosedError);
}

}  // namespace
}  // namespace kestrova::db
