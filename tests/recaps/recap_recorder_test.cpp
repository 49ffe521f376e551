// The recorder behind the notes data layer: what each report adds to today's row, and that a
// report neither counts a rolled-back write nor fails the note write it describes.
#include "features/recaps/services/recap_metrics_recorder.h"

#include <gtest/gtest.h>

#include <random>

#include "core/text/whitespace.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/repositories/thought_activity_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "recaps_test_support.h"
#include "support/drain_tasks.h"

namespace kestrova::recaps {
namespace {

using testing::openTestDatabase;
using testing::scalar;
using testing::wait;

// Tests word counting on plain values first, then drives the real note, activity and task
// repositories with a recorder attached and reads the result back with SQL from the daily metrics
// table. The fixture's repositories share one database and one recorder, so a note write and its
// report meet in the same store. Members are built in this order and destroyed in reverse: the
// database and clock must come before the recorder that is built from them, and the recorder
// before the repositories that are handed its address. Tests move the fake clock to choose the day
// a report lands on.
struct RecorderFixture : ::testing::Test {
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    testing::FakeClock fake;
    RecapMetricsRecorder recorder{*db, fake.clock()};
    notes::ThoughtActivityRepository activity{*db, &recorder};
    notes::ThoughtsRepository notes{*db, {.activity = &activity, .recap = &recorder}};
    notes::TaskMetadataRepository tasks{*db, &recorder};

    // Sums the column over every row of the day, so it is a total across notes. SUM over no rows
    // is NULL, which COALESCE turns into 0. The column is spliced into the SQL because a name
    // cannot be bound as a parameter; an empty day means the fake clock's current date.
    std::int64_t counter(const std::string& column, const std::string& day = "") {
        return scalar(*db,
                      "SELECT COALESCE(SUM(" + column +
                          "), 0) FROM recap_daily_thought_metrics WHERE day_key = ?",
                      {day.empty() ? recapDayKey(fake.clock().today()) : day});
    }
    // Dereferences the result unchecked, so the id must exist. A deleted note is still found,
    // which the failing-report test relies on.
    db::Thought note(std::int64_t id) { return *wait(notes.getThoughtById(id)); }
};

TEST(RecapWords, EcmaScriptWhiteSpaceSeparatesWords) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"a\tb\nc", 3},
        {"   ", 0},
        {"", 0},
        {"one\xC2\xA0two", 2},      // NBSP
        {"one\xE3\x80\x80two", 2},  // U+3000
        {"one\xC2\x85two", 1},      // NEXT LINE is no ECMAScript white space
        {"caf\xC3\xA9 au lait", 3}};
    for (const auto& [body, words] : cases) {
        db::Thought row;
        row.bodyPlaintext = body;
        EXPECT_EQ(notes::recapWordCount(row), words) << body;
    }
    // A plain text of white space alone counts as absent, so the body is counted in its place: 2
    // title words + 3 body words = 5.
    db::Thought blankPlain;
    blankPlain.title = "Two words";
    blankPlain.bodyPlaintext = " \n ";
    blankPlain.body = "markdown body here";
    EXPECT_EQ(notes::recapWordCount(blankPlain), 5);
}

TEST(RecapWords, DeltaClampsAndCountsBothDoneMarks) {
    db::Thought before;
    before.bodyPlaintext = "one two three four five six seven eight nine ten";
    db::Thought after = before;
    after.bodyPlaintext = "one two three four five six seven";
    // The new version goes first, the old one second. Ten words became seven, so the net loss
    // appears as 3 deleted words, a positive number, with nothing added.
    EXPECT_EQ(notes::recapContentDelta(after, before), (notes::RecapContentDelta{0, 3, 0, 0}));
    // A task note's own done flag and its checked items both count.
    after.isTask = true;
    after.status = "done";
    after.bodyFormat = "superdoc";
    // The list mark sits on the newline that ends the line, so "x" is one checked item. Neither
    // mark was in the old version: 1 for the status + 1 for the item = 2.
    after.bodyJson = R"({"ops":[{"insert":"x"},{"insert":"\n","attributes":{"list":"checked"}}]})";
    EXPECT_EQ(notes::recapContentDelta(after, before).checkboxesChecked, 2);
    db::Thought huge;
    huge.bodyPlaintext = std::string(1 << 12, 'a');
    EXPECT_LE(notes::recapContentDelta(huge, before).wordsAdded, std::int64_t{1} << 30);
}

// Reference count for the tests below. Title and body stay empty, so a blank text, which falls
// back to the body, still gives 0 and nothing but the given text is counted.
std::int64_t wholeCount(std::string_view text) {
    db::Thought row;
    row.bodyPlaintext = std::string(text);
    return notes::recapWordCount(row);
}

// The count over the changed span only must be the whole counts' difference, wherever the edit
// falls and whatever the bytes around it (white space of one, two and three bytes, U+0085, which
// separates nothing, and ill-formed UTF-8 whose sequences a change cuts or completes).
TEST(RecapWords, TheChangeCountedOverTheChangedSpanIsTheWholeCountsDifference) {
    // The NBSP and U+0085 sequences share the lead byte C2, so swapping one for the other changes
    // a single byte yet turns a separator into part of a word.
    const std::string nbsp = "\xC2\xA0", ideoSpace = "\xE3\x80\x80", nel = "\xC2\x85";
    const std::string longText = [] {
        std::string t;
        for (int i = 0; i < 20000; ++i) {
            t += "word" + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
        }
        return t;
    }();
    std::string longEdited = longText;
    // A three-byte insertion in the middle leaves a long common start and a long common end around
    // a tiny changed span.
    longEdited.insert(longText.size() / 2, "x y");
    std::string longFarApart = longText;
    // The opposite extreme: two one-byte changes near the ends stretch the changed span over
    // almost the whole text. Index 10 is the "1" of "word1" and the tenth byte from the end is the
    // "w" of "word19999", so both words only get shorter and the difference is 0.
    longFarApart[10] = ' ';
    longFarApart[longFarApart.size() - 10] = ' ';
    // Several pairs differ in one byte whose meaning depends on the bytes before it. Turning E3 80
    // 80 into E3 80 81 changes the last byte alone, yet "a" and "b" go from two words to one, so
    // looking at the changed byte without its neighbours would miss it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"", "one two"},
        {"one two", ""},
        {"   ", " a "},
        {"one two three", "one two three"},
        {"one two three", "zero one two three"},      // at the start
        {"one two three", "xone two three"},          // at the start, inside the first word
        {"one two three", "one two three four"},      // at the end
        {"one two three", "one two threes"},          // at the end, inside the last word
        {"one two three", "one tw o three"},          // splits a word
        {"one two three", "one twothree"},            // joins two words
        {"one two three", "one  two three"},          // white space beside white space
        {"one two three", "one three"},               // a word taken out
        {"one two three", "one t\nwo\tthree"},        // tabs and new lines
        {"one two", "one" + nbsp + "two"},            // a space becomes NBSP: two words still
        {"one" + nbsp + "two", "one" + nel + "two"},  // NBSP becomes U+0085: one word
        {"a" + ideoSpace + "b", "a\xE3\x80\x81" + std::string("b")},  // last byte changed
        {"\xE6\x97\xA5" + ideoSpace + "\xE6\x9C\xAC",
         "\xE6\x97\xA5\xE6\x9C\xAC"},          // no ASCII space
        {"a \xE3\x80 b", "a \xE3\x80\x80 b"},  // a cut sequence completed into white space
        {"a \xE3\x80\x80"
         "b",
         "a \xE3\x80 b"},               // and cut again
        {"a\xE3 b", "a\xE3\x80 b"},     // a lone lead byte grows
        {"\x80\x80 x", "\x80 \x80 x"},  // stray continuation bytes
        {"caf\xC3\xA9 au lait", "cafe\xCC\x81 au lait"},
        {" lead and trail ", "lead and trail"},
        {longText, longEdited},
        {longText, longFarApart},
        {longText, longText.substr(0, longText.size() / 3)},
        {longText, ""}};
    for (const auto& [before, after] : cases) {
        // The message is cut to 60 bytes because the long texts run to about 189,000 bytes each.
        EXPECT_EQ(notes::wordCountChange(before, after), wholeCount(after) - wholeCount(before))
            << "before: " << before.substr(0, 60) << "\nafter: " << after.substr(0, 60);
    }

    // Random texts over a small alphabet of the bytes that matter, with random edits.
    const std::vector<std::string> pieces = {"a", "b",    " ",    "\n",       nbsp,  ideoSpace,
                                             nel, "\xE3", "\x80", "\xE3\x80", "\xC2"};
    // The fixed seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 random(13);
    // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap round to the
    // largest size_t for 0.
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        std::string before;
        for (std::size_t i = 0, n = pick(30); i < n; ++i) {
            before += pieces[pick(pieces.size())];
        }
        std::string after = before;
        for (std::size_t edits = 1 + pick(2); edits > 0; --edits) {
            // The + 1 lets an edit fall at the very end, and keeps the argument valid when the
            // text is empty: pick(1) is 0.
            const std::size_t at = pick(after.size() + 1);
            // Removes 0 to 3 bytes, limited to what is left after the position. Positions are
            // bytes, not characters, so an edit can cut through a multi-byte sequence. With
            // nothing cut and nothing put in, the two texts may also stay equal.
            const std::size_t cut = std::min(pick(4), after.size() - at);
            std::string put;
            for (std::size_t i = 0, n = pick(3); i < n; ++i) {
                put += pieces[pick(pieces.size())];
            }
            after.replace(at, cut, put);
        }
        // Stops at the first mismatch instead of reporting thousands, and prints the texts with
        // unprintable bytes escaped.
        ASSERT_EQ(notes::wordCountChange(before, after), wholeCount(after) - wholeCount(before))
            << "before: " << ::testing::PrintToString(before)
            << "\nafter: " << ::testing::PrintToString(after);
    }
}

// The recap's figure counts the title too, and a plain text gone blank falls back to the body.
TEST(RecapWords, TheRecapsWordChangeIsTheDifferenceOfItsWordCounts) {
    struct Version {
        std::optional<std::string> title;
        std::string body, plain;
    };
    // Traced by hand: 2 + 2 words become 1 + 3, a change of 0; 4 body words give way to 2 plain
    // ones, -2; 1 + 2 words become 1 + 3 through the body, +1.
    const std::vector<std::pair<Version, Version>> cases = {
        {{"Title here", "md", "one two"}, {"Title", "md", "one two three"}},
        {{std::nullopt, "four words of markdown", " \n "},
         {std::nullopt, "four words of markdown", "now plain"}},
        {{"T", "body", "plain text"}, {"T", "body words here", "\t"}},
    };
    for (const auto& [before, after] : cases) {
        db::Thought a;
        a.title = after.title;
        a.body = after.body;
        a.bodyPlaintext = after.plain;
        db::Thought b;
        b.title = before.title;
        b.body = before.body;
        b.bodyPlaintext = before.plain;
        // Takes the old version before the new one, the reverse of recapContentDelta. Swapped
        // arguments would flip the sign.
        EXPECT_EQ(notes::recapWordCountChange(before.title, before.body, before.plain, after.title,
                                              after.body, after.plain),
                  notes::recapWordCount(a) - notes::recapWordCount(b))
            << after.plain;
    }
}

TEST_F(RecorderFixture, ReportsAddToTodaysRowOfTheNote) {
    const auto id = wait(notes.create("Hello world\nthree words here", {.isTask = true}));
    EXPECT_EQ(counter("words_added"), 5);
    EXPECT_EQ(counter("thought_created_count"), 1);

    db::Thought edited = note(id);
    edited.title = "Hello";
    edited.bodyPlaintext = "";
    // The body has to be emptied as well, or the blank plain text would fall back to it. What
    // remains is the one title word, so 5 - 1 = 4 words are deleted.
    edited.body = "";
    wait(notes.updateThoughtFields(edited));
    EXPECT_EQ(counter("words_deleted"), 4);
    EXPECT_EQ(counter("edit_count"), 1);

    // Done adds a check, reopening adds an uncheck, and moving from open to cancelled adds
    // neither. The two counters add up separately and do not cancel out.
    wait(tasks.setStatus(id, "done"));
    wait(tasks.setStatus(id, "open"));
    wait(tasks.setStatus(id, "cancelled"));
    EXPECT_EQ(counter("checkboxes_checked"), 1);
    EXPECT_EQ(counter("checkboxes_unchecked"), 1);

    wait(activity.recordOpened(id));
    wait(activity.recordReadTime(id, std::chrono::microseconds(999)));
    EXPECT_EQ(counter("read_ms"), 0);
    // Each report is cut to whole milliseconds by itself. Were the remainder of the first kept,
    // 999 + 2500 µs would give 3 rather than 2.
    wait(activity.recordReadTime(id, std::chrono::microseconds(2'500)));
    EXPECT_EQ(counter("read_ms"), 2);
    EXPECT_EQ(counter("open_count"), 1);

    wait(notes.archiveThought(id));
    wait(notes.deleteThought(id));
    wait(activity.recordOpened(id));  // deleted: nothing
    EXPECT_EQ(counter("thought_archived_count"), 1);
    EXPECT_EQ(counter("thought_deleted_count"), 1);
    EXPECT_EQ(counter("open_count"), 1);
    // All these reports, from creation to deletion, went into one row for this note and day.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM recap_daily_thought_metrics"), 1);
    EXPECT_EQ(scalar(*db, "SELECT tz_offset_minutes FROM recap_daily_thought_metrics"),
              fake.clock().offsetMinutesAt(*fake.now));
}

TEST_F(RecorderFixture, TheDayKeyIsTheLocalDateOfTheReport) {
    fake.setLocal(2025, 6, 30, 23, 59);
    const auto id = wait(notes.create("late"));
    // Two minutes later the local date has changed. The open belongs to the day it happened on,
    // not to the day the note was created, so each count is looked up under its own key.
    fake.setLocal(2025, 7, 1, 0, 1);
    wait(activity.recordOpened(id));
    EXPECT_EQ(counter("thought_created_count", "2025-06-30"), 1);
    EXPECT_EQ(counter("open_count", "2025-07-01"), 1);
}

TEST_F(RecorderFixture, AMissingSyncIdIsGivenOneAndTheFolderIsNamed) {
    const auto river = wait(db->customInsert(
        "INSERT INTO rivers (name, sync_id, created_at, updated_at) VALUES ('R', '', 0, 0)", {},
        {{"rivers"}}));
    const auto id = wait(notes.create("note", {.riverId = river}));
    // Now both the note and its folder lack a usable sync id: NULL here, an empty string there.
    // The metrics row refers to both by sync id, so the report has to fill them in.
    wait(db->customUpdate("UPDATE thoughts SET sync_id = NULL WHERE id = ?", {id}, {{"thoughts"}}));
    wait(activity.recordOpened(id));
    const std::string syncId = *note(id).syncId;
    EXPECT_FALSE(text::jsTrim(syncId).empty());
    // The row must carry the very id now stored on the note, and a folder id that is neither NULL
    // nor empty.
    EXPECT_EQ(scalar(*db,
                     "SELECT COUNT(*) FROM recap_daily_thought_metrics WHERE thought_sync_id = ? "
                     "AND river_sync_id IS NOT NULL AND river_sync_id <> ''",
                     {syncId}),
              1);
}

TEST_F(RecorderFixture, AFailingReportNeverFailsTheNoteWrite) {
    const auto id = wait(notes.create("keep me"));
    // Without the table a report's own SQL fails, while the note's tables still work. The note is
    // created first, so the archive and the deletion are what meet the failure.
    wait(db->customStatement("DROP TABLE recap_daily_thought_metrics"));
    EXPECT_NO_THROW(wait(notes.archiveThought(id)));
    EXPECT_NO_THROW(wait(notes.deleteThought(id)));
    EXPECT_TRUE(note(id).deleted);
}

TEST_F(RecorderFixture, ARolledBackWriteCountsNothing) {
    const auto id = wait(notes.create("x"));
    const auto before = counter("open_count");
    EXPECT_THROW(wait(db->transaction([&](db::Session& s) {
                     // The report runs on the transaction's own session and succeeds; the throw
                     // comes afterwards. Its row change is therefore undone together with the rest
                     // of the transaction.
                     recorder.recordOpen(s, id);
                     throw std::runtime_error("the note write failed");
                 })),
                 std::runtime_error);
    EXPECT_EQ(counter("open_count"), before);
}

TEST_F(RecorderFixture, ConcurrentReportsSumExactly) {
    const auto id = wait(notes.create("busy"));
    // All in flight at once: opens and read times interleave on the worker.
    for (int i = 0; i < 100; ++i) {
        spawn(i % 2 == 0 ? activity.recordOpened(id)
                         : activity.recordReadTime(id, std::chrono::milliseconds(3)));
    }
    // The reports run detached, so they must be finished before the counters are read.
    kestrova::testing::drainDetachedTasks();
    EXPECT_EQ(counter("open_count"), 50);
    EXPECT_EQ(counter("read_ms"), 150);
    // Creation makes version 1 and each of the 100 reports adds one. A lost update would show here
    // as well as in the sums: 50 opens, and 50 × 3 = 150 ms.
    EXPECT_EQ(scalar(*db, "SELECT version FROM recap_daily_thought_metrics"), 101);
}

}  // namespace
}  // namespace kestrova::recaps
