// The daily character buckets of a note's activity row and the counters a recorded edit, open
// or reading time changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/tables/thought_activities.h"

namespace kestrova::db {
namespace {

// 7 March 2025, 15:30 UTC.
const DateTime kNow = DateTime::utcFrom(2025, 3, 7, 15, 30);

// Noon goes in and midnight comes out, so dayKey(6) is "2025-03-06T00:00:00.000Z".
std::string dayKey(int day) {
    return dailyCharBucketKey(DateTime::utcFrom(2025, 3, day, 12));
}

TEST(DailyCharBucketsTest, KeyIsMidnightUtcOfTheUtcDay) {
    EXPECT_EQ(dailyCharBucketKey(kNow), "2025-03-07T00:00:00.000Z");
    // 23:30 UTC on the 7th is already the 8th in a zone east of UTC; the key stays the 7th.
    EXPECT_EQ(dailyCharBucketKey(DateTime::utcFrom(2025, 3, 7, 23, 30).toLocal()),
              "2025-03-07T00:00:00.000Z");
}

TEST(DailyCharBucketsTest, FirstEditWritesOneBucket) {
    // No stored text stands for a row that has never had buckets.
    const auto update = addCharsToDailyBuckets(std::nullopt, 120, kNow);
    EXPECT_EQ(update.json, R"({"2025-03-07T00:00:00.000Z":120})");
    EXPECT_EQ(update.charsAdded7d, 120);
}

TEST(DailyCharBucketsTest, KeepsEightUtcDaysAndUnparsableKeys) {
    const std::string stored =
        "{\"" + dayKey(1) + "\":5,\"" + dayKey(2) + "\":3,\"" + dayKey(6) + "\":4,\"someday\":10}";
    // Seven days before 7 March 15:30 is 28 February; its midnight is the cut-off, so 28 Feb
    // through 7 March stay.
    const auto update = addCharsToDailyBuckets(stored, 2, kNow);
    // Stored buckets keep their order and today's is appended, so the comparison is on the exact
    // text.
    EXPECT_EQ(update.json, "{\"" + dayKey(1) + "\":5,\"" + dayKey(2) + "\":3,\"" + dayKey(6) +
                               "\":4,\"someday\":10,\"" + dayKey(7) + "\":2}");
    // The unparsable key counts towards the total: 5 + 3 + 4 + 10 + 2 = 24.
    EXPECT_EQ(update.charsAdded7d, 24);

    // Seven days back is one second past midnight on 2 March. The bucket of the 2nd survives
    // because the cut-off is moved back to that day's midnight; only the 1st is dropped.
    const DateTime later = DateTime::utcFrom(2025, 3, 9, 0, 0, 1);  // cut-off: 2 March
    const auto pruned = addCharsToDailyBuckets(update.json, 0, later);
    EXPECT_EQ(pruned.json, "{\"" + dayKey(2) + "\":3,\"" + dayKey(6) + "\":4,\"someday\":10,\"" +
                               dayKey(7) + "\":2,\"" + dayKey(9) + "\":0}");
    // 3 + 4 + 10 + 2 + 0 = 19. Adding zero characters still prunes and still writes a bucket for
    // the 9th.
    EXPECT_EQ(pruned.charsAdded7d, 19);
}

TEST(DailyCharBucketsTest, ValuesAreReadLeniently) {
    const auto buckets =
        readDailyCharBuckets(R"({"a":2.5,"b":"7","c":"seven","d":true,"e":-2.5,"f":4})");
    // Halves round away from zero (2.5 to 3, -2.5 to -3), numeric text is parsed, and other text
    // or a boolean reads as 0 while its key stays.
    const DailyCharBuckets expected = {{"a", 3}, {"b", 7}, {"c", 0}, {"d", 0}, {"e", -3}, {"f", 4}};
    EXPECT_EQ(buckets, expected);
    // Text that is no JSON, or JSON that is no object, reads as no buckets. Adding to it starts
    // afresh, so the stored "[1]" is replaced and does not block the edit.
    for (const char* malformed : {"", "not json", "[1,2]", "42", "{\"a\":"}) {
        EXPECT_TRUE(readDailyCharBuckets(std::string(malformed)).empty()) << malformed;
    }
    EXPECT_EQ(addCharsToDailyBuckets(std::string("[1]"), 3, kNow).json,
              R"({"2025-03-07T00:00:00.000Z":3})");
}

TEST(DailyCharBucketsTest, NegativeCountAddsNothingButStillMakesTodaysBucket) {
    const auto fresh = addCharsToDailyBuckets(std::nullopt, -40, kNow);
    EXPECT_EQ(fresh.json, R"({"2025-03-07T00:00:00.000Z":0})");
    EXPECT_EQ(fresh.charsAdded, 0);
    // The count is raised to 0 before it is added, so 9 stays 9 and does not fall to -31.
    const auto again = addCharsToDailyBuckets(R"({"2025-03-07T00:00:00.000Z":9})", -40, kNow);
    EXPECT_EQ(again.json, R"({"2025-03-07T00:00:00.000Z":9})");
}

TEST(DailyCharBucketsTest, HugeValuesSaturateInsteadOfOverflowing) {
    // Both values are already the 64-bit maximum, so a plain sum would be signed overflow, which
    // is undefined behaviour in C++.
    const std::string stored = R"({"x":9223372036854775807,"y":9223372036854775807})";
    EXPECT_EQ(addCharsToDailyBuckets(stored, 5, kNow).charsAdded7d,
              std::numeric_limits<std::int64_t>::max());
}

// The counters start at known non-zero values so that an increment can be told from an overwrite.
// The bucket text and the last-edited and last-opened times are not set here.
ThoughtActivity activityRow() {
    ThoughtActivity row;
    row.id = 1;
    row.thoughtId = 9;
    row.editCount = 2;
    row.openCount = 1;
    row.totalWrittenChars = 50;
    row.totalReadMs = 1000;
    row.version = 4;
    row.createdAt = DateTime::fromSeconds(1);
    row.updatedAt = DateTime::fromSeconds(2);
    return row;
}

TEST(ActivityRecordingTest, EditOpenAndReadingChangeTheirCounters) {
    // A negative character count is still an edit: editCount goes from 2 to 3 and version from 4
    // to 5, while the written total stays 50.
    const ThoughtActivity edited = recordActivityEdit(activityRow(), -5, kNow, "dev");
    EXPECT_EQ(edited.editCount, 3);
    EXPECT_EQ(edited.totalWrittenChars, 50);
    EXPECT_EQ(edited.lastEditedAt, kNow);
    EXPECT_EQ(edited.updatedAt, kNow);
    EXPECT_EQ(edited.version, 5);
    EXPECT_EQ(edited.lastWriterDeviceId, "dev");
    EXPECT_EQ(edited.dailyCharBuckets, R"({"2025-03-07T00:00:00.000Z":0})");

    // Each recording starts from a fresh row, so an editCount of 2 shows that opening a note is
    // not counted as an edit.
    const ThoughtActivity opened = recordActivityOpen(activityRow(), kNow, "dev");
    EXPECT_EQ(opened.openCount, 2);
    EXPECT_EQ(opened.lastOpenedAt, kNow);
    EXPECT_EQ(opened.editCount, 2);

    // Zero reading time yields no row at all, which tells the caller there is nothing to write and
    // leaves the version alone.
    EXPECT_EQ(recordActivityReading(activityRow(), 0, kNow, "dev"), std::nullopt);
    const auto read = recordActivityReading(activityRow(), 250, kNow, "dev");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->totalReadMs, 1250);
    EXPECT_EQ(read->version, 5);
}

TEST(ActivityRecordingTest, NonFiniteScoreIsStoredAsZero) {
    EXPECT_EQ(storedDecayedScore(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(storedDecayedScore(std::nan("")), 0.0);
    EXPECT_EQ(storedDecayedScore(1.25), 1.25);
}

TEST(ActivityRecordingTest, CopyWithKeepsOrClearsTheBuckets) {
    ThoughtActivity row = activityRow();
    row.dailyCharBuckets = "{}";
    // A field of Changes that is never assigned means keep, while one assigned nullopt means
    // clear. The two states must stay distinct, or changing editCount alone would wipe the
    // buckets.
    ThoughtActivity::Changes keep;
    keep.editCount = 7;
    EXPECT_EQ(row.copyWith(keep).dailyCharBuckets, "{}");
    ThoughtActivity::Changes clear;
    clear.dailyCharBuckets = std::nullopt;
    EXPECT_EQ(row.copyWith(clear).dailyCharBuckets, std::nullopt);
}

}  // namespace
}  // namespace kestrova::db
