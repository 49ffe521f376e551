// The festive reads of the notes over a fresh database: the cursed 13th note of the day, the
// cobweb levels by untouched time, and the archived notes that haunt the star map.
#include "features/festive/festive_queries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "../notes/notes_test_support.h"

namespace kestrova::festive {
namespace {

using notes::testing::wait;

// Fills a test database with notes at chosen times and checks what the festive reads make of them.
// The fixture writes SQL directly, so creation time, flags, folder and archive state can be set to
// the second, and note() returns the new row's id for the tests to name the result they expect.
// The day limits come from the festive helpers and follow the local time zone. Rows hold seconds,
// while cobwebLevels() is given microseconds.
class FestiveQueries : public ::testing::Test {
  protected:
    // Both extras are pasted straight into the statement behind an existing entry, so each has to
    // begin with a comma and they must name as many columns as values.
    std::int64_t note(std::int64_t createdSeconds, const std::string& extra = "",
                      const std::string& values = "") {
        return wait(db->customInsert(
            "INSERT INTO thoughts (body, created_at" + extra + ") VALUES ('b', ?" + values + ")",
            {createdSeconds}, {{"thoughts", db::UpdateKind::insert}}));
    }
    void exec(const std::string& sql) {
        wait(db->customUpdate(sql, {}, {{"thoughts", db::UpdateKind::update}}));
    }
    std::shared_ptr<db::AppDatabase> db = notes::testing::openTestDatabase();
};

TEST_F(FestiveQueries, TheThirteenthNoteOfTheLocalDayIsCursed) {
    const FestiveDateTime day{2026, 10, 14};
    const FestiveDayBounds b = festiveDayBounds(day);
    EXPECT_EQ(b.endSeconds - b.startSeconds, 86'400);
    note(b.startSeconds - 1);  // yesterday
    std::vector<std::int64_t> ids;
    // The first of the twelve lies exactly on the start of the day and has to count; without it
    // the next note would be only the twelfth. The end is not part of the day, so the note at
    // endSeconds belongs to tomorrow.
    for (int i = 0; i < 12; ++i) {
        ids.push_back(note(b.startSeconds + i * 60));
    }
    EXPECT_FALSE(wait(cursedThoughtId(*db, b)).has_value());  // a 12th alone makes none
    const std::int64_t thirteenth = note(b.startSeconds + 13 * 60);
    const std::int64_t fourteenth = note(b.endSeconds - 60);  // 23:59
    note(b.endSeconds);                                       // tomorrow's first
    EXPECT_EQ(wait(cursedThoughtId(*db, b)), thirteenth);

    // Deleting an earlier note moves the curse on, and a sensitive one does not count.
    exec("UPDATE thoughts SET deleted = 1 WHERE id = " + std::to_string(ids[3]));
    EXPECT_EQ(wait(cursedThoughtId(*db, b)), fourteenth);
    // The deleted note is restored before the next change. With two notes out only twelve would
    // count and there would be no curse at all.
    exec("UPDATE thoughts SET deleted = 0 WHERE id = " + std::to_string(ids[3]));
    exec("UPDATE thoughts SET is_sensitive = 1 WHERE id = " + std::to_string(ids[0]));
    EXPECT_EQ(wait(cursedThoughtId(*db, b)), fourteenth);

    // A note in a sub-folder of a sensitive folder does not count either.
    wait(db->customInsert("INSERT INTO rivers (id, name, is_sensitive) VALUES (50, 'S', 1)", {},
                          {{"rivers", db::UpdateKind::insert}}));
    wait(db->customInsert("INSERT INTO rivers (id, name, parent_river_id) VALUES (51, 'Sub', 50)",
                          {}, {{"rivers", db::UpdateKind::insert}}));
    // The note's own flag is cleared and folder 51 carries none either. Only the parent, folder
    // 50, is sensitive, so the query has to look up the chain of folders.
    exec("UPDATE thoughts SET is_sensitive = 0, river_id = 51 WHERE id = " +
         std::to_string(ids[0]));
    EXPECT_EQ(wait(cursedThoughtId(*db, b)), fourteenth);
    // The next day starts counting again.
    EXPECT_FALSE(wait(cursedThoughtId(*db, festiveDayBounds({2026, 10, 15}))).has_value());
}

TEST(FestiveDay, RunsFromLocalMidnightToTheNextOnAChangeOfClocks) {
    const char* before = std::getenv("TZ");
    // The text is copied because the pointer from getenv() may no longer be valid once setenv()
    // has run. After that, the pointer is only tested for null.
    const std::string saved = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library take up the changed TZ; without it local times could still be worked out
    // in the old zone.
    tzset();
    const FestiveDayBounds spring = festiveDayBounds({2026, 3, 29, 12});
    const FestiveDayBounds autumn = festiveDayBounds({2026, 10, 25, 12});
    if (before) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        // A TZ that was not set before is removed again, since a TZ set to some text is not the
        // same as none.
        unsetenv("TZ");
    }
    tzset();
    // In spring the clock skips an hour and in autumn it repeats one. A day's end taken as start
    // plus 86'400 s would miss the next midnight by an hour both times.
    EXPECT_EQ(spring.endSeconds - spring.startSeconds, 23 * 3600);
    EXPECT_EQ(autumn.endSeconds - autumn.startSeconds, 25 * 3600);
}

TEST_F(FestiveQueries, CobwebLevelsFollowTheLastTouch) {
    constexpr std::int64_t day = 86'400;
    const std::int64_t midnight = festiveEpochMicros({2026, 10, 20}) / 1'000'000;
    // The ages sit at the limits: 29 days and 23 hours is one hour short and gives no web, 30 days
    // flat already gives level 1 and 60 days flat level 2. At 200 days the level is 3.
    const std::int64_t fresh = note(midnight - 29 * day - 23 * 3600);
    const std::int64_t thirty = note(midnight - 30 * day);
    const std::int64_t sixty = note(midnight - 60 * day);
    const std::int64_t ninety = note(midnight - 200 * day);
    // This note and the next are equally old, 45 days, and would both be level 1. Only their
    // activity rows differ: one counts as a touch yesterday, the other is marked deleted, so that
    // note falls back to its creation time.
    const std::int64_t opened = note(midnight - 45 * day);
    const std::int64_t staleOpen = note(midnight - 45 * day);
    wait(db->customInsert(
        "INSERT INTO thought_activities (thought_id, last_opened_at) VALUES (?, ?)",
        {opened, midnight - day}, {{"thought_activities", db::UpdateKind::insert}}));
    // A deleted activity row is no touch.
    wait(db->customInsert(
        "INSERT INTO thought_activities (thought_id, last_edited_at, deleted) VALUES (?, ?, 1)",
        {staleOpen, midnight - day}, {{"thought_activities", db::UpdateKind::insert}}));
    const auto levels = wait(cobwebLevels(*db, midnight * 1'000'000));
    EXPECT_FALSE(levels.contains(fresh));
    EXPECT_EQ(levels.at(thirty), 1);
    EXPECT_EQ(levels.at(sixty), 2);
    EXPECT_EQ(levels.at(ninety), 3);
    EXPECT_FALSE(levels.contains(opened));
    EXPECT_EQ(levels.at(staleOpen), 1);
}

TEST_F(FestiveQueries, GhostsAreTheLatestArchivedNotes) {
    // Archive times rise with i, so the newest is "Old 13". Twelve of the fourteen come back,
    // newest first, which leaves out 0 and 1. The spaces around the stored titles are there to be
    // trimmed.
    for (int i = 0; i < 14; ++i) {
        const std::int64_t id = note(1000 + i);
        exec("UPDATE thoughts SET archived = 1, archived_at = " + std::to_string(5000 + i) +
             ", title = '  Old " + std::to_string(i) + " ' WHERE id = " + std::to_string(id));
    }
    note(1, "", "");  // live, not archived
    // first() takes a single result from the watched query, which is enough as nothing changes
    // afterwards.
    const auto ghosts = wait(watchHalloweenGhosts(*db).first());
    ASSERT_EQ(ghosts.size(), 12U);
    EXPECT_EQ(ghosts.front().title, "Old 13");
    EXPECT_FALSE(ghosts.front().riverId.has_value());
}

}  // namespace
}  // namespace kestrova::festive
