// The notes repository on a fresh in-memory database: creation, the save path, the state
// changes, reads, link resolution and backlinks.
#include "notes/repositories/thoughts_repository.h"

#include <gtest/gtest.h>

#include "db/tables/thought_activities.h"
#include "db/tables/thoughts.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/services/recap_metrics_recorder.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Drives the notes repository against a real SQLite database that starts empty for each test, then
// reads rows back to see what was stored. The fixture opens the database, builds a repository on
// it and counts upload nudges through a callback. Tests create notes through the repository,
// change a loaded copy and save it, and use raw SQL where they need a state planted directly.
// Tests that must pass a recorder or an activity repository build their own database and
// repository. The last tests need no database and check how corruption errors are recognised and
// worded.
class ThoughtsRepositoryTest : public ::testing::Test {
  protected:
    ThoughtsRepositoryTest() : db(openTestDatabase()) { makeRepository(); }

    // The constructor calls this, and a test may call it again for a shorter delay. The new
    // repository replaces the old one on the same database, so notes already created stay, and
    // both share the nudge counter because the callback captures the fixture.
    void makeRepository(std::chrono::milliseconds relabelDelay = std::chrono::seconds(2)) {
        ThoughtsRepositoryOptions options;
        options.prioritySyncUpload = [this] { ++syncNudges; };
        options.relabelDelay = relabelDelay;
        repo = std::make_unique<ThoughtsRepository>(*db, options);
    }

    // Dereferences the result without a check, so the id must belong to a stored row. Deleted
    // notes still qualify, since deletion leaves a tombstone that can be read here.
    db::Thought row(std::int64_t id) { return *wait(repo->getThoughtById(id)); }

    // Writes straight to the database, outside the repository's save path, so a test can plant
    // exact column values. It reports `thoughts` as the table changed; statements on other tables
    // call customUpdate themselves with their own table name.
    std::int64_t sql(const std::string& statement, std::vector<db::SqlValue> args = {}) {
        return wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    }

    // Declared before the repository because members are destroyed in reverse order: the
    // repository refers to this database and has to go first.
    std::unique_ptr<db::AppDatabase> db;
    std::unique_ptr<ThoughtsRepository> repo;
    // Creating a note raises this too, so tests that look at a later step take its value
    // beforehand and compare.
    int syncNudges = 0;
};

TEST_F(ThoughtsRepositoryTest, CreateWritesTheStoredFormsAndBookkeeping) {
    // With no separate body given, the text is split at its first line break: "Groceries" becomes
    // title and preview, "milk" the body.
    const std::int64_t id = wait(repo->create("Groceries\nmilk", {.body = std::nullopt}));
    const db::Thought note = row(id);
    EXPECT_EQ(note.title, "Groceries");
    EXPECT_EQ(note.preview, "Groceries");
    EXPECT_EQ(note.body, "milk");
    EXPECT_EQ(note.bodyFormat, "superdoc");
    ASSERT_TRUE(note.bodyJson.has_value());
    EXPECT_EQ(note.bodyPlaintext, "milk");
    EXPECT_EQ(note.version, 1);
    EXPECT_EQ(note.createdAt, note.updatedAt);
    EXPECT_EQ(note.syncId->size(), 36U);
    EXPECT_EQ(note.lastWriterDeviceId, wait(db::getDeviceId(*db)));
    EXPECT_EQ(syncNudges, 1);

    // A capture of nothing but spaces still makes a row. Its title and body are empty strings, and
    // unlike the note above it stays markdown with no body JSON.
    const std::int64_t blank = wait(repo->quickCapture("   "));
    const db::Thought empty = row(blank);
    EXPECT_EQ(empty.title, "");
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.bodyFormat, "markdown");
    EXPECT_FALSE(empty.bodyJson.has_value());
    EXPECT_NE(empty.syncId, note.syncId);
}

TEST_F(ThoughtsRepositoryTest, CreateNormalisesDatesAndReminderContext) {
    const DateTime ten = DateTime::utcFrom(2026, 3, 2, 10, 0);
    const DateTime nine = DateTime::utcFrom(2026, 3, 2, 9, 0);
    const DateTime fifteenPast = DateTime::utcFrom(2026, 3, 2, 10, 15);
    // An empty `storedEnd` means the note is expected to have no end date at all.
    struct Case {
        std::optional<DateTime> start, end;
        std::optional<DateTime> storedEnd;
    };
    // An end at or before the start is moved to fifteen minutes after the start: 10:00 with an end
    // of 10:00 or 9:00 stores 10:15. With no start there is nothing to compare, so 9:00 is kept,
    // and a start alone gets no end made up for it.
    const Case cases[] = {
        {ten, ten, fifteenPast},
        {ten, nine, fifteenPast},
        {std::nullopt, nine, nine},
        {ten, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto id = wait(repo->create("event", {.endDate = c.end, .startDate = c.start}));
        const db::Thought note = row(id);
        EXPECT_EQ(note.endDate.has_value(), c.storedEnd.has_value());
        if (c.storedEnd) {
            EXPECT_EQ(note.endDate->epochMicros, c.storedEnd->epochMicros);
        }
    }
    // Years 0 and 10000 both fall outside the accepted range, and each such date is replaced by
    // the note's creation time rather than refused. A reminder context of blanks is stored as
    // NULL.
    const auto outOfRange = wait(repo->create("odd", {.dueDate = DateTime::utcFrom(0, 6, 1),
                                                      .reminderAt = DateTime::utcFrom(10000, 1, 1),
                                                      .reminderContext = std::string("   ")}));
    const db::Thought odd = row(outOfRange);
    EXPECT_EQ(odd.dueDate->epochMicros, odd.createdAt.epochMicros);
    EXPECT_EQ(odd.reminderAt->epochMicros, odd.createdAt.epochMicros);
    EXPECT_FALSE(odd.reminderContext.has_value());
}

TEST_F(ThoughtsRepositoryTest, UnchangedSaveWritesNothingButSettlesTheDraft) {
    const auto id = wait(repo->create("Same"));
    const db::Thought before = row(id);
    const int nudges = syncNudges;
    int settled = 0;
    // The callback adds 1 for a row still at version 1 and 100 otherwise, so a total of 1 shows
    // both that it ran once and that it was given the unchanged row.
    const db::Thought saved = wait(repo->updateThought(
        before, [&](db::Session&, const db::Thought& r) { settled += r.version == 1 ? 1 : 100; }));
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(saved.version, 1);
    EXPECT_EQ(row(id).updatedAt, before.updatedAt);
    EXPECT_EQ(syncNudges, nudges);
}

TEST_F(ThoughtsRepositoryTest, AnEditorSaveWritesEachChangedLongTextAndKeepsTheOthers) {
    // A missing text means "leave this one as it was", so it cannot also mean "remove it";
    // clearing the body JSON therefore has its own flag.
    struct Case {
        const char* name;
        std::optional<std::string> body, json, plain;
        bool dropJson = false;
    };
    const std::string json = R"({"ops":[{"insert":"Other\n"}]})";
    // `apart`: the editor's way, the note without its forms and the forms set on the worker.
    for (const bool apart : {false, true})
        for (const Case& c :
             {Case{"body only", "Text\nchanged", std::nullopt, std::nullopt},
              Case{"json only", std::nullopt, json, std::nullopt},
              Case{"plain only", std::nullopt, std::nullopt, "changed plain"},
              Case{"all three", "Text\nall", json, "all plain"},
              Case{"json dropped", std::nullopt, std::nullopt, std::nullopt, true}}) {
            SCOPED_TRACE(std::string(c.name) + (apart ? ", forms apart" : ""));
            const auto id = wait(repo->create("Text\nbody"));
            const db::Thought before = row(id);
            // Without stored JSON the "json dropped" case would change nothing, and the expected
            // version of 2 would fail for the wrong reason.
            ASSERT_TRUE(!c.dropJson || before.bodyJson) << "a note created with its body JSON";
            db::Thought edited = before;
            edited.body = c.body.value_or(before.body);
            // The flag is tested first, then a given JSON, then the stored one, so a case with
            // neither keeps what the note had.
            edited.bodyJson = c.dropJson ? std::nullopt : c.json ? c.json : before.bodyJson;
            edited.bodyPlaintext = c.plain.value_or(before.bodyPlaintext);
            // The shell carries the short fields with its three long texts emptied. If the save
            // took these blanks as the edit, the comparisons with `edited` below would fail.
            db::Thought shell = before;
            shell.body.clear();
            shell.bodyJson.reset();
            shell.bodyPlaintext.clear();
            // Both routes describe the same edit. In the first, the third argument puts the long
            // texts into the row it is handed; it captures `edited` by copy, so it does not lean
            // on this loop's local while it runs elsewhere.
            const db::Thought saved =
                apart ? wait(repo->updateThought(shell, {},
                                                 [edited](db::Thought& r) {
                                                     r.body = edited.body;
                                                     r.bodyJson = edited.bodyJson;
                                                     r.bodyPlaintext = edited.bodyPlaintext;
                                                 }))
                      : wait(repo->updateThought(edited));
            const db::Thought stored = row(id);
            EXPECT_EQ(saved.version, 2);
            EXPECT_EQ(stored.version, 2);
            EXPECT_EQ(stored.body, edited.body);
            EXPECT_EQ(stored.bodyJson, edited.bodyJson);
            EXPECT_EQ(stored.bodyPlaintext, edited.bodyPlaintext);
            EXPECT_EQ(saved.body, stored.body);
            EXPECT_EQ(saved.bodyJson, stored.bodyJson);
            EXPECT_EQ(saved.bodyPlaintext, stored.bodyPlaintext);
            EXPECT_EQ(stored.title, before.title);
        }
}

// Keeps a copy of each content delta the save reports. The number of entries matters as much as
// their contents: a save that writes nothing must leave it unchanged.
class DeltaRecorder : public testing::QuietRecapRecorder {
  public:
    void recordContentDelta(db::Session&, const RecapContentDelta& delta,
                            const db::Thought&) override {
        deltas.push_back(delta);
    }
    std::vector<RecapContentDelta> deltas;
};

// The save compares its texts with the row as stored when it runs, and counts what it replaces
// from there: never from the editor's copy or from what was counted of an earlier version, even
// when another writer changed the texts without a new version (as the first open of a
// markdown-only note does) and the new text has the old one's length. Long texts (past the
// length where counts are remembered by the text's hash) and short ones alike.
TEST(ThoughtsRepositorySave, ComparesAndCountsWithTheRowAsStoredWhenItRuns) {
    for (const std::size_t words : {3U, 40000U}) {
        SCOPED_TRACE(std::to_string(words) + " words");
        auto db = openTestDatabase();
        // The repository is given this object's address, so it is declared first and destroyed
        // after the repository.
        DeltaRecorder recap;
        ThoughtsRepository repo(*db, {.recap = &recap});
        // Joins `n` copies of a word with single spaces: three of "a" give "a a a", five
        // characters.
        auto text = [](std::size_t n, const char* word) {
            std::string t;
            for (std::size_t i = 0; i < n; ++i) {
                t += i == 0 ? word : std::string(" ") + word;
            }
            return t;
        };
        const std::string many = text(words, "a");              // `words` words
        // For three words this is "bbbbb", as long as "a a a" but a single word, so a comparison
        // by length alone would miss the swap.
        const std::string one = std::string(many.size(), 'b');  // one word, the same length
        const std::int64_t id = wait(repo.create("T"));
        db::Thought editor = *wait(repo.getThoughtById(id));
        editor.bodyJson = R"({"ops":[{"insert":"x\n"}]})";
        editor.body = many;
        editor.bodyPlaintext = many;
        editor = wait(repo.updateThought(editor));
        // An assertion that stops the test, because later lines index into the list by position.
        ASSERT_EQ(recap.deltas.size(), 1U);
        // Another writer replaces the texts, keeping the version.
        wait(
            db->customUpdate("UPDATE thoughts SET body = ?, body_plaintext = ?, body_json = NULL "
                             "WHERE id = ?",
                             {one, one, id}, {{"thoughts"}}));
        // The editor saves the text it had plus a word: counted against the stored one word.
        db::Thought typed = editor;
        typed.body = many + " z";
        typed.bodyPlaintext = typed.body;
        const db::Thought saved = wait(repo.updateThought(typed));
        ASSERT_EQ(recap.deltas.size(), 2U);
        // In the short case the stored text is one word and the new one, "a a a z", is four, so 4
        // - 1 = 3 words were added. Counting from the editor's earlier copy would have given 1.
        EXPECT_EQ(recap.deltas[1].wordsAdded, static_cast<std::int64_t>(words));
        EXPECT_EQ(recap.deltas[1].wordsDeleted, 0);
        // The body JSON was NULL as stored: the editor's is written, not taken as unchanged.
        EXPECT_EQ(wait(repo.getThoughtById(id))->bodyJson, editor.bodyJson);
        EXPECT_EQ(saved.version, editor.version + 1);

        // Another writer stores exactly what the editor then saves: nothing is written, and the
        // row handed back holds every stored form, not only the short columns.
        const std::string plain = "plain " + one;
        wait(
            db->customUpdate("UPDATE thoughts SET body = ?, body_plaintext = ?, body_json = NULL "
                             "WHERE id = ?",
                             {one, plain, id}, {{"thoughts"}}));
        // Starts from the row the last save returned and takes on the texts just planted, so the
        // save has no difference to find in any of the three forms.
        db::Thought same = saved;
        same.body = one;
        same.bodyPlaintext = plain;
        same.bodyJson = std::nullopt;
        const db::Thought unchanged = wait(repo.updateThought(same));
        EXPECT_EQ(recap.deltas.size(), 2U);
        EXPECT_EQ(unchanged.version, saved.version);
        EXPECT_EQ(unchanged.body, one);
        EXPECT_EQ(unchanged.bodyPlaintext, plain);
        EXPECT_FALSE(unchanged.bodyJson.has_value());
        // The same texts with an empty body JSON where NULL is stored: that one column written.
        same.bodyJson = std::string();
        const db::Thought emptyJson = wait(repo.updateThought(same));
        EXPECT_EQ(emptyJson.version, saved.version + 1);
        EXPECT_EQ(wait(repo.getThoughtById(id))->bodyJson, std::optional<std::string>(""));
        EXPECT_EQ(emptyJson.body, one);
        EXPECT_EQ(emptyJson.bodyPlaintext, plain);
        // The last delta before this save had `words` added, so a zero here also shows that the
        // save reported a delta of its own, with no words gained.
        EXPECT_EQ(recap.deltas.back().wordsAdded, 0);
    }
}

TEST_F(ThoughtsRepositoryTest, FieldOnlyChangesAreWrittenNotDropped) {
    const auto id = wait(repo->create("Call"));
    db::Thought edited = row(id);
    // None of the long texts is touched; a difference in this one field has to be enough to write
    // the row and raise the version.
    edited.reminderContext = "bring the papers";
    const db::Thought saved = wait(repo->updateThoughtFields(edited));
    EXPECT_EQ(saved.version, 2);
    EXPECT_EQ(row(id).reminderContext, "bring the papers");
}

TEST_F(ThoughtsRepositoryTest, AnArchiveLandingDuringAnEditorSaveSurvives) {
    const auto id = wait(repo->create("Draft", {.body = std::string("v1")}));
    db::Thought editorCopy = row(id);  // what the editor loaded
    editorCopy.body = "v2";
    editorCopy.bodyPlaintext = "v2";
    // The save starts first (its read of the row is queued before the archive), the archive is
    // issued while the save is still in flight.
    bool saved = false;
    bool archived = false;
    // These coroutines take what they need as parameters, which are copied into the coroutine
    // frame. Captures would stay in the lambda object instead, and a suspended coroutine would
    // depend on that object still being there.
    auto save = [](ThoughtsRepository* r, db::Thought n, bool* done) -> Task<void> {
        auto saving = r->updateThought(std::move(n));
        co_await std::move(saving);
        *done = true;
    };
    auto archive = [](ThoughtsRepository* r, std::int64_t noteId, bool* done) -> Task<void> {
        auto archiving = r->archiveThought(noteId);
        co_await std::move(archiving);
        *done = true;
    };
    spawn(save(repo.get(), editorCopy, &saved));
    spawn(archive(repo.get(), id, &archived));
    // Both tasks write to flags on this test's stack, so the test has to wait for the two of them
    // before going on. Stopping here on a timeout also avoids judging a half-finished row.
    ASSERT_TRUE(kestrova::db::testing::pumpUntil([&] { return saved && archived; }));
    const db::Thought stored = row(id);
    EXPECT_TRUE(stored.archived);
    EXPECT_TRUE(stored.archivedAt.has_value());
    EXPECT_EQ(stored.body, "v2");
    // Creation gives 1, and the save and the archive add one each. A lower number would mean that
    // one of the writes was lost or merged.
    EXPECT_EQ(stored.version, 3);

    // A stale whole-row write with its base keeps the archive too.
    db::Thought stale = editorCopy;
    // The editor loaded the note before the archive, so `archived` is false in both `stale` and
    // `base`. Compared with the base only the title has changed, and the stored archive flag is
    // left alone.
    stale.archived = false;
    stale.title = "Renamed";
    const db::Thought base = editorCopy;
    wait(repo->updateThoughtFields(stale, base));
    EXPECT_TRUE(row(id).archived);
    EXPECT_EQ(row(id).title, "Renamed");
}

TEST_F(ThoughtsRepositoryTest, ChecklistCompletionFollowsTheItems) {
    const auto id = wait(repo->create("List", {.body = std::string("- [ ] a\n- [ ] b")}));
    db::Thought edited = row(id);
    edited.body = "- [x] a\n- [x] b";
    edited.bodyJson = R"({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"checked"}},)"
                      R"({"insert":"b"},{"insert":"\n","attributes":{"list":"checked"}}]})";
    EXPECT_TRUE(wait(repo->updateThought(edited)).completedAt.has_value());
    // The body and the JSON now disagree: the markdown still ticks both items while the JSON holds
    // one open item, and the completion is gone after the save. `edited` is not reloaded between
    // the two saves.
    edited.bodyJson =
        R"({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"unchecked"}}]})";
    EXPECT_FALSE(wait(repo->updateThought(edited)).completedAt.has_value());
}

TEST_F(ThoughtsRepositoryTest, SaveKeysPlainWikiLinksByTitle) {
    const auto older = wait(repo->create("Plan"));
    // Pushes the first note's update time far into the past, so which of the two "Plan" notes is
    // newer does not hang on the clock having moved between two quick creates.
    sql("UPDATE thoughts SET updated_at = 1000 WHERE id = ?", {older});
    const auto target = wait(repo->create("Plan"));  // the newer of two with that title
    const auto id = wait(repo->create("Notes"));
    db::Thought edited = row(id);
    // One link for each outcome. "[[plan]]" matches without regard to case and keeps its label.
    // "[[Plan|Plan]]" has its own label as key, so it counts as plain and gets the sync id.
    // "[[Other|Plan]]" has a different key and stays, as does "[[Nobody]]", which matches no
    // title.
    edited.body = "[[plan]] [[Plan|Plan]] [[Other|Plan]] [[Nobody]]";
    const db::Thought saved = wait(repo->updateThought(edited));
    const std::string key = *row(target).syncId;
    EXPECT_EQ(saved.body, "[[plan|" + key + "]] [[Plan|" + key + "]] [[Other|Plan]] [[Nobody]]");
}

TEST_F(ThoughtsRepositoryTest, StateChangesWriteOnlyWhenSomethingChanges) {
    const auto id = wait(repo->create("n"));
    wait(repo->pinThought(id));
    // Pinning a pinned note is a no-op: the version goes from 1 to 2 with the first call and stays
    // there.
    wait(repo->pinThought(id));
    EXPECT_EQ(row(id).version, 2);
    // The note is already in the state these three calls ask for, so the version must not move.
    wait(repo->moveThought(id, std::nullopt));
    wait(repo->setThoughtSensitive(id, false));
    wait(repo->unarchiveThought(id));
    EXPECT_EQ(row(id).version, 2);
    wait(repo->unpinThought(id));
    EXPECT_FALSE(row(id).pinnedAt.has_value());
    EXPECT_EQ(row(id).version, 3);
    // The two calls treat a missing row differently: archiving reports it through the row count,
    // while setting the sensitive flag passes over it quietly.
    EXPECT_THROW(wait(repo->archiveThought(9999)), db::RowCountError);
    EXPECT_NO_THROW(wait(repo->setThoughtSensitive(9999, true)));
}

TEST_F(ThoughtsRepositoryTest, DeleteLeavesTombstonesAndTakesAnInsightsSources) {
    const int before = syncNudges;
    // Deleting an id that does not exist neither throws nor asks for an upload.
    wait(repo->deleteThought(424242));
    EXPECT_EQ(syncNudges, before);

    const auto insight = wait(repo->create("Insight"));
    const auto s1 = wait(repo->create("s1"));
    const auto s2 = wait(repo->create("s2"));
    // Builds an insight with two cited sources, numbered 1 and 2, by writing the columns directly.
    sql("UPDATE thoughts SET is_insight = 1 WHERE id = ?", {insight});
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 1 WHERE id = ?",
        {insight, s1});
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 2 WHERE id = ?",
        {insight, s2});
    // The calendar row belongs to the second source, which the test does not delete by name. Its
    // absence at the end shows that clean-up reaches notes deleted along with their insight.
    wait(
        db->customUpdate("INSERT INTO calendar_sync (thought_id, provider, calendar_id, event_id, "
                         "sync_status) VALUES (?, 'p', 'c', 'e', 'synced')",
                         {s2}, {{"calendar_sync"}}));

    // Removing citation 1 detaches that note from the insight and closes the gap, so the source
    // numbered 2 becomes 1.
    wait(repo->deleteThought(s1));  // a source: the insight renumbers the rest
    EXPECT_TRUE(row(s1).deleted);
    EXPECT_FALSE(row(s1).insightId.has_value());
    EXPECT_EQ(row(s2).sourceCitationNumber, 1);

    wait(repo->deleteThought(insight));
    EXPECT_TRUE(row(insight).deleted);
    EXPECT_TRUE(row(s2).deleted);
    EXPECT_TRUE(wait(db->customSelect("SELECT * FROM calendar_sync")).empty());
}

TEST_F(ThoughtsRepositoryTest, AContentSaveNeverWritesIntoADeletedNote) {
    const auto id = wait(repo->create("Kept\nbefore"));
    db::Thought edited = row(id);
    wait(repo->deleteThought(id));
    // Read after the delete, so that whatever the delete itself did to the body and version is
    // part of the baseline and only the refused save is measured.
    const db::Thought tombstone = row(id);
    edited.body = "typed after the delete";
    edited.bodyPlaintext = "typed after the delete";
    bool committed = false;
    EXPECT_THROW(wait(repo->updateThought(
                     edited, [&](db::Session&, const db::Thought&) { committed = true; })),
                 ThoughtDeletedException);
    EXPECT_FALSE(committed) << "the draft must not be settled for a save that did not happen";
    const db::Thought after = row(id);
    EXPECT_TRUE(after.deleted);
    EXPECT_EQ(after.body, tombstone.body);
    EXPECT_EQ(after.version, tombstone.version);
}

TEST_F(ThoughtsRepositoryTest, ReferencesResolveByIdThenSyncIdThenTitle) {
    const auto a = wait(repo->create("first"));
    // The same string is now one note's id and another note's title, so the next lookup can tell
    // which is tried first.
    const auto titled = wait(repo->create(std::to_string(a)));  // a note titled like a's id
    EXPECT_EQ(wait(repo->resolveThoughtReference(std::to_string(a), false))->id, a);
    EXPECT_EQ(wait(repo->resolveThoughtReference(*row(titled).syncId, false))->id, titled);
    EXPECT_EQ(wait(repo->resolveThoughtReference("FIRST", false))->id, a);

    wait(repo->setThoughtSensitive(a, true));
    // A hidden match ends the lookup with no result. It does not fall through to the note with
    // that title, though one exists; compare the deleted note below.
    EXPECT_FALSE(wait(repo->resolveThoughtReference(std::to_string(a), false)).has_value());
    EXPECT_TRUE(wait(repo->resolveThoughtReference(std::to_string(a), true)).has_value());

    wait(repo->deleteThought(a));  // a deleted id falls through to the title
    EXPECT_EQ(wait(repo->resolveThoughtReference(std::to_string(a), false))->id, titled);

    wait(repo->create("Équipe"));  // SQLite's LOWER leaves non-ASCII capitals alone
    EXPECT_FALSE(wait(repo->resolveThoughtReference("équipe", false)).has_value());
    // A blank reference finds nothing, even with hidden notes allowed.
    EXPECT_FALSE(wait(repo->resolveThoughtReference("  ", true)).has_value());
}

TEST_F(ThoughtsRepositoryTest, FindOrCreateNeverRevealsAHiddenNote) {
    const auto hidden = wait(repo->create("Diary"));
    wait(repo->setThoughtSensitive(hidden, true));
    // The title matches a hidden note regardless of case. The answer is empty: the hidden note is
    // not returned, and no second "diary" is created either.
    EXPECT_FALSE(wait(repo->findOrCreateLinkTarget("diary", true, false, std::nullopt)));
    const auto made = wait(repo->findOrCreateLinkTarget("Fresh", true, false, std::nullopt));
    ASSERT_TRUE(made && made->created);
    // The lower-case spelling finds the note made a moment ago, so asking twice does not leave two
    // notes.
    const auto again = wait(repo->findOrCreateLinkTarget("fresh", true, false, std::nullopt));
    EXPECT_EQ(again->thoughtId, made->thoughtId);
    EXPECT_FALSE(again->created);
}

TEST_F(ThoughtsRepositoryTest, BacklinksMatchWholeKeysLiterally) {
    const auto target = wait(repo->create("Target"));
    // The key holds SQL LIKE's two wildcards and a backslash. Read as a pattern, % would match the
    // X and _ the Y of the next note's key, and links to that note would count as links to this
    // one.
    sql("UPDATE thoughts SET sync_id = 'a%b_c\\d' WHERE id = ?", {target});
    const auto lookalike = wait(repo->create("Lookalike"));
    sql("UPDATE thoughts SET sync_id = 'aXbYc\\d' WHERE id = ?", {lookalike});
    const std::string id = std::to_string(target);
    // The body is planted by SQL after creation, so the link text stays exactly as written and no
    // save gets to rewrite its keys. A missing JSON is stored as NULL.
    auto linking = [&](const std::string& body, const std::optional<std::string>& json) {
        const auto n = wait(repo->create("from"));
        sql("UPDATE thoughts SET body = ?, body_json = ? WHERE id = ?",
            {body, json ? db::SqlValue(*json) : db::SqlValue(nullptr), n});
        return n;
    };
    const auto byId = linking("see [[Target|" + id + "]]", std::nullopt);
    const auto bySync = linking("see [[Target|a%b_c\\d]]", std::nullopt);
    const auto toLookalike = linking("see [[L|aXbYc\\d]]", std::nullopt);
    // The target's id with a zero added, so 1 becomes 10. A search that did not look for the end
    // of the key would take this as a link to the target.
    const auto longerId = linking("see [[X|" + id + "0]]", std::nullopt);
    // The body is empty, so this note can be found through the link in its JSON alone.
    const auto inJson = linking(
        "", R"({"ops":[{"insert":"T","attributes":{"link":"kestrova://thought/)" + id + R"("}}]})");
    const auto archived = linking("[[T|" + id + "]]", std::nullopt);
    wait(repo->archiveThought(archived));
    // Makes the target link to itself; its id is absent from the expected set, as a note is not
    // its own backlink.
    sql("UPDATE thoughts SET body = ? WHERE id = ?", {"[[me|" + id + "]]", target});

    std::set<std::int64_t> found;
    for (const db::Thought& n : wait(repo->findBacklinks(row(target), true))) {
        found.insert(n.id);
    }
    EXPECT_EQ(found, (std::set<std::int64_t>{byId, bySync, inJson, archived}));
    EXPECT_FALSE(found.contains(toLookalike));
    EXPECT_FALSE(found.contains(longerId));
}

TEST_F(ThoughtsRepositoryTest, TitleChangesRelabelBacklinks) {
    // Replaces the fixture's two-second delay, long enough to see the old label still in place
    // after the save but short enough not to hold up the test.
    makeRepository(std::chrono::milliseconds(50));
    const auto target = wait(repo->create("Old"));
    const std::string key = *row(target).syncId;
    // The link is keyed by sync id, so the title in it is just a label and can be rewritten while
    // the key goes on pointing at the same note.
    const auto linker = wait(repo->create("links", {.body = "go [[Old|" + key + "]]"}));

    db::Thought renamed = row(target);
    renamed.title = "New";
    wait(repo->updateThought(renamed));
    EXPECT_EQ(repo->pendingRelabelIds(), std::vector<std::int64_t>{target});
    EXPECT_EQ(row(linker).body, "go [[Old|" + key + "]]");  // deferred
    // The result is not looked at here: if the wait times out, the old label is still there and
    // the next expectation reports it.
    kestrova::db::testing::pumpUntil([&] { return row(linker).body != "go [[Old|" + key + "]]"; });
    EXPECT_EQ(row(linker).body, "go [[New|" + key + "]]");
    EXPECT_TRUE(repo->pendingRelabelIds().empty());

    db::Thought again = row(target);
    again.title = "Newest";
    wait(repo->updateThoughtFields(again));  // field updates relabel before returning
    EXPECT_EQ(row(linker).body, "go [[Newest|" + key + "]]");
}

TEST(ThoughtsRepositoryRepair, ACorruptSaveIsRepairedAsTheSaveItWas) {
    auto db = openTestDatabase();
    ThoughtActivityRepository activity(*db);
    ThoughtsRepository repo(*db, {.activity = &activity});
    const auto id = wait(repo.create("Draft", {.body = std::string("short")}));
    wait(db->customUpdate(
        "INSERT INTO calendar_sync (thought_id, calendar_id, event_id) VALUES (?, 'c', 'e')", {id},
        {{"calendar_sync"}}));
    db::Thought edited = *wait(repo.getThoughtById(id));
    edited.title = "Final";
    edited.body = "a longer body";
    int calls = 0;
    // The first settle of the draft meets a damaged page: the row is written again whole.
    const db::Thought saved =
        wait(repo.updateThought(edited, [&](db::Session&, const db::Thought&) {
            if (++calls == 1) {
                throw db::SqliteException(SQLITE_CORRUPT, "database disk image is malformed");
            }
        }));
    // The first call threw and its attempt was given up; the second came from the repair, which
    // settles the draft again with the row it wrote.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(saved.title, "Final");
    // The failed attempt and its repair together count as one save, so the version goes from 1 to
    // 2 and not to 3.
    EXPECT_EQ(saved.version, 2);
    const db::Thought stored = *wait(repo.getThoughtById(id));
    EXPECT_EQ(stored.body, "a longer body");
    EXPECT_EQ(stored.version, 2);
    const auto links =
        wait(db->run([](db::Session& s) { return s.select("SELECT id FROM calendar_sync"); }));
    // The planted calendar row does not survive the note being written again whole.
    EXPECT_TRUE(links.empty());
    const db::ThoughtActivity counts = wait(activity.ensureActivity(id));
    EXPECT_EQ(counts.editCount, 1);
    // The body grew from "short", 5 characters, to "a longer body", 13, so 8 were written.
    // Counting the failed attempt as well would have doubled this and the edit count.
    EXPECT_EQ(counts.totalWrittenChars, 8);
}

}  // namespace
}  // namespace kestrova::notes

namespace kestrova::notes {
namespace {

TEST(CorruptionErrors, RecognisedByResultCodeOnly) {
    // Wraps an error by value in an exception_ptr of its own type, the form in which a caught
    // exception reaches the check.
    auto as = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_TRUE(isDatabaseCorruptionError(as(db::SqliteException(11, "corrupt"))));
    // SQLite keeps the primary code in the low byte of an extended one: 267 is 256 + 11, so it is
    // corruption like the plain 11 above. Comparing the whole number with 11 would miss it.
    EXPECT_TRUE(isDatabaseCorruptionError(as(db::SqliteException(267, "vtab"))));
    EXPECT_TRUE(isDatabaseCorruptionError(as(db::SqliteException(26, "file is not a database"))));
    // Text alone decides nothing: a trigger's message must not start the row repair.
    EXPECT_FALSE(isDatabaseCorruptionError(
        as(std::runtime_error("Database Disk Image Is Malformed (while reading)"))));
    // The mirror of the case above: a real SQLite error whose text speaks of corruption, but whose
    // code 19 is a constraint failure.
    EXPECT_FALSE(isDatabaseCorruptionError(
        as(db::SqliteException(19, "database disk image is malformed: corrupt"))));
    EXPECT_FALSE(isDatabaseCorruptionError(as(db::SqliteException(19, "constraint"))));
    // A null pointer holds no exception to rethrow, so it has to be answered before any
    // inspection.
    EXPECT_FALSE(isDatabaseCorruptionError(nullptr));
}

TEST(CorruptionErrors, TheRecoveryExceptionNamesBothErrors) {
    // The error that started the repair comes first and the one that stopped it second; the
    // message keeps that order.
    const DatabaseCorruptionRecoveryRequiredException e(
        7, std::make_exception_ptr(db::SqliteException(11, "page 4 is damaged")),
        std::make_exception_ptr(std::runtime_error("reinsert refused")));
    const std::string text = e.what();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(
        text.rfind("Database corruption recovery required for thought 7. Original error: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("page 4 is damaged"), std::string::npos) << text;
    EXPECT_NE(text.find(" | Recovery error: reinsert refused"), std::string::npos) << text;
    EXPECT_EQ(e.thoughtId, 7);
}

}  // namespace
}  // namespace kestrova::notes
