// The editor's local tables: scroll offsets, the undo history with its pointer and cap, drafts,
// and how a duplicate note's rows move onto the note that survives a merge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/tables/recall_history_entries.h"
#include "db/tables/thought_drafts.h"
#include "db/tables/thought_editor_history.h"
#include "db/tables/thought_editor_scroll_offsets.h"
#include "notes_test_db.h"

namespace kestrova::db {
namespace {

// The helpers go through the worker and wait for it, so a test can call them in plain sequence and
// see each write in the next read.
class EditorStateTest : public testing::NotesDbTest {
  protected:
    // Only the body is filled in; the other snapshot fields keep their defaults. The new entry is
    // returned so that tests can use its id, for example to move the pointer back to it.
    ThoughtEditorHistoryEntry record(
        std::int64_t thoughtId, const std::string& body,
        ThoughtEditorHistorySource source = ThoughtEditorHistorySource::local) {
        ThoughtEditorHistorySnapshot snapshot;
        snapshot.body = body;
        // Captures by value, so the closure owns its copies of the id and the snapshot while it
        // runs on the worker.
        return onWorker([=](Session& s) {
            return recordThoughtEditorHistoryEntry(s, thoughtId, source, snapshot, DateTime::now());
        });
    }
    ThoughtEditorHistory history(std::int64_t thoughtId) {
        return onWorker([=](Session& s) { return loadThoughtEditorHistory(s, thoughtId); });
    }
    // Keeps the order in which the history is loaded, so the expected lists check that order along
    // with the numbers.
    std::vector<std::int64_t> sequences(std::int64_t thoughtId) {
        std::vector<std::int64_t> out;
        for (const auto& e : history(thoughtId).entries) {
            out.push_back(e.sequence);
        }
        return out;
    }
};

TEST_F(EditorStateTest, ScrollOffsetSavedTwiceLeavesOneRowWithTheSecondValue) {
    const std::int64_t t = addThought();
    EXPECT_EQ(wait(getThoughtEditorScrollOffset(db, t)), std::nullopt);
    // Both saves name the same note, so the second must overwrite the first row, its time
    // included.
    onWorker([=](Session& s) {
        saveThoughtEditorScrollOffset(s, t, 120.5, DateTime::fromSeconds(100));
        saveThoughtEditorScrollOffset(s, t, 40.0, DateTime::fromSeconds(200));
    });
    EXPECT_EQ(count("thought_editor_scroll_offsets"), 1);
    // Times are stored as whole seconds, so the 200 given above reads back as the plain integer
    // 200.
    EXPECT_EQ(scalar("SELECT updated_at FROM thought_editor_scroll_offsets"),
              SqlValue(std::int64_t{200}));
    EXPECT_EQ(wait(getThoughtEditorScrollOffset(db, t)), 40.0);

    const std::int64_t other = addThought();
    // This form takes the database instead of a session and needs no time from the caller.
    wait(saveThoughtEditorScrollOffset(db, other, 7.0));
    EXPECT_EQ(wait(getAllThoughtEditorScrollOffsets(db)),
              (std::map<std::int64_t, double>{{t, 40.0}, {other, 7.0}}));
    wait(deleteThoughtEditorScrollOffset(db, t));
    wait(deleteThoughtEditorScrollOffset(db, t));  // no row: no error
    EXPECT_EQ(wait(getAllThoughtEditorScrollOffsets(db)),
              (std::map<std::int64_t, double>{{other, 7.0}}));
}

TEST_F(EditorStateTest, ScrollOffsetRowsCompareOffsetsNumerically) {
    // Zero and minus zero differ in their bits but are equal as numbers, so these rows must be
    // equal.
    ThoughtEditorScrollOffset a{1, 0.0, DateTime::fromSeconds(1)};
    ThoughtEditorScrollOffset b{1, -0.0, DateTime::fromSeconds(1)};
    EXPECT_EQ(a, b);
    ThoughtEditorScrollOffset nan{1, std::nan(""), DateTime::fromSeconds(1)};
    // The copy has the same content as its source and still compares unequal, because NaN equals
    // nothing, itself included. Code that looks for changes by comparing rows will see one here
    // each time.
    const ThoughtEditorScrollOffset copy = nan;
    EXPECT_FALSE(nan == copy);
}

TEST_F(EditorStateTest, HistoryNumbersEntriesAndMovesThePointer) {
    const std::int64_t t = addThought();
    record(t, "one");
    const auto second = record(t, "two", ThoughtEditorHistorySource::cloud);
    EXPECT_EQ(sequences(t), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(second.source, "cloud");
    // The test never set a format; this is the default that the snapshot brings along.
    EXPECT_EQ(second.bodyFormat, "superdoc");
    const auto h = history(t);
    ASSERT_TRUE(h.pointer);
    EXPECT_EQ(h.pointer->currentEntryId, second.id);
    // There is one pointer row per note, moved with each new entry, not one row per entry.
    EXPECT_EQ(count("thought_editor_history_pointers"), 1);
}

TEST_F(EditorStateTest, CheckpointAfterUndoDropsTheRedoBranch) {
    const std::int64_t t = addThought();
    const auto first = record(t, "one");
    record(t, "two");
    record(t, "three");
    // Stands for two undo steps: the pointer goes back to entry 1 while entries 2 and 3 are still
    // stored as the redo branch.
    onWorker([=](Session& s) { setThoughtEditorHistoryPointer(s, t, first.id, DateTime::now()); });
    const auto branch = record(t, "other");
    // Recording from entry 1 removes "two" and "three" and numbers the new entry 1 + 1 = 2, so the
    // sequence continues from the pointer and not from the highest number ever used.
    EXPECT_EQ(sequences(t), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(branch.body, "other");
    EXPECT_EQ(history(t).pointer->currentEntryId, branch.id);
}

TEST_F(EditorStateTest, HistoryKeepsThirtyOneEntriesPerNote) {
    const std::int64_t t = addThought();
    const std::int64_t other = addThought();
    record(other, "untouched");
    // 33 entries against a cap of 31 push out the two oldest. The rest keep their numbers, so the
    // sequence runs from 3 to 33.
    for (int n = 1; n <= 33; ++n) {
        record(t, "v" + std::to_string(n));
    }
    const auto seqs = sequences(t);
    ASSERT_EQ(seqs.size(), 31U);
    EXPECT_EQ(seqs.front(), 3);
    EXPECT_EQ(seqs.back(), 33);
    // The cap is applied per note: the single entry of the other note, older than all of these, is
    // still there.
    EXPECT_EQ(sequences(other), (std::vector<std::int64_t>{1}));
}

TEST_F(EditorStateTest, SeedingGivesNotesWithoutHistoryTheirStoredTextAsAFirstCloudEntry) {
    std::vector<std::int64_t> fresh;
    for (int i = 0; i < 503; ++i) {  // more than one slice of the seeding's statements
        fresh.push_back(addThought());
    }
    const std::int64_t known = addThought();
    // This note already has a history, so seeding has to pass it over.
    record(known, "mine");
    // Changes every note, the known one too. Had seeding touched that note, its history would show
    // a "seed" body at the end of the test.
    onWorker([&](Session& s) {
        s.runUpdate(
            "UPDATE thoughts SET title = NULL, body = 'seed ' || id, body_json = '{}', "
            "body_format = 'superdoc', body_plaintext = 'plain ' || id");
    });
    std::vector<std::int64_t> ids = fresh;
    ids.push_back(known);
    // An id without a note must be skipped quietly: it adds no entry and no pointer, as the totals
    // below confirm.
    ids.push_back(fresh.back() + 1000);  // no such note
    onWorker([&](Session& s) { seedThoughtEditorHistory(s, ids, DateTime::fromSeconds(500)); });
    // Samples both ends of the list and two neighbours far into it, so a slice that was skipped or
    // bound to the wrong ids would show.
    for (const std::int64_t id : {fresh.front(), fresh[499], fresh[500], fresh.back()}) {
        const auto seeded = history(id);
        ASSERT_EQ(seeded.entries.size(), 1U) << id;
        const auto& entry = seeded.entries[0];
        EXPECT_EQ(entry.source, "cloud");
        EXPECT_EQ(entry.sequence, 1);
        // The stored title is NULL, and the history holds an empty string in its place.
        EXPECT_EQ(entry.title, "");
        EXPECT_EQ(entry.body, "seed " + std::to_string(id));
        EXPECT_EQ(entry.bodyJson, "{}");
        EXPECT_EQ(entry.bodyFormat, "superdoc");
        EXPECT_EQ(entry.bodyPlaintext, "plain " + std::to_string(id));
        ASSERT_TRUE(seeded.pointer);
        EXPECT_EQ(seeded.pointer->currentEntryId, entry.id);
    }
    // 503 seeded entries plus the one recorded by hand make 504, and the pointers follow the same
    // sum.
    EXPECT_EQ(count("thought_editor_history_entries"), 504);
    EXPECT_EQ(count("thought_editor_history_pointers"), 504);
    EXPECT_EQ(history(known).entries.size(), 1U);
    EXPECT_EQ(history(known).entries[0].body, "mine");
}

TEST_F(EditorStateTest, HistorySourceNamesReadBackWithLocalAsFallback) {
    EXPECT_EQ(historySourceFromName("cloud"), ThoughtEditorHistorySource::cloud);
    EXPECT_EQ(historySourceFromName("local"), ThoughtEditorHistorySource::local);
    // A name that is not recognized is read as local and raises no error.
    EXPECT_EQ(historySourceFromName("remote"), ThoughtEditorHistorySource::local);
}

TEST_F(EditorStateTest, DraftWrittenTwiceInReplaceModeKeepsOnlyTheSecond) {
    const std::int64_t t = addThought();
    const ThoughtDraftsTable& drafts = db.thoughtDrafts();
    onWorker([&drafts, t](Session& s) {
        // Sets a title and a revision that the second companion leaves out; those two columns are
        // what the test is about.
        ThoughtDraftsCompanion first;
        first.thoughtId = t;
        first.draftTitle = std::string("first");
        first.draftRevision = std::int64_t{1};
        s.insert(drafts, first, InsertMode::insertOrReplace);
        ThoughtDraftsCompanion second;
        second.thoughtId = t;
        second.draftBody = std::string("second");
        s.insert(drafts, second, InsertMode::insertOrReplace);
    });
    const auto row = query("SELECT * FROM thought_drafts")[0];
    // Replace mode deletes the old row and inserts a new one, so columns the second write left out
    // return to their defaults, NULL and 0, instead of keeping "first" and 1. A caller who wants
    // to change one field of a draft can't use this mode.
    EXPECT_TRUE(isSqlNull(row["draft_title"]));
    EXPECT_EQ(row["draft_revision"], SqlValue(std::int64_t{0}));
    EXPECT_EQ(row["draft_body"], SqlValue(std::string("second")));
    wait(clearThoughtDraft(db, t));
    // Clearing a draft that is already gone is allowed.
    wait(clearThoughtDraft(db, t));
    EXPECT_EQ(count("thought_drafts"), 0);
}

// A duplicate note's local rows move onto the survivor; where the survivor has its own (draft,
// offset, pointer, entry with the same sequence), it keeps it and the duplicate's go.
TEST_F(EditorStateTest, MergeMovesDuplicateRowsUnlessTheSurvivorHasItsOwn) {
    const std::int64_t survivor = addThought("survivor");
    const std::int64_t duplicate = addThought("duplicate");
    exec("INSERT INTO thought_drafts (thought_id, draft_body) VALUES (" + std::to_string(survivor) +
         ", 'mine'), (" + std::to_string(duplicate) + ", 'theirs')");
    // Only the duplicate has an offset, so this is the row that must move; the drafts above show
    // the opposite case, where both notes have one.
    onWorker(
        [=](Session& s) { saveThoughtEditorScrollOffset(s, duplicate, 9.0, DateTime::now()); });
    // The survivor's "s1" and the duplicate's "d1" both get sequence 1 and collide, while "d2"
    // gets 2, which is free on the survivor.
    record(survivor, "s1");
    record(duplicate, "d1");
    record(duplicate, "d2");
    exec(
        "INSERT INTO recall_history_entries (engine_key, thought_id, thought_sync_id) VALUES "
        "('e', " +
        std::to_string(duplicate) + ", 'dup-sync')");

    // The four moves share one closure, and each handles its own table, so a new local table keyed
    // by note needs its own move here.
    onWorker([=](Session& s) {
        moveThoughtDraft(s, survivor, duplicate);
        moveThoughtEditorScrollOffset(s, survivor, duplicate);
        moveThoughtEditorHistory(s, survivor, duplicate);
        repointRecallHistory(s, survivor, duplicate);
    });
    EXPECT_EQ(scalar("SELECT draft_body FROM thought_drafts"), SqlValue(std::string("mine")));
    EXPECT_EQ(count("thought_drafts"), 1);
    EXPECT_EQ(wait(getThoughtEditorScrollOffset(db, survivor)), 9.0);
    EXPECT_EQ(count("thought_editor_scroll_offsets"), 1);
    std::vector<std::string> bodies;
    for (const auto& e : history(survivor).entries) {
        bodies.push_back(e.body);
    }
    // "d1" lost to "s1" at sequence 1 and was deleted; "d2" moved across with its number.
    EXPECT_EQ(bodies, (std::vector<std::string>{"s1", "d2"}));
    EXPECT_EQ(count("thought_editor_history_entries", "thought_id = " + std::to_string(duplicate)),
              0);
    // The survivor had a pointer of its own, so the duplicate's is removed and not moved.
    EXPECT_EQ(count("thought_editor_history_pointers"), 1);
    const auto recall = query("SELECT thought_id, thought_sync_id FROM recall_history_entries")[0];
    EXPECT_EQ(recall["thought_id"], SqlValue(survivor));
    // Only the note id is redirected; the sync id in the row still names the duplicate.
    EXPECT_EQ(recall["thought_sync_id"], SqlValue(std::string("dup-sync")));
}

TEST(RecallEntryTest, DailyRecallRowCarriesTheEngineKeyAndANullPayload) {
    const DateTime surfaced = DateTime::fromSeconds(1000);
    const auto entry = dailyRecallEntry(5, std::string("s-5"), 0.5, 2, 40, surfaced, std::nullopt);
    EXPECT_EQ(entry.engineKey.value(), "daily_specific_recall_v1");
    // Null and absent are different things in this row: the payload and the schedule are present
    // with the value NULL, whereas the opened time and the id are not set at all.
    EXPECT_TRUE(entry.notificationPayload.isNull());
    EXPECT_FALSE(entry.openedAt.present());
    EXPECT_FALSE(entry.id.present());
    EXPECT_TRUE(entry.scheduledFor.isNull());
    // The payload is a fixed prefix, the engine key and the number, with a colon before the key
    // and a bar after it.
    EXPECT_EQ(recallNotificationPayload("daily_specific_recall_v1", 12),
              "kestro-local-recall:daily_specific_recall_v1|12");
}

}  // namespace
}  // namespace kestrova::db
