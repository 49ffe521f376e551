// The archive's selection ranges, archived-time labels and bulk texts.
#include <gtest/gtest.h>

#include "features/archive/logic/archive_rules.h"

namespace kestrova::archive {
namespace {

// States list the selection flag, the selected ids and the anchor from which the next range
// starts. A listed click becomes the new anchor, while an unlisted one leaves the whole state as
// it was, anchor included.
TEST(ArchiveRules, SelectRange) {
    const std::vector<std::int64_t> ids = {10, 20, 30, 40, 50};
    struct Case {
        const char* what;
        MultiSelectState before;
        std::int64_t clicked;
        MultiSelectState after;
    };
    // A range is added only when its anchor is still usable. With 50 and 10 selected and the
    // anchor at 50, clicking 30 adds 30 to 50 and keeps 10; with the anchor at 99, which is not
    // listed, the old selection is dropped for 30 alone.
    const Case cases[] = {
        {"outside selection mode: the item alone", {}, 30, {true, {30}, 30}},
        {"range from the anchor, downwards", {true, {20}, 20}, 40, {true, {20, 30, 40}, 40}},
        {"range upwards keeps the earlier selection",
         {true, {50, 10}, 50},
         30,
         {true, {10, 30, 40, 50}, 30}},
        {"anchor left the list", {true, {99}, 99}, 30, {true, {30}, 30}},
        {"empty selection", {true, {}, 20}, 40, {true, {40}, 40}},
        {"no anchor", {true, {20}, std::nullopt}, 40, {true, {40}, 40}},
        {"clicked id not listed: nothing", {true, {20}, 20}, 77, {true, {20}, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(selectRange(c.before, ids, c.clicked), c.after);
    }
    // Deselecting 1 still moves the anchor to it, so the anchor need not be a selected id.
    EXPECT_EQ(toggleSelection({true, {1, 2}, 2}, 1), (MultiSelectState{true, {2}, 1}));
    EXPECT_EQ(toggleSelection({}, 3), (MultiSelectState{true, {3}, 3}));
}

// Labels round down and the upper ends are inclusive: 30 days still counts in days, 59 days is one
// month, and 365 days is still 12 months while 366 is a year.
TEST(ArchiveRules, ArchivedTimeLabels) {
    using namespace std::chrono;
    const DateTime now = DateTime::localFrom(2025, 6, 1, 12);
    struct Case {
        Duration ago;
        const char* label;
    };
    const Case cases[] = {
        {seconds(30), "just now"},          {minutes(1), "1 minute ago"},
        {minutes(59), "59 minutes ago"},    {hours(1), "1 hour ago"},
        {hours(23), "23 hours ago"},        {hours(24), "1 day ago"},
        {hours(24 * 30), "30 days ago"},    {hours(24 * 31), "1 month ago"},
        {hours(24 * 59), "1 month ago"},    {hours(24 * 360), "12 months ago"},
        {hours(24 * 365), "12 months ago"}, {hours(24 * 366), "1 year ago"},
        {hours(24 * 800), "2 years ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(archivedTimeLabel(now - c.ago, now), c.label);
    }
}

TEST(ArchiveRules, BulkTextsCountTheNoun) {
    EXPECT_EQ(recoverQuestion(1), "Are you sure you want to recover 1 note?");
    EXPECT_EQ(deleteQuestion(2),
              "Are you sure you want to permanently delete 2 notes? This cannot be undone.");
    EXPECT_EQ(recoveredToast(1), "Recovered 1 note");
    EXPECT_EQ(deletedToast(3), "Deleted 3 notes");
}

}  // namespace
}  // namespace kestrova::archive
