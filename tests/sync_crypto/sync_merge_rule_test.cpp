/*
 * Pins down which side wins when an incoming row meets a local one. preferNewest lets a time gap
 * of more than 120 seconds decide first, then the version, then the time, while
 * preferHigherVersion starts with the version. shouldApplyOverRawRow takes the local side from a
 * raw database row, copes with missing or oddly typed columns, and lets forced keys override the
 * comparison. The value readers that turn loose values into integers and writer ids are tested
 * last.
 */
#include "features/cloud_sync/import/sync_merge_rule.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

using namespace std::chrono_literals;

// All offsets in the tests count from this instant, which stands for the local row's time.
const DateTime kLocal = DateTime::utcFrom(2026, 3, 1, 12);

// A positive offset makes the incoming row newer: at(121s) is 12:02:01 on the same day.
DateTime at(std::chrono::milliseconds offset) {
    return DateTime::fromMillis(kLocal.epochMillis() + offset.count(), true);
}

TEST(SyncMergeRule, SkewVersionAndTimeInTheirOrder) {
    const std::optional<std::string> a = "device-a";
    const std::optional<std::string> b = "device-b";
    // Newer by more than the skew wins over a higher version; version-first does not.
    EXPECT_TRUE(preferNewest(false, at(121s), 3, kLocal, 5));
    // The incoming row is 121 seconds newer but has version 3 against 5, so the version settles
    // it.
    EXPECT_FALSE(preferHigherVersion(false, a, at(121s), 3, a, kLocal, 5));
    // Exactly the skew does not decide: the later time does.
    EXPECT_TRUE(preferNewest(false, at(120s), 2, kLocal, 2));
    EXPECT_TRUE(preferHigherVersion(false, a, at(120s), 2, a, kLocal, 2));
    // The limit is exclusive in this direction as well. At exactly 120 seconds older and with
    // equal versions, the incoming row loses on its time, not on the skew.
    EXPECT_FALSE(preferNewest(false, at(-120s), 2, kLocal, 2));
    // Within the skew the version decides before the time.
    EXPECT_TRUE(preferNewest(false, at(-60s), 3, kLocal, 2));
    // Sixty seconds newer is within the skew, so version 1 loses to version 2 in spite of its
    // later time.
    EXPECT_FALSE(preferNewest(false, at(60s), 1, kLocal, 2));
    // Writers count only for version-first.
    EXPECT_TRUE(preferHigherVersion(false, b, at(-30s), 2, a, kLocal, 2));
    // The same times and versions as in the line above, but no writer takes part, so being 30
    // seconds older is enough to lose.
    EXPECT_FALSE(preferNewest(false, at(-30s), 2, kLocal, 2));
    // The same instant is the caller's tie rule; one microsecond is not a tie.
    for (const bool tie : {true, false}) {
        // One side is converted to local time to show that instants are compared, not their
        // representation.
        EXPECT_EQ(preferNewest(tie, kLocal, 2, kLocal.toLocal(), 2), tie);
        EXPECT_EQ(preferHigherVersion(tie, a, kLocal, 2, a, kLocal, 2), tie);
    }
    EXPECT_FALSE(preferNewest(true, kLocal.add(Duration(-1)), 2, kLocal, 2));
}

// The columns take any SQL value, so the cases can store versions and times as text, real numbers
// or null.
db::ResultRow localRow(db::SqlValue version, db::SqlValue updatedAt,
                       db::SqlValue writer = std::string("device-local")) {
    return db::ResultRow::of(
        {{"version", version}, {"updated_at", updatedAt}, {"last_writer_device_id", writer}});
}

TEST(SyncMergeRule, RawRowDecision) {
    const std::int64_t localMillis = kLocal.epochMillis();
    struct Case {
        const char* name;
        std::chrono::milliseconds incomingOffset;
        std::int64_t incomingVersion;
        db::ResultRow local;
        // A forced key joins table and row id with "::"; the older form with "/" is accepted too.
        // It wins whatever the times and versions say.
        std::set<std::string> forced;
        bool applies;
    };
    // Versions are made comparable first. Text "4" counts as 4 and beats an incoming 3, while the
    // real 2.6 rounds to 3 and ties with it, and a tie at the same instant goes to the incoming
    // row. Text "x" counts as 1 and loses to 2. Missing or null columns mean version 1 at the
    // epoch, which any row from 2026 outranks by time.
    const std::vector<Case> cases = {
        {"local newer", -1h, 9, localRow(std::int64_t{2}, localMillis), {}, false},
        {"forced key", -1h, 1, localRow(std::int64_t{9}, localMillis), {"ai_skills::s1"}, true},
        {"forced older key form",
         -1h,
         1,
         localRow(std::int64_t{9}, localMillis),
         {"ai_skills/s1"},
         true},
        {"other key forced",
         -1h,
         1,
         localRow(std::int64_t{9}, localMillis),
         {"ai_skills::s2"},
         false},
        {"newer past the skew", 121s, 1, localRow(std::int64_t{5}, localMillis), {}, true},
        {"higher version within the skew",
         -60s,
         3,
         localRow(std::int64_t{2}, localMillis),
         {},
         true},
        {"lower version within the skew",
         60s,
         2,
         localRow(std::int64_t{3}, localMillis),
         {},
         false},
        {"tie goes to the incoming row", 0ms, 2, localRow(std::int64_t{2}, localMillis), {}, true},
        {"a millisecond older", -1ms, 2, localRow(std::int64_t{2}, localMillis), {}, false},
        {"no local columns: version 1 at the epoch", 0ms, 1, db::ResultRow::of({}), {}, true},
        {"version as text", 0ms, 3, localRow(std::string("4"), localMillis), {}, false},
        {"version as real, rounded", 0ms, 3, localRow(2.6, localMillis), {}, true},
        {"unreadable version counts as 1",
         0ms,
         2,
         localRow(std::string("x"), localMillis),
         {},
         true},
        {"incoming version 0 counts as 1",
         0ms,
         0,
         localRow(std::int64_t{1}, localMillis),
         {},
         true},
        {"updated_at as decimal text",
         -1ms,
         2,
         localRow(std::int64_t{2}, std::to_string(localMillis)),
         {},
         false},
        {"null writer and null time", 0ms, 1, localRow(nullptr, nullptr, nullptr), {}, true},
    };
    for (const auto& c : cases) {
        // The incoming time is the case's offset from kLocal, so 0ms meets a local row at exactly
        // the same instant.
        SyncRow row("ai_skills", "s1", Json::object(), at(c.incomingOffset), false,
                    c.incomingVersion, "device-remote");
        EXPECT_EQ(shouldApplyOverRawRow(row, c.local, row.lastWriterDeviceId, c.incomingVersion,
                                        c.forced),
                  c.applies)
            << c.name;
    }

    // A stored time this large is not clamped or treated as missing: the decision is refused with
    // a format error.
    const SyncRow row("ai_memory_entries", "m1", Json::object(), kLocal, false, 1, std::nullopt);
    EXPECT_THROW(
        shouldApplyOverRawRow(row, localRow(std::int64_t{1}, std::int64_t{9'000'000'000'000'000}),
                              std::nullopt, 1, {}),
        SyncFormatException);
}

TEST(SyncMergeRule, ValueReaders) {
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3; rounding to even would
    // give 2 and -2.
    EXPECT_EQ(intOrDefault(Json(2.5), 7), 3);
    EXPECT_EQ(intOrDefault(Json(-2.5), 7), -3);
    EXPECT_EQ(intOrDefault(Json("17"), 7), 17);
    EXPECT_EQ(intOrDefault(Json("x"), 7), 7);
    // Numbers are rounded but text is not: it has to be a whole integer, otherwise the default is
    // used.
    EXPECT_EQ(intOrDefault(Json("1.5"), 7), 7);
    EXPECT_EQ(intOrDefault(Json(true), 7), 7);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(intOrDefault(Json(std::numeric_limits<double>::quiet_NaN()), 7), 7);
    EXPECT_EQ(intOrDefault(db::SqlValue(db::Blob{1}), 7), 7);
    EXPECT_EQ(normalizedWriterId("  device-a \n"), "device-a");
    // A writer id that is blank after trimming counts as no writer, not as an empty id.
    EXPECT_EQ(normalizedWriterId("   "), std::nullopt);
}

}  // namespace
}  // namespace kestrova::cloud_sync
