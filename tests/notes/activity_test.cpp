// The activity row of a note, its hot score, and the pending-relabel store.
#include "notes/repositories/thought_activity_repository.h"

#include <gtest/gtest.h>

#include "db/tables/thought_activities.h"
#include "notes/logic/hot_score.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/pending_backlink_relabel_store.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

TEST(ThoughtActivity, EditsKeepTheLastEightUtcDays) {
    auto db = openTestDatabase();
    DateTime now = DateTime::utcFrom(2026, 12, 15, 23, 59, 30);
    // The clock reads `now` by reference, so assigning to it later moves the repository's time
    // without a new repository.
    ThoughtActivityRepository activity(*db, nullptr, [&] { return now; });
    ThoughtsRepository notes(*db, {.activity = &activity});
    const auto id = wait(notes.create("n"));
    // The row before any edit gives the base for the version count at the end.
    const auto seed = wait(activity.ensureActivity(id));
    EXPECT_EQ(seed.editCount, 0);

    std::string buckets = "{";
    // Ten days of 10 characters each, the 5th to the 14th, are more than the window holds, so the
    // oldest must fall out. The padding keeps the day at two digits, as in 2026-12-05.
    for (int day = 5; day <= 14; ++day) {
        buckets += "\"2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                   "T00:00:00.000Z\":10,";
    }
    // This key is no date and its count is a text. It still has to be read as 40 and must survive
    // the cutoff, which cannot be applied to it.
    buckets += "\"someday\":\"40\"}";
    wait(db->customUpdate("UPDATE thought_activities SET daily_char_buckets = ?", {buckets},
                          {{"thought_activities"}}));
    wait(activity.recordEdit(id, 120));
    // A negative change counts as an edit but takes no characters away.
    wait(activity.recordEdit(id, -5));
    // 23:59:30 plus 40 seconds is 00:00:10 on the 16th.
    now = now.add(std::chrono::seconds(40));  // past midnight UTC: a new day's bucket
    wait(activity.recordEdit(id, 7));
    const auto row = wait(activity.ensureActivity(id));
    EXPECT_EQ(row.editCount, 3);
    // The total grows only through recordEdit: 120 + 0 + 7. The buckets written by SQL above are
    // not part of it.
    EXPECT_EQ(row.totalWrittenChars, 127);
    // Cutoff on the 16th is the 9th: the 9th..14th (6 × 10), the 15th (120), the 16th (7) and
    // the undated 40.
    EXPECT_EQ(row.charsAdded7d, 60 + 120 + 7 + 40);
    // Each of the three edits raises the version by one, the negative one included.
    EXPECT_EQ(row.version, seed.version + 3);
    EXPECT_GT(row.decayedScore, 0.0);

    wait(notes.archiveThought(id));
    wait(activity.recordOpened(id));
    EXPECT_EQ(wait(activity.ensureActivity(id)).decayedScore, 0.0);  // archived: not finite
    // 900 microseconds are less than one whole millisecond, so the total stays at 0.
    wait(activity.recordReadTime(id, std::chrono::microseconds(900)));
    EXPECT_EQ(wait(activity.ensureActivity(id)).totalReadMs, 0);
}

// A note that is gone (the tables emptied by a sign-out or a wipe while its editor was open)
// gets no activity: the late opening, edit or reading time writes nothing and fails nothing.
TEST(ThoughtActivity, ANoteThatIsGoneGetsNoActivity) {
    auto db = openTestDatabase();
    ThoughtActivityRepository activity(*db);
    ThoughtsRepository notes(*db, {.activity = &activity});
    const auto id = wait(notes.create("n"));
    // The id stays in the test's hands while its note, its activity row and its sync rows are
    // removed, just as an open editor would still hold it. sqlite_sequence is SQLite's own table
    // of AUTOINCREMENT counters.
    for (const char* table :
         {"thoughts", "thought_activities", "sync_metadata", "sqlite_sequence"}) {
        wait(db->customStatement(std::string("DELETE FROM ") + table));
    }
    wait(activity.recordReadTime(id, std::chrono::seconds(3)));
    wait(activity.recordOpened(id));
    wait(activity.recordEdit(id, 12));
    // The table is read with plain SQL, so that the check itself cannot add the row it looks for.
    EXPECT_EQ(wait(db->customSelect("SELECT id FROM thought_activities")).size(), 0U)
        << "an activity row for no note";
    EXPECT_EQ(wait(db->customSelect("SELECT id FROM sync_metadata")).size(), 0U);
}

// A save records its edit with the note's score as the save left the row (pinned or archived
// in the same save), as a fresh read of the row scores it.
TEST(ThoughtActivity, ASaveScoresTheNoteAsItWroteIt) {
    struct Case {
        bool pinned;
        bool archivedBySave;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.pinned) + std::to_string(c.archivedBySave));
        // A new database for each case keeps the edit count at 1 and leaves no pin or archive
        // behind from the case before.
        auto db = openTestDatabase();
        const DateTime now = DateTime::utcFrom(2026, 12, 15, 12);
        ThoughtActivityRepository activity(*db, nullptr, [&] { return now; });
        // Both repositories and the expected score below use the same fixed instant. With a
        // running clock the score's age terms could differ between the save and the check.
        ThoughtsRepository notes(*db, {.activity = &activity, .clock = [&] { return now; }});
        const auto id = wait(notes.create("a note"));
        if (c.pinned) {
            wait(notes.pinThought(id));
        }
        db::Thought edited = *wait(notes.getThoughtById(id));
        // The base is copied before the edits, since the save is given both the note as it was
        // read and the note as changed.
        const db::Thought base = edited;
        edited.body = "a note with more words in it";
        edited.archived = c.archivedBySave;
        wait(notes.updateThoughtFields(edited, base));
        const auto row = wait(activity.ensureActivity(id));
        const db::Thought stored = *wait(notes.getThoughtById(id));
        EXPECT_EQ(row.editCount, 1);
        EXPECT_EQ(stored.archived, c.archivedBySave);
        // The expected value is computed from the rows read back after the save, so a score taken
        // from the note as it was before the save would differ once the same save archives it. It
        // passes through storedDecayedScore because a raw score may not be finite; for an archived
        // note the row holds 0.0.
        EXPECT_DOUBLE_EQ(row.decayedScore,
                         db::storedDecayedScore(computeHotScore(stored, row, now).score));
    }
}

// The steps share one note and one activity row, so each builds on what the steps before left set.
TEST(HotScore, Table) {
    const DateTime now = DateTime::utcFrom(2026, 5, 1, 12);
    db::Thought note;
    db::ThoughtActivity a;
    EXPECT_EQ(computeHotScore(note, std::nullopt, now).label, "No activity yet");
    note.pinnedAt = now;
    EXPECT_DOUBLE_EQ(computeHotScore(note, std::nullopt, now).score, 0.25);
    EXPECT_EQ(computeHotScore(note, std::nullopt, now).label, "Pinned");
    // The pin has to go first, so that the labels below come from the activity alone.
    note.pinnedAt.reset();
    a.lastEditedAt = now.subtract(std::chrono::hours(24));
    EXPECT_EQ(computeHotScore(note, a, now).label, "Edited recently");
    // An edit 72 hours old no longer counts as recent, while one of 24 hours did, so the opening 2
    // hours ago now decides the label.
    a.lastEditedAt = now.subtract(std::chrono::hours(72));
    a.lastOpenedAt = now.subtract(std::chrono::hours(2));
    EXPECT_EQ(computeHotScore(note, a, now).label, "Opened today");
    // Clearing both times leaves the written characters as the only signal: 1000 is light, 5000
    // brings the activity part to 1.0.
    a = {};
    a.charsAdded7d = 1000;
    EXPECT_EQ(computeHotScore(note, a, now).label, "Light activity");
    a.charsAdded7d = 5000;
    EXPECT_EQ(computeHotScore(note, a, now).label, "Active writing this week");
    EXPECT_DOUBLE_EQ(computeHotScore(note, a, now).activity, 1.0);
    // Deletion overrides the activity still set from the step above. The check accepts an infinity
    // of either sign.
    note.deleted = true;
    EXPECT_TRUE(std::isinf(computeHotScore(note, a, now).score));
}

TEST(PendingRelabelStore, PreferencesForm) {
    kestrova::db::testing::TempDir folder;
    auto prefs = std::make_shared<PreferencesStore>(folder.path());
    PreferencesPendingBacklinkRelabelStore store(prefs);
    // A stored value that is not a list with entries reads as nothing pending, without an error.
    for (const char* stored : {"[]", "", "nope", "{}"}) {
        prefs->setString(PreferencesPendingBacklinkRelabelStore::kKey, stored);
        EXPECT_TRUE(store.read().empty()) << stored;
    }
    // An entry needs a whole number as its id: "x" and the bare 7 are dropped. A syncId of the
    // wrong type costs only itself, so id 4 stays, without one.
    prefs->setString(PreferencesPendingBacklinkRelabelStore::kKey,
                     R"([{"id":3,"syncId":"s"},{"id":"x"},{"id":4,"syncId":5},7])");
    EXPECT_EQ(store.read(), (PendingRelabelMap{{3, "s"}, {4, std::nullopt}}));
    store.write({{9, std::nullopt}});
    // A missing syncId is left out of the text, not written as null.
    EXPECT_EQ(prefs->getString(PreferencesPendingBacklinkRelabelStore::kKey), R"([{"id":9}])");
    // Writing an empty map removes the key altogether, so no "[]" stays behind.
    store.write({});
    EXPECT_FALSE(prefs->containsKey(PreferencesPendingBacklinkRelabelStore::kKey));
}

}  // namespace
}  // namespace kestrova::notes
