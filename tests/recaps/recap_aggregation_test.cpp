// Aggregation passes: the stats a card gets, the 07:00 rule, the one-time backfill, single-flight
// passes that write each card once, and cards recomputed when late metric rows arrive.
#include "features/recaps/services/recap_aggregation_service.h"

#include <gtest/gtest.h>

#include "features/recaps/models/recap_stats.h"
#include "recaps_test_support.h"
#include "support/drain_tasks.h"
#include "support/temp_dir.h"

namespace kestrova::recaps {
namespace {

using testing::insertMetric;
using testing::openTestDatabase;
using testing::scalar;
using testing::wait;

// A percentage is the change against the average: 12 words against 8 is (12 - 8) / 8, or 50. A
// zero average cannot be divided by, so any activity against it counts as 100 and none as 0.
TEST(RecapStats, ComparisonPercentages) {
    RecapCounters totals;
    totals[RecapCounter::wordsAdded] = 12;
    totals[RecapCounter::checkboxesChecked] = 1;
    const RecapJson vsEight = comparisonToAverages({8, 0, 0, 0}, totals);
    EXPECT_DOUBLE_EQ(vsEight["pct_words_added"].get<double>(), 50.0);
    EXPECT_DOUBLE_EQ(vsEight["pct_checkboxes_checked"].get<double>(), 100.0);
    EXPECT_DOUBLE_EQ(vsEight["pct_words_deleted"].get<double>(), 0.0);
    // The text form is compared because it shows the number's type: an integer zero would be
    // written as 0 and would still pass a numeric comparison.
    EXPECT_EQ(vsEight["pct_words_deleted"].dump(), "0.0");
    // Empty averages behave like averages of zero.
    EXPECT_EQ(comparisonToAverages({}, totals)["pct_words_added"].dump(), "100.0");
    EXPECT_EQ(vsEight["avg_words_added"], 8);
}

// Makes one point per day of the month, so the index is the day minus one. Each Monday and each
// Friday gets the given number of created notes and the other days get none.
std::vector<RecapDayLifecyclePoint> month(int mondays, int fridays) {
    // September 2025 starts on a Monday: 5 Mondays and 4 Fridays.
    std::vector<RecapDayLifecyclePoint> points;
    for (CivilDay d{2025, 9, 1}; d <= CivilDay{2025, 9, 30}; d = d.addDays(1)) {
        RecapDayLifecyclePoint p{recapDayKey(d)};
        p.created = d.weekday() == 1 ? mondays : d.weekday() == 5 ? fridays : 0;
        points.push_back(p);
    }
    return points;
}

TEST(RecapStats, WeekdayPicks) {
    // 10 notes over 5 Mondays (2.0) lose against 9 over 4 Fridays (2.25).
    auto points = month(2, 0);
    // Index 4 is the 5th, the first Friday; the others follow in steps of seven. Together they
    // hold 3 + 2 + 2 + 2 = 9 notes, so Friday wins by its average although Monday has the larger
    // total of 10.
    points[4].created = 3;  // Fri 5th
    points[11].created = 2;
    points[18].created = 2;
    points[25].created = 2;
    const RecapJson picks = dayPatterns(points);
    EXPECT_EQ(picks["busiest_created_day"]["weekday_name"], "Friday");
    // The samples are the Fridays in the month, which is the number the average was divided by.
    EXPECT_EQ(picks["busiest_created_day"]["samples"], 4);
    // The points carry created counts and nothing else, so this pick is left out instead of being
    // reported with a zero.
    EXPECT_FALSE(picks.contains("cleanup_day"));
    // Equal averages: the larger total wins; equal totals keep the earlier weekday.
    RecapJson current{{"avg_created", 2.0}, {"total_created", 8}};
    EXPECT_TRUE(beatsWeekdayPick(2.00001, 10, &current, "avg_created", "total_created"));
    EXPECT_FALSE(beatsWeekdayPick(2.0, 8, &current, "avg_created", "total_created"));
    // The average is compared before the total, so a total of 100 does not rescue a lower average.
    EXPECT_FALSE(beatsWeekdayPick(1.9, 100, &current, "avg_created", "total_created"));
    EXPECT_TRUE(dayPatterns({}).empty());
}

TEST(RecapStats, MonthlyComparisonAveragesActiveMonthsOnly) {
    RecapCounters active;
    active[RecapCounter::wordsAdded] = 7;
    active[RecapCounter::readMs] = 5;
    // One of the six months is active, so the average is 7 / 1 = 7. Dividing by all six would give
    // little more than 1.
    std::vector<RecapCounters> six(6);
    six[3] = active;
    const RecapJson result = monthlyComparison(active, six[0], six);
    EXPECT_EQ(result["words_added"]["average"], 7);
    EXPECT_EQ(result["read_ms"]["current"], 5);
    EXPECT_EQ(result["words_added"]["last_month"], 0);
    // With no active month there is nothing to divide by, and the average is 0.
    EXPECT_EQ(
        monthlyComparison(active, {}, std::vector<RecapCounters>(6))["words_added"]["average"], 0);
}

// Each test gets its own database, preferences folder, clock and service. The members are
// initialised in the order they are declared, so the database, the folder and the clock must stay
// above the objects built from them.
struct AggregationFixture : ::testing::Test {
    std::shared_ptr<db::AppDatabase> db{openTestDatabase()};
    kestrova::testing::TempDir dir;
    testing::FakeClock fake;
    // The clock handed over here follows later setLocal calls, so a test can move time without
    // building the repository again.
    std::shared_ptr<RecapRepository> repo = std::make_shared<RecapRepository>(db, fake.clock());
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<PreferencesStore>(dir.path());
    std::shared_ptr<RecapAggregationService> service =
        std::make_shared<RecapAggregationService>(db, repo, prefs);

    // An empty result means that no card is stored for that period, which many tests check for.
    std::optional<RecapCardModel> card(RecapPeriodType type, const std::string& start) {
        return wait(repo->cardFor(type, start));
    }
    // The version shows how often a card was written: it is 1 after the first write, so a needless
    // rewrite shows up here even when the content is the same.
    std::int64_t version(const std::string& syncId) {
        return scalar(*db, "SELECT version FROM recap_cards WHERE sync_id = ?", {syncId});
    }
    // This runs before the members are destroyed, so a spawned pass finishes while its database
    // and preferences still exist.
    void TearDown() override { kestrova::testing::drainDetachedTasks(); }
};

TEST_F(AggregationFixture, CardsAreMadeFromSevenInTheMorning) {
    insertMetric(*db, "2025-03-05", "n", "d", "words_added, read_ms", "12, 60000", "r");
    // This Monday is the average that Wednesday is compared with: (12 - 8) / 8 gives the 50 %
    // below. The empty Tuesday between them is not averaged in, since that would halve the average
    // to 4.
    insertMetric(*db, "2025-03-03", "n", "d", "words_added", "8");
    insertMetric(*db, "2025-03-06", "n", "d", "", "");  // all zero: no card
    // One minute before seven the pass leaves yesterday without a card. The same call at 07:00
    // writes it, so the early pass must not mark the work as done.
    fake.setLocal(2025, 3, 6, 6, 59);
    wait(service->ensureRecentCards());
    EXPECT_FALSE(card(RecapPeriodType::day, "2025-03-05"));
    fake.setLocal(2025, 3, 6, 7, 0);
    wait(service->ensureRecentCards());
    const auto day = card(RecapPeriodType::day, "2025-03-05");
    ASSERT_TRUE(day);
    EXPECT_EQ(day->stats["comparison"]["pct_words_added"].get<double>(), 50.0);
    EXPECT_EQ(day->highlights["top_thought_sync_id"], "n");
    EXPECT_EQ(day->highlights["top_river_read_ms"], 60000);
    EXPECT_FALSE(card(RecapPeriodType::day, "2025-03-06"));
    const auto february = card(RecapPeriodType::month, "2025-02-01");
    EXPECT_FALSE(february);  // no activity in February
}

TEST_F(AggregationFixture, TheBackfillWritesPartialCardsOnceAndNeverTodayOrYesterday) {
    fake.setLocal(2025, 5, 10, 9);
    // Gives the Unix time in seconds, the unit of the notes' columns, one hour after the local
    // start of the day, so it lies well inside that date.
    const auto at = [&](int y, int m, int d) {
        return fake.clock().startOfDay({y, m, d}).epochMicros / 1'000'000 + 3600;
    };
    // All four notes are created from 3 to 6 April. The first two are deleted, with their updated
    // time of 20 April serving as the time of deletion, and the first was also archived on 8
    // April. That gives 4 created, 1 archived and 2 deleted.
    for (int i = 0; i < 4; ++i) {
        wait(db->customInsert(
            "INSERT INTO thoughts (title, body, body_plaintext, created_at, updated_at, "
            "archived_at, deleted) VALUES ('n', '', '', ?, ?, ?, ?)",
            {at(2025, 4, 3 + i), i < 2 ? at(2025, 4, 20) : at(2025, 3, 1),
             i == 0 ? db::SqlValue(at(2025, 4, 8)) : db::SqlValue(nullptr),
             std::int64_t{i < 2 ? 1 : 0}},
            {{"thoughts"}}));
    }
    // These two notes would give today and yesterday a card if the backfill did not leave those
    // days out.
    wait(
        db->customInsert("INSERT INTO thoughts (title, body, body_plaintext, created_at, "
                         "updated_at) VALUES ('today', '', '', ?, 0), ('yday', '', '', ?, 0)",
                         {at(2025, 5, 10), at(2025, 5, 9)}, {{"thoughts"}}));
    wait(service->backfillOnce());
    const auto april = card(RecapPeriodType::month, "2025-04-01");
    ASSERT_TRUE(april);
    EXPECT_EQ(april->quality, "partial");
    EXPECT_EQ(april->sourceMode, "hybrid_backfill");
    const RecapCounters totals = RecapCounters::fromJson(april->totals());
    EXPECT_EQ(totals[RecapCounter::thoughtCreatedCount], 4);
    EXPECT_EQ(totals[RecapCounter::thoughtArchivedCount], 1);
    EXPECT_EQ(totals[RecapCounter::thoughtDeletedCount], 2);
    // The notes' rows hold times but no record of words added, so this counter stays at zero and
    // the card is marked partial.
    EXPECT_EQ(totals[RecapCounter::wordsAdded], 0);
    EXPECT_FALSE(card(RecapPeriodType::day, "2025-05-10"));
    EXPECT_FALSE(card(RecapPeriodType::day, "2025-05-09"));
    EXPECT_TRUE(prefs->getBool(kRecapBackfillCompletedKey).value_or(false));
    // Running it again (as after a failure) writes nothing new.
    prefs->remove(kRecapBackfillCompletedKey);
    wait(service->backfillOnce());
    // The version is still 1, so the second run left the existing card alone and did not write the
    // same content again.
    EXPECT_EQ(version("recap-card:month:2025-04-01"), 1);
}

// Closing the app stops a running pass after the card it is on and waits for it, so no pass is
// left waiting on a database that closes; the backfill it cut short is not marked done and runs
// in full at the next start.
TEST_F(AggregationFixture, StoppingForExitEndsTheRunningPassAndLeavesTheBackfillForNextTime) {
    fake.setLocal(2025, 5, 10, 9);
    spawn(service->ensureRecentCards(), "recap pass");  // runs to its first database read
    // The test has to stop here if the pass is already over, since stopping would then prove
    // nothing.
    ASSERT_TRUE(service->passRunning());
    // stopForExit completes only once the running pass has ended, so passRunning() is false right
    // after it.
    wait(service->stopForExit());
    EXPECT_FALSE(service->passRunning());
    EXPECT_FALSE(prefs->getBool(kRecapBackfillCompletedKey).value_or(false));
    // Stopping is final for this service object: a later call returns without starting a pass, and
    // the backfill stays open.
    wait(service->ensureRecentCards());  // nothing starts once stopping
    EXPECT_FALSE(prefs->getBool(kRecapBackfillCompletedKey).value_or(false));

    // A new service on the same database and preferences stands for the next start of the app. Its
    // ordinary pass also runs the backfill that was left over.
    auto next = std::make_shared<RecapAggregationService>(db, repo, prefs);
    wait(next->ensureRecentCards());
    EXPECT_TRUE(prefs->getBool(kRecapBackfillCompletedKey).value_or(false));
}

// Each period counts [its first instant, the next period's): a note at midnight is the new day's,
// one a second (or half a second, stored as a real) before it the old day's.
TEST_F(AggregationFixture, TheBackfillCountsEachNoteInTheDayItsTimeFallsIn) {
    fake.setLocal(2025, 5, 10, 9);
    const std::int64_t midnight = fake.clock().startOfDay({2025, 4, 3}).epochMicros / 1'000'000;
    // For deleted notes the updated time decides the day of deletion. The 2nd gets the creation of
    // the second and third notes and the deletion of the third. The 3rd gets the creation of the
    // first and fourth, the archiving of the second and the deletion of the fourth.
    const struct {
        db::SqlValue created;
        db::SqlValue archivedAt;
        std::int64_t deleted;
        db::SqlValue updated;
    } notes[] = {
        {midnight, nullptr, 0, midnight},
        {midnight - 1, midnight, 0, midnight},
        {static_cast<double>(midnight) - 0.5, nullptr, 1, midnight - 1},
        {midnight + 10, nullptr, 1, midnight},
    };
    for (const auto& n : notes) {
        wait(db->customInsert(
            "INSERT INTO thoughts (title, body, body_plaintext, created_at, updated_at, "
            "archived_at, deleted) VALUES ('n', '', '', ?, ?, ?, ?)",
            {n.created, n.updated, n.archivedAt, n.deleted}, {{"thoughts"}}));
    }
    wait(service->backfillOnce());
    // A missing card reads as all zeros, so the expectations below fail on their counts and an
    // empty optional is never read.
    const auto totalsOf = [&](const char* day) {
        const auto stored = card(RecapPeriodType::day, day);
        return stored ? RecapCounters::fromJson(stored->totals()) : RecapCounters{};
    };
    const RecapCounters before = totalsOf("2025-04-02");
    const RecapCounters first = totalsOf("2025-04-03");
    EXPECT_EQ(before[RecapCounter::thoughtCreatedCount], 2);
    EXPECT_EQ(before[RecapCounter::thoughtArchivedCount], 0);
    EXPECT_EQ(before[RecapCounter::thoughtDeletedCount], 1);
    EXPECT_EQ(first[RecapCounter::thoughtCreatedCount], 2);
    EXPECT_EQ(first[RecapCounter::thoughtArchivedCount], 1);
    EXPECT_EQ(first[RecapCounter::thoughtDeletedCount], 1);
}

TEST_F(AggregationFixture, OverlappingPassesWriteEachCardOnce) {
    fake.setLocal(2025, 3, 6, 8);
    insertMetric(*db, "2025-03-06", "n", "d", "words_added", "3");
    insertMetric(*db, "2025-02-11", "n", "d", "words_added", "4");
    // Neither call is waited for, so the second starts while the first is still under way. Were
    // both to do the work, the versions below would go past 1.
    spawn(service->ensureRecentCards());
    spawn(service->ensureRecentCards());
    EXPECT_TRUE(service->passRunning());
    kestrova::testing::drainDetachedTasks();
    EXPECT_FALSE(service->passRunning());
    EXPECT_EQ(version("recap-card:day:2025-03-06"), 1);
    EXPECT_EQ(version("recap-card:month:2025-02-01"), 1);
    // The viewed time survives a recomputation with new rows.
    wait(repo->markViewed("recap-card:day:2025-03-06"));
    // A row for another note changes the day's total from 3 to 4 and makes the next pass rewrite a
    // card that has already been viewed.
    insertMetric(*db, "2025-03-06", "m", "d", "words_added", "1");
    wait(service->ensureRecentCards());
    EXPECT_TRUE(card(RecapPeriodType::day, "2025-03-06")->viewedAt.has_value());
    EXPECT_EQ(RecapCounters::fromJson(
                  card(RecapPeriodType::day, "2025-03-06")->totals())[RecapCounter::wordsAdded],
              4);
}

// The first pass creates the February card from one device's row. The second has to notice that
// rows arrived for a period that already has a card.
TEST_F(AggregationFixture, LateRowsRecomputeCardsWithinTheHorizon) {
    fake.setLocal(2025, 3, 6, 8);
    insertMetric(*db, "2025-02-20", "n", "local", "words_added", "5");
    insertMetric(*db, "2024-01-10", "n", "local", "words_added", "5");
    wait(service->ensureRecentCards());
    ASSERT_TRUE(card(RecapPeriodType::day, "2025-02-20"));
    // Another device's rows for old periods arrive by sync.
    insertMetric(*db, "2025-02-20", "n", "remote", "words_added", "6");
    insertMetric(*db, "2024-01-10", "n", "remote", "words_added", "6");
    wait(service->ensureRecentCards());
    // This reads the card without checking that it exists, so it suits periods that must have one.
    // The 2024 day is checked through card() instead.
    const auto late = [&](RecapPeriodType type, const std::string& start) {
        return RecapCounters::fromJson(card(type, start)->totals())[RecapCounter::wordsAdded];
    };
    EXPECT_EQ(late(RecapPeriodType::day, "2025-02-20"), 11);
    EXPECT_EQ(late(RecapPeriodType::month, "2025-02-01"), 11);
    EXPECT_FALSE(card(RecapPeriodType::day, "2024-01-10"));  // beyond the horizon
}

}  // namespace
}  // namespace kestrova::recaps
