// Home recommendations: reason texts, the ranking rules, and the candidate query on a database.
#include "features/home_screen/logic/home_recommendations.h"

#include <gtest/gtest.h>

#include "../notes/notes_test_support.h"
#include "features/home_screen/providers/home_recommendations_provider.h"

namespace kestrova::home {
namespace {

// A fixed noon keeps the results independent of the real clock, and puts note 10's edit, ten hours
// back, at 02:00 on the same UTC day.
const DateTime kNow = DateTime::utcFrom(2026, 6, 15, 12);

// An hour is 3600e6 microseconds. Fractions of an hour work too; the cast drops what is below a
// microsecond.
DateTime hoursAgo(double h) {
    return DateTime::fromMicros(kNow.epochMicros - static_cast<std::int64_t>(h * 3600e6), true);
}

// A pinned note is pinned as many hours ago as its id, so a lower id means a newer pin.
db::Thought note(std::int64_t id, std::optional<std::int64_t> river = {}, bool pinned = false) {
    db::Thought t;
    t.id = id;
    t.riverId = river;
    if (pinned) {
        t.pinnedAt = hoursAgo(static_cast<double>(id));
    }
    return t;
}

db::ThoughtActivity edited(std::int64_t id, double hours) {
    db::ThoughtActivity a;
    a.thoughtId = id;
    a.lastEditedAt = hoursAgo(hours);
    return a;
}

db::River river(std::int64_t id, std::string name, bool sensitive = false) {
    db::River r;
    r.id = id;
    r.name = std::move(name);
    r.isSensitive = sensitive;
    return r;
}

// Six pins are cut to four and the active list stops at 16, though 21 notes have an edit.
TEST(HomeRecommendations, RankingKeepsPinnedActiveAndFolderLimits) {
    std::vector<db::Thought> candidates;
    std::map<std::int64_t, db::ThoughtActivity> activity;
    for (int i = 1; i <= 6; ++i) {
        candidates.push_back(note(i, {}, true));  // pinned, newest pin first is id 1
    }
    for (int i = 10; i < 30; ++i) {
        // Even ids go to folder 1 and odd ids to folder 2, ten notes each. Pair by pair the even
        // note is one hour fresher (10 against 11, 12 against 13), so folder 1 has the higher sum.
        candidates.push_back(note(i, i % 2 == 0 ? std::optional<std::int64_t>(1) : 2));
        activity[i] = edited(i, i);  // older edits score lower
    }
    candidates.push_back(note(40, 3));  // no activity: scores 0, dropped from the active list
    candidates.push_back(note(41, 4));  // a sensitive folder never counts
    activity[41] = edited(41, 1);
    // By name "Alpha" would come before "beta", so folder 1 in front below shows that the score
    // decides before the name does.
    const std::map<std::int64_t, db::River> rivers{{1, river(1, "beta")},
                                                   {2, river(2, "Alpha")},
                                                   {3, river(3, "zero")},
                                                   {4, river(4, "secret", true)}};
    const HomeRecommendationsSummary s =
        rankRecommendations(candidates, activity, rivers, {}, kNow);
    ASSERT_EQ(s.pinnedItems.size(), 4u);
    EXPECT_EQ(s.pinnedItems.front().thought.id, 1);
    EXPECT_EQ(s.pinnedItems.front().label, "Pinned");
    ASSERT_EQ(s.activeItems.size(), 16u);
    // The folder's sensitivity only bars it from the folder list here. Note 41 itself is ranked
    // like the others and leads with an edit one hour old; the ranking takes its candidates as
    // they are given.
    EXPECT_EQ(s.activeItems.front().thought.id, 41);
    EXPECT_EQ(s.activeItems[1].thought.id, 10);
    EXPECT_EQ(s.activeItems[1].label, "Edited today");
    for (const HomeSectionItem& item : s.activeItems) {
        // Items in the active list must carry a score, as it is read here without a check.
        EXPECT_GT(*item.score, 0);
    }
    // Folder 3's only note scores 0: left out; folder 4 is sensitive: left out.
    ASSERT_EQ(s.riverItems.size(), 2u);
    EXPECT_EQ(s.riverItems[0].river.id, 1);  // the fresher edits sum higher
    EXPECT_EQ(s.riverItems[0].count, 10);
    // The folder's best note is its highest scoring one, here the one edited last.
    EXPECT_EQ(s.riverItems[0].bestThought.id, 10);
}

// One note each, both edited three hours ago, makes the two sums equal. Folder 1 has the lower id
// and comes first in the input, so "Alpha" in front can only come from the name.
TEST(HomeRecommendations, EqualFoldersAreOrderedByNameWithoutCase) {
    const std::vector<db::Thought> candidates{note(1, 1), note(2, 2)};
    const std::map<std::int64_t, db::ThoughtActivity> activity{{1, edited(1, 3)},
                                                               {2, edited(2, 3)}};
    const std::map<std::int64_t, db::River> rivers{{1, river(1, "beta")}, {2, river(2, "Alpha")}};
    const auto s = rankRecommendations(candidates, activity, rivers, {}, kNow);
    ASSERT_EQ(s.riverItems.size(), 2u);
    EXPECT_EQ(s.riverItems[0].river.name, "Alpha");
    // No candidates gives an empty summary, which callers can test with empty().
    EXPECT_TRUE(rankRecommendations({}, {}, {}, {}, kNow).empty());
}

TEST(HomeRecommendations, TheCandidateQueryLeavesOutSensitiveArchivedAndDeletedNotes) {
    auto db = notes::testing::openTestDatabase();
    // Waits for each statement before the next one starts. The order counts: folder 2 must exist
    // before it gets a parent, and note 1 before its activity row names it.
    const auto sql = [&](const std::string& statement) {
        notes::testing::wait(db->customUpdate(statement, {}, {{"thoughts"}}));
    };
    sql("INSERT INTO rivers (id, name, is_sensitive) VALUES (1, 'Private', 1), (2, 'Inner', 0)");
    // Folder 2 is not marked sensitive itself but now lies inside one that is, which puts note 2
    // in a sensitive place only through the parent.
    sql("UPDATE rivers SET parent_river_id = 1 WHERE id = 2");
    // Note 1 is plain, 2 lies in the inner folder, 3 is archived, 4 deleted, 5 sensitive and 6
    // pinned. Times are stored as whole seconds since 1970.
    sql("INSERT INTO thoughts (id, title, body, river_id, archived, deleted, is_sensitive, "
        "pinned_at) VALUES (1, 'a', '', NULL, 0, 0, 0, NULL), (2, 'b', '', 2, 0, 0, 0, NULL), "
        "(3, 'c', '', NULL, 1, 0, 0, NULL), (4, 'd', '', NULL, 0, 1, 0, NULL), "
        "(5, 'e', '', NULL, 0, 0, 1, NULL), (6, 'f', '', NULL, 0, 0, 0, 1700000000)");
    sql("INSERT INTO thought_activities (thought_id, last_edited_at, chars_added7d) VALUES "
        "(1, strftime('%s','now'), 10)");
    // The edit was stamped by SQLite's own clock, so the real time is passed here; against kNow
    // the age, and with it the label, would not fit.
    const auto summary = notes::testing::wait(computeHomeRecommendations(*db, {}, DateTime::now()));
    ASSERT_EQ(summary.pinnedItems.size(), 1u);
    EXPECT_EQ(summary.pinnedItems[0].thought.id, 6);
    ASSERT_EQ(summary.activeItems.size(), 1u);
    EXPECT_EQ(summary.activeItems[0].thought.id, 1);
    EXPECT_EQ(summary.activeItems[0].label, "Edited today");
}

}  // namespace
}  // namespace kestrova::home
