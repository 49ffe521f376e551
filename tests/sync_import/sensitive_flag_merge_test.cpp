// The sensitive-flag merge and the write stamp, as a table of cases.
#include <gtest/gtest.h>

#include "features/cloud_sync/import/sensitive_flag_merge.h"

namespace kestrova::cloud_sync {
namespace {

// Feeds a table of cases to mergeSensitiveFlag, then checks IncomingSensitiveFlag::resolve and
// writeStampFor on their own. A case's JSON is read by IncomingSensitiveFlag::fromJson, merged
// with the local state, and compared on both the merged state and the reupload mark. The data
// takes three shapes: no flag at all, a flag with a sensitiveChangedAt key (which may be null),
// and a flag without that key.
struct Case {
    const char* name;
    Json data;
    // Whether the row itself was taken. With no incoming flag and the same local {true, 10}, an
    // applied row asks for a reupload and a rejected one does not.
    bool applied;
    // Decides only for a flag without a sensitiveChangedAt key. A null under that key is not
    // legacy: with followRow and an applied row, {true, null} still loses to local {false, 0}.
    LegacyFlagRule rule;
    SensitiveState local;
    SensitiveState merged;
    // True when the row was applied but the merged flag is not the one it carried: incoming false
    // at 5 loses to local true at 10, so the cloud copy is stale.
    bool reupload;
};

TEST(SensitiveFlagMergeTest, Cases) {
    // Change time given to a legacy flag that is taken from the row: local {false, null} becomes
    // {true, 5000}.
    const std::int64_t now = 5000;
    const std::vector<Case> cases = {
        {"no incoming flag keeps a sensitive local note and asks for a reupload",
         Json::object(),
         true,
         LegacyFlagRule::followRow,
         {true, 10},
         {true, 10},
         true},
        {"no incoming flag, rejected row: nothing to upload",
         Json::object(),
         false,
         LegacyFlagRule::followRow,
         {true, 10},
         {true, 10},
         false},
        {"later incoming change wins",
         {{"isSensitive", false}, {"sensitiveChangedAt", 20}},
         true,
         LegacyFlagRule::followRow,
         {true, 10},
         {false, 20},
         false},
        {"later local change wins",
         {{"isSensitive", false}, {"sensitiveChangedAt", 5}},
         true,
         LegacyFlagRule::followRow,
         {true, 10},
         {true, 10},
         true},
        {"equal change times: either side sensitive",
         {{"isSensitive", false}, {"sensitiveChangedAt", 10}},
         true,
         LegacyFlagRule::followRow,
         {true, 10},
         {true, 10},
         true},
        {"null change times on both sides: either side sensitive",
         {{"isSensitive", 1}, {"sensitiveChangedAt", nullptr}},
         true,
         LegacyFlagRule::followRow,
         {false, std::nullopt},
         {true, std::nullopt},
         false},
        {"a null change time loses to a known one",
         {{"isSensitive", true}, {"sensitiveChangedAt", nullptr}},
         true,
         LegacyFlagRule::followRow,
         {false, 0},
         {false, 0},
         true},
        {"legacy followRow applied takes the row",
         {{"isSensitive", true}},
         true,
         LegacyFlagRule::followRow,
         {false, std::nullopt},
         {true, now},
         false},
        {"legacy followRow rejected keeps local",
         {{"isSensitive", true}},
         false,
         LegacyFlagRule::followRow,
         {false, 3},
         {false, 3},
         false},
        {"legacy union",
         {{"isSensitive", false}},
         true,
         LegacyFlagRule::union_,
         {true, 3},
         {true, 3},
         true},
        {"legacy keepLocal",
         {{"isSensitive", true}},
         true,
         LegacyFlagRule::keepLocal,
         {false, 3},
         {false, 3},
         true},
    };
    for (const Case& c : cases) {
        // The cases share one test body, so the name is what tells a failing case from the others.
        SCOPED_TRACE(c.name);
        const auto merge = mergeSensitiveFlag(IncomingSensitiveFlag::fromJson(c.data), c.applied,
                                              now, c.rule, c.local);
        EXPECT_EQ(merge.state, c.merged) << merge.toString();
        EXPECT_EQ(merge.reupload, c.reupload);
    }
}

TEST(SensitiveFlagMergeTest, InsertStateAndStamp) {
    // A numeric 1 reads as true, and with no change time the fallback 77 is used.
    const Json legacy = {{"isSensitive", 1}};
    EXPECT_EQ(IncomingSensitiveFlag::resolve(IncomingSensitiveFlag::fromJson(legacy), 77),
              (SensitiveState{true, 77}));
    // Without a flag the fallback time must not leak in: the result is the default state, not one
    // stamped 77.
    EXPECT_EQ(IncomingSensitiveFlag::resolve(IncomingSensitiveFlag::fromJson(Json::object()), 77),
              SensitiveState{});
    // A change time may arrive as text; "42" becomes 42 and the fallback 77 is ignored.
    const Json text = {{"isSensitive", true}, {"sensitiveChangedAt", "42"}};
    EXPECT_EQ(IncomingSensitiveFlag::resolve(IncomingSensitiveFlag::fromJson(text), 77),
              (SensitiveState{true, 42}));

    const DateTime incoming = DateTime::utcFrom(2025, 1, 1);
    const DateTime now = DateTime::utcFrom(2025, 6, 1);
    // With the reupload mark false, the row keeps the writer and version it came with.
    const auto kept = writeStampFor({{}, false}, std::string("dev-b"), incoming, 4, "dev-a", now);
    EXPECT_EQ(kept.deviceId, "dev-b");
    EXPECT_EQ(kept.version, 4);
    // With the mark true the row becomes this device's own write: version 4 goes to 5 and the time
    // is now, not the incoming one.
    const auto reupload =
        writeStampFor({{}, true}, std::string("dev-b"), incoming, 4, "dev-a", now);
    EXPECT_EQ(reupload.deviceId, "dev-a");
    EXPECT_EQ(reupload.version, 5);
    EXPECT_EQ(reupload.updatedAt, now);
}

}  // namespace
}  // namespace kestrova::cloud_sync
