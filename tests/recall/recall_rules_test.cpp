// The daily recall's rules: preferences and their clamping, importance, eligibility, ranking,
// the daily pick, fire times across midnight and a clock change, and the body text.
#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"
#include "features/recall/logic/recall_rules.h"
#include "zone_scope.h"

namespace kestrova::recall {
namespace {

using testing::ZoneScope;

// Every age in these tests is counted back from this fixed instant, so eligibility and ranking do
// not depend on the day the tests run.
const DateTime kNow = DateTime::utcFrom(2026, 3, 5, 12, 0);
const RecallRecommendationProfile kProfile;

// Builds a candidate whose created, updated, edited and opened times all lie sinceTouch before
// kNow, so its last touch is the same whichever of them is read. Tests change one field afterwards
// to isolate one rule.
RecallCandidateSnapshot snapshot(std::int64_t id, std::chrono::hours sinceTouch) {
    RecallCandidateSnapshot s;
    s.thought.id = id;
    s.thought.createdAt = kNow - sinceTouch;
    s.thought.updatedAt = kNow - sinceTouch;
    db::ThoughtActivity a;
    a.thoughtId = id;
    // These counts are high enough for importance to reach exactly 1.0. Lowering one would break
    // the scoring test that expects the full value.
    a.editCount = 6;
    a.openCount = 8;
    a.totalWrittenChars = 2500;
    a.totalReadMs = 300000;
    a.lastEditedAt = kNow - sinceTouch;
    a.lastOpenedAt = kNow - sinceTouch;
    s.activity = a;
    return s;
}

constexpr std::chrono::hours days(int n) {
    return std::chrono::hours(24 * n);
}

// The default of 690 minutes is 11 * 60 + 30, which timeOfDay() splits into 11:30. copyWith keeps
// a field passed as nullopt and limits the time to 0..1439, so 1500 becomes 23:59 and -5 becomes
// midnight.
TEST(RecallPreferencesValue, CopiesClampTheTimeAndSplitIt) {
    const RecallPreferences p;
    EXPECT_EQ(p, (RecallPreferences{true, 690, false}));
    EXPECT_EQ(p.timeOfDay(), (RecallTimeOfDay{11, 30}));
    EXPECT_EQ(p.copyWith(std::nullopt, 1500, std::nullopt).dailySpecificRecallTimeMinutes, 1439);
    EXPECT_EQ(p.copyWith(std::nullopt, -5, std::nullopt).dailySpecificRecallTimeMinutes, 0);
}

TEST(RecallPreferencesStoreTest, DefaultsRetiredKeyAndOutOfRangeTime) {
    // GLib allocates the returned path, so it has to be released with g_free, which the unique_ptr
    // does even when an expectation fails.
    std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("recall-XXXXXX", nullptr), &g_free);
    auto prefs = std::make_shared<PreferencesStore>(std::filesystem::path(dir.get()));
    RecallPreferencesStore store(prefs);
    EXPECT_EQ(store.load(), RecallPreferences{});
    // These writes go past RecallPreferencesStore on purpose: they put a retired key and an
    // out-of-range time into the backing store, which load() then has to deal with.
    prefs->setBool(kRetiredIncludeSensitiveKey, true);
    prefs->setBool(kRecallIncludeArchivedKey, true);
    prefs->setInt(kRecallTimeKey, 5000);
    const RecallPreferences read = store.load();
    // Removing the retired key is a side effect of load(), so this check has to come after the
    // read above.
    EXPECT_FALSE(prefs->containsKey(kRetiredIncludeSensitiveKey));
    EXPECT_TRUE(read.includeArchivedThoughts);
    EXPECT_EQ(read.dailySpecificRecallTimeMinutes, 1439);  // clamped when read
    store.setLastRunDay("2026-03-05");
    EXPECT_EQ(store.lastRunDay(), "2026-03-05");
    prefs.reset();
    std::filesystem::remove_all(dir.get());
}

TEST(RecallScoring, ImportanceTargetsAndTheMinimum) {
    const RecallCandidateSnapshot full = snapshot(1, days(30));
    EXPECT_DOUBLE_EQ(breakdownOf(full, kNow, kProfile).importance, 1.0);
    RecallCandidateSnapshot twoEdits = snapshot(2, days(30));
    // Replacing the activity by an empty one leaves the edit count as the sole contribution to
    // importance.
    twoEdits.activity = db::ThoughtActivity{};
    twoEdits.activity->editCount = 2;
    const double importance = breakdownOf(twoEdits, kNow, kProfile).importance;
    // Edits weigh 0.28 and reach their full share at six, so two edits give 0.28 * 2 / 6, about
    // 0.093, which falls under the profile's minimum.
    EXPECT_DOUBLE_EQ(importance, 0.28 * 2 / 6);
    EXPECT_LT(importance, kProfile.minimumImportance);
    // With a half on either side the result is exactly 0, not a small or a very large ratio.
    EXPECT_EQ(normalized(0.5, 10), 0);
    EXPECT_EQ(normalized(5, 0.5), 0);
}

TEST(RecallScoring, EligibilityNeedsFourteenQuietDaysAndNoSensitivity) {
    const RecallPreferences p;
    // Ten and fifteen days lie on either side of the limit; the two snapshots differ in nothing
    // but age.
    EXPECT_FALSE(isEligible(snapshot(1, days(10)), kNow, p, kProfile));
    EXPECT_TRUE(isEligible(snapshot(1, days(15)), kNow, p, kProfile));
    // The snapshot is rebuilt before each case below, so every refusal has a single cause and none
    // is carried over from the case before.
    RecallCandidateSnapshot s = snapshot(1, days(15));
    s.thought.archived = true;
    EXPECT_FALSE(isEligible(s, kNow, p, kProfile));
    // copyWith returns a changed copy, so p still excludes archived notes in the checks that
    // follow.
    EXPECT_TRUE(isEligible(s, kNow, p.copyWith(std::nullopt, std::nullopt, true), kProfile));
    s = snapshot(1, days(15));
    s.inSensitiveRiver = true;
    EXPECT_FALSE(isEligible(s, kNow, p, kProfile));
    s = snapshot(1, days(15));
    s.recentlyRecalled = true;
    EXPECT_FALSE(isEligible(s, kNow, p, kProfile));
    // Without activity the note's own times count.
    s = snapshot(1, days(15));
    s.activity.reset();
    EXPECT_EQ(lastTouch(s), kNow - days(15));
}

TEST(RecallScoring, EqualScoresRankOlderTouchThenLowerId) {
    // The second number in each pair is the score that ranks. Id 9 leads with 0.9; among the three
    // at 0.5, id 2 was touched longest ago (40 days), and ids 1 and 3 tie at 20 days, so the lower
    // id goes first. The input order differs from the result, so an unsorted list would fail.
    std::vector<RecallCandidate> list = {{snapshot(3, days(20)), {1, 0.5}},
                                         {snapshot(2, days(40)), {1, 0.5}},
                                         {snapshot(1, days(20)), {1, 0.5}},
                                         {snapshot(9, days(20)), {1, 0.9}}};
    rankCandidates(list);
    std::vector<std::int64_t> ids;
    for (const auto& c : list) {
        ids.push_back(c.snapshot.thought.id);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 2, 1, 3}));
}

TEST(RecallScoring, TheSameDayGivesTheSamePick) {
    // Ten candidates with equal scores and touch times leave the day as the thing that can change
    // the pick.
    std::vector<RecallCandidate> list;
    for (int id = 1; id <= 10; ++id) {
        list.push_back({snapshot(id, days(20)), {1, 0.5}});
    }
    // at(0) throws when there is no pick, which fails the test instead of reading past the end.
    const auto pick = [&](const DateTime& at) {
        return selectPicks(list, at, kProfile).at(0).snapshot.thought.id;
    };
    EXPECT_EQ(pick(kNow), pick(kNow + std::chrono::hours(3)));
    EXPECT_EQ(selectPicks(list, kNow, kProfile).size(), 1u);
    EXPECT_TRUE(selectPicks({}, kNow, kProfile).empty());
    // Two different days may share a pick, so the test asks for more than one distinct id over
    // twenty days, not for a new one each day.
    std::set<std::int64_t> seen;
    for (int d = 0; d < 20; ++d) {
        seen.insert(pick(kNow + days(d)));
    }
    EXPECT_GT(seen.size(), 1u);  // other days, other picks
}

TEST(RecallTimes, NextFireTimeIsTomorrowOnTheCalendar) {
    {
        // The zone must be set before any localFrom call, because local times are resolved through
        // the process's TZ.
        const ZoneScope zone("Europe/Berlin");
        EXPECT_EQ(nextRecallFireAt(DateTime::localFrom(2026, 3, 5, 23, 59), 690),
                  DateTime::localFrom(2026, 3, 6, 11, 30).toUtc());
        // At 00:01 the 11:30 of the same day is still ahead, yet the result is the 7th: the rule
        // is the next calendar date, not the next 11:30.
        EXPECT_EQ(nextRecallFireAt(DateTime::localFrom(2026, 3, 6, 0, 1), 690),
                  DateTime::localFrom(2026, 3, 7, 11, 30).toUtc());
        // The night the clocks go forward: still the next calendar day at 11:30.
        const DateTime fire = nextRecallFireAt(DateTime::localFrom(2025, 3, 29, 23, 59), 690);
        // From 23:59 to 11:30 only 10 h 31 min pass on this night. Adding the usual 11 h 31 min
        // would land on 12:30, so the fire time has to be built from the local date and time.
        EXPECT_EQ(fire.toLocal().day(), 30);
        EXPECT_EQ(fire.toLocal().hour(), 11);
        EXPECT_EQ(fire.toLocal().minute(), 30);
        EXPECT_EQ(localDayKey(DateTime::localFrom(2026, 3, 5, 23, 59)), "2026-03-05");
    }
}

TEST(RecallTimes, ANewPickFiresTodayWhileItsTimeIsStillAhead) {
    const ZoneScope zone("Europe/Berlin");
    // The day field is the expected day in March 2026. A recall already planned for today moves
    // the new one to tomorrow even when 11:30 is still ahead.
    const struct {
        int hour, minute;
        bool todayPlanned;
        int day;
    } cases[] = {
        {9, 0, false, 5},    // 11:30 still ahead: today
        {11, 29, false, 5},  // one minute before
        {11, 30, false, 6},  // the time itself has come: tomorrow
        {14, 0, false, 6},   // passed
        {9, 0, true, 6},     // today's recall was planned by yesterday's run
    };
    for (const auto& c : cases) {
        const DateTime fire =
            recallFireAt(DateTime::localFrom(2026, 3, 5, c.hour, c.minute), 690, c.todayPlanned);
        EXPECT_EQ(fire, DateTime::localFrom(2026, 3, c.day, 11, 30).toUtc())
            << c.hour << ":" << c.minute << " planned " << c.todayPlanned;
    }
}

TEST(RecallBody, TitlePreviewBodyAndTheCut) {
    // The steps below change the same snapshot, so each one relies on what the earlier ones left
    // in place.
    RecallCandidateSnapshot s = snapshot(1, days(20));
    s.thought.title = std::string(120, 'a');
    const std::string body = notificationBody(s);
    // The limit covers the dots too: 93 letters plus three dots make 96 characters.
    EXPECT_EQ(body, std::string(93, 'a') + "...");
    // A title of spaces counts as missing, so the body falls to the preview, which is trimmed.
    s.thought.title = "  ";
    s.thought.preview = " Preview ";
    EXPECT_EQ(notificationBody(s), "Preview");
    s.thought.preview.reset();
    s.thought.bodyPlaintext = "";
    EXPECT_EQ(notificationBody(s), "A thought is ready to revisit.");
    s.thought.title = "Secret";
    // A sensitive note gives the same general line as an empty one, so its title does not appear
    // in the notification.
    s.thought.isSensitive = true;
    EXPECT_EQ(notificationBody(s), "A thought is ready to revisit.");
}

}  // namespace
}  // namespace kestrova::recall
