// The recap tables' reads and writes: sums skip tombstones, week buckets and series follow the
// calendar, card upserts keep the viewed time, and highlight names respect the sensitive scope.
#include "features/recaps/services/recap_repository.h"

#include <gtest/gtest.h>

#include "core/async/manual_timer_source.h"
#include "features/recaps/services/recap_pending_watch.h"
#include "recaps_test_support.h"

namespace kestrova::recaps {
namespace {

using testing::insertMetric;
using testing::openTestDatabase;
using testing::scalar;
using testing::wait;

// Runs the recap repository against a test database, with rows put in directly by SQL or through
// its own writes, and checks what its queries, series, cards and watch return. The repository
// shares its database with the test, so an insert made here is visible to its next read. Results
// that depend on today, such as pending cards and trailing ranges, follow the fake clock, which a
// test must set before asking. The watch test adds a hand-driven timer and pumps the GLib main
// loop to receive values.
struct RepositoryFixture : ::testing::Test {
    std::shared_ptr<db::AppDatabase> db{openTestDatabase()};
    testing::FakeClock fake;
    RecapRepository repo{db, fake.clock()};

    // Inserts a card as the pending and list queries will find it. The end day repeats the start
    // day, even for a month. Leaving out the viewed time stores NULL, which means not viewed yet.
    void card(const std::string& syncId, const std::string& type, const std::string& start,
              std::optional<std::int64_t> viewed = {}) {
        wait(db->customInsert(
            "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
            "stats_json, highlights_json, quality, source_mode, generated_at, viewed_at, "
            "updated_at) VALUES (?, ?, ?, ?, '{}', '{}', 'full', 'exact', 0, ?, 0)",
            {syncId, type, start, start, viewed ? db::SqlValue(*viewed) : db::SqlValue(nullptr)},
            {{"recap_cards"}}));
    }
};

TEST_F(RepositoryFixture, SumsSkipTombstonesAndAnUpsertRevivesOne) {
    EXPECT_TRUE(wait(repo.totals("2025-01-01", "2025-12-31")).allZero());
    EXPECT_EQ(wait(repo.topThought("2025-01-01", "2025-12-31")), RecapTopThought{});
    // The same note and day on two devices are two rows. The first is a tombstone, so its 5 words
    // are left out and the total is 2.
    insertMetric(*db, "2025-03-04", "n1", "d1", "words_added, deleted", "5, 1");
    insertMetric(*db, "2025-03-04", "n1", "d2", "words_added, read_ms", "2, 10", "r1");
    EXPECT_EQ(wait(repo.totals("2025-03-04", "2025-03-04"))[RecapCounter::wordsAdded], 2);

    // Day, note and device match the tombstone, so this write updates that row. It comes back with
    // its old count: 5 + 1 on d1 and 2 on d2 make 8.
    store::MetricWrite write{"2025-03-04", "n1", "d1", std::nullopt, {}, 60, 1000};
    write.deltas[RecapCounter::wordsAdded] = 1;
    wait(repo.upsertDailyMetric(write));
    EXPECT_EQ(wait(repo.totals("2025-03-04", "2025-03-04"))[RecapCounter::wordsAdded], 8);
    // Checks two columns in one number: with a flag of 0 or 1, 20 means deleted = 0 and version =
    // 2.
    EXPECT_EQ(scalar(*db,
                     "SELECT deleted + version * 10 FROM recap_daily_thought_metrics WHERE "
                     "device_id = 'd1'"),
              20);
    EXPECT_EQ(wait(repo.topRiver("2025-03-01", "2025-03-31")), (RecapTopRiver{10, "r1"}));
    EXPECT_EQ(wait(repo.riverRace("2025-03-01", "2025-03-31")).size(), 1U);
    // An all-zero report writes nothing at all.
    wait(repo.upsertDailyMetric({"2025-03-05", "n1", "d1", std::nullopt, {}, 0, 0}));
    // The zero report for 5 March would have been a third row.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM recap_daily_thought_metrics"), 2);
}

TEST_F(RepositoryFixture, AveragesDivideByActiveDaysAndWeeksStartOnMonday) {
    insertMetric(*db, "2025-07-01", "n", "d", "words_added", "3");
    insertMetric(*db, "2025-07-02", "n", "d", "words_added", "4");
    insertMetric(*db, "2025-07-28", "n", "d", "words_added, thought_created_count", "9, 2");
    // Two days in the range have activity, so 3 + 4 = 7 words give 3.5, rounded up to 4. Dividing
    // by all 40 calendar days would give 0. The row of 28 July lies outside the range.
    EXPECT_EQ(wait(repo.dailyAverages("2025-06-01", "2025-07-10")).avgWordsAdded, 4);  // 3.5

    // 1 July 2025 is a Tuesday, so the first bucket starts on the Monday before, outside the
    // range. The start of a week is not clipped but the end is: the last bucket stops on 31 July,
    // a Thursday.
    const auto july = wait(repo.weeklyDevelopment("2025-07-01", "2025-07-31"));
    ASSERT_EQ(july.size(), 5U);
    EXPECT_EQ(july.front(), (RecapWeekBucket{"2025-06-30", "2025-07-06", 7, 0}));
    EXPECT_EQ(july.back(), (RecapWeekBucket{"2025-07-28", "2025-07-31", 9, 2}));
    // 1 June is a Sunday and 30 June a Monday, so both outer buckets hold one day of the month
    // each. That makes six buckets for thirty days.
    const auto june = wait(repo.weeklyDevelopment("2025-06-01", "2025-06-30"));
    ASSERT_EQ(june.size(), 6U);
    EXPECT_EQ(june.front().weekStartDay, "2025-05-26");
    EXPECT_EQ(june.front().weekEndDay, "2025-06-01");
    EXPECT_EQ(june.back().weekStartDay, "2025-06-30");
    EXPECT_EQ(june.back().weekEndDay, "2025-06-30");

    EXPECT_EQ(wait(repo.dayLifecycleSeries("2025-07-28", "2025-07-28")).size(), 1U);
    // A reversed range and an unreadable day key both give an empty series rather than an error.
    EXPECT_TRUE(wait(repo.dayLifecycleSeries("2025-07-29", "2025-07-28")).empty());
    EXPECT_TRUE(wait(repo.weeklyDevelopment("July", "2025-07-28")).empty());
}

TEST_F(RepositoryFixture, SeriesAcrossDaylightSavingHaveOnePointPerCalendarDay) {
    fake.setLocal(2025, 11, 2);
    // The thoughts table keeps times in seconds while the clock gives microseconds, hence the
    // division. The note is created on 20 October and archived on the 27th, so the series below
    // begins while it is active.
    wait(db->customInsert(
        "INSERT INTO thoughts (title, body, body_plaintext, created_at, updated_at, archived, "
        "archived_at) VALUES ('a', '', '', ?, ?, 1, ?)",
        {fake.clock().startOfDay({2025, 10, 20}).epochMicros / 1'000'000, std::int64_t{0},
         fake.clock().startOfDay({2025, 10, 27}).epochMicros / 1'000'000},
        {{"thoughts"}}));
    // European clocks go back on 26 October 2025, a day of 25 hours. Stepping by 24 hours from its
    // midnight would land on the 26th again at 23:00, so the keys after it show that calendar days
    // are counted.
    const auto stack = wait(repo.thoughtStackBetween("2025-10-24", "2025-10-28"));
    ASSERT_EQ(stack.size(), 5U);
    EXPECT_EQ(stack[2].dayKey, "2025-10-26");
    EXPECT_EQ(stack[3].dayKey, "2025-10-27");
    // Archived at the start of the 27th: still active through the 26th.
    EXPECT_EQ(stack[2].activeCount, 1);
    EXPECT_EQ(stack[3].archivedCount, 1);
    // The same check for a day of 23 hours, 30 March.
    const auto spring = wait(repo.wordSeriesBetween({2025, 3, 28}, {2025, 4, 1}));
    ASSERT_EQ(spring.size(), 5U);
    EXPECT_EQ(spring[2].dayKey, "2025-03-30");
    EXPECT_EQ(spring[3].dayKey, "2025-03-31");
    EXPECT_EQ(wait(repo.wordSeriesForRange(RecapWordTrendRange::past90Days)).size(), 90U);
    // This range begins at the day the oldest note was created, not at the start of a year.
    EXPECT_EQ(wait(repo.thoughtStackForRange(RecapWordTrendRange::eachYear)).front().dayKey,
              "2025-10-20");
}

TEST_F(RepositoryFixture, PendingStateWaitsForSevenInTheMorning) {
    // On 5 March the cards that can be pending are yesterday's and the one for the month before,
    // which is keyed by its first day.
    card("y", "day", "2025-03-04");
    card("m", "month", "2025-02-01");
    fake.setLocal(2025, 3, 5, 6, 59);
    EXPECT_EQ(wait(repo.pendingState()), RecapPendingState{});
    fake.setLocal(2025, 3, 5, 7, 0);
    const auto pending = wait(repo.pendingState());
    ASSERT_TRUE(pending.dayCard && pending.monthCard);
    EXPECT_EQ(pending.dayCard->syncId, "y");
    wait(repo.markViewed("y"));
    EXPECT_FALSE(wait(repo.pendingState()).dayCard.has_value());
}

// Until `done` or the limit: the watch's values travel from the worker to the main loop.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    // Uses the real steady clock, since the worker runs in real time whatever the fake clock says.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
        // The iterations do not block, and a burst ends as soon as nothing is ready. The cap of 50
        // keeps a busy loop from holding off the next look at the condition and the limit.
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        g_usleep(1000);
    }
    // Asks once more, so a value that came in during the last round still counts.
    return done();
}

// 07:00 takes effect without a write: the watch re-reads every 60 s while it has a listener,
// and its timer ends with the subscription.
TEST_F(RepositoryFixture, TheWatchedPendingStateRechecksEveryMinuteWhileListened) {
    auto timers = std::make_shared<ManualTimerSource>();
    // A second repository on the same database, this one with the manual timer source, so the test
    // decides when a minute has passed.
    RecapRepository ticking{db, fake.clock(), timers};
    card("y", "day", "2025-03-04");
    fake.setLocal(2025, 3, 5, 6, 59);
    std::vector<RecapPendingState> seen;
    auto subscription =
        ticking.watchPendingState().listen([&](RecapPendingState s) { seen.push_back(s); });
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_FALSE(seen[0].dayCard);
    EXPECT_EQ(timers->pendingDelays(),
              std::vector<std::chrono::milliseconds>{kRecapPendingRecheck});

    // The clock must move before the timer fires, or the re-read would still see 06:59.
    fake.setLocal(2025, 3, 5, 7, 0);
    timers->advance(kRecapPendingRecheck);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    ASSERT_TRUE(seen[1].dayCard);
    EXPECT_EQ(seen[1].dayCard->syncId, "y");
    // A write still re-reads at once.
    wait(ticking.markViewed("y"));
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 3; }));
    EXPECT_FALSE(seen[2].dayCard);

    subscription.cancel();
    EXPECT_EQ(timers->activeCount(), 0U);
    timers->advance(kRecapPendingRecheck * 3);
    // The condition can't become true, so this simply gives a late value 100 ms to arrive.
    // Checking the count at once could miss one still on its way from the worker.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(seen.size(), 3U);
}

TEST_F(RepositoryFixture, CardUpsertsKeepTheViewedTimeAndMarkViewedStampsThisDevice) {
    store::CardWrite write;
    write.syncId = "recap-card:day:2025-03-04";
    write.periodStartDay = write.periodEndDay = "2025-03-04";
    write.lastWriterDeviceId = "other-device";
    wait(repo.upsertCard(write));
    // The card was written under another device's name; viewing it is a change made here, so the
    // writer becomes this device's id.
    wait(repo.markViewed(write.syncId));
    const auto viewedAt = scalar(*db, "SELECT viewed_at FROM recap_cards");
    EXPECT_NE(scalar(*db,
                     "SELECT COUNT(*) FROM recap_cards WHERE last_writer_device_id = "
                     "(SELECT device_id FROM sync_metadata)"),
              0);
    wait(repo.markViewed(write.syncId));  // already viewed: nothing
    write.stats = {{"totals", {{"words_added", 3}}}};
    wait(repo.upsertCard(write));
    EXPECT_EQ(scalar(*db, "SELECT viewed_at FROM recap_cards"), viewedAt);
    // The insert, the first viewing and the second upsert make 3. The repeated viewing in between
    // adds no version, and the upsert carries no viewed time, so it leaves the stored one alone.
    EXPECT_EQ(scalar(*db, "SELECT version FROM recap_cards"), 3);
    // The same period under another sync id updates the one row.
    write.syncId = "legacy-uuid";
    EXPECT_NO_THROW(wait(repo.upsertCard(write)));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM recap_cards"), 1);
    // An unknown id is accepted without an error.
    wait(repo.markViewed("missing"));
}

TEST_F(RepositoryFixture, CardListsAreNewestPeriodFirstAndWatched) {
    card("a", "day", "2025-03-04");
    card("b", "month", "2025-03-01");
    card("c", "day", "2025-03-05");
    std::vector<std::string> order;
    for (const auto& c : wait(repo.listCards(std::nullopt))) {
        order.push_back(c.syncId);
    }
    // The cards went in as a, b, c, so this order comes from their start days: 5, 4 and 1 March.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(wait(repo.listCards(RecapPeriodType::month)).size(), 1U);
}

TEST_F(RepositoryFixture, HighlightNamesRespectTheSensitiveScopeAndDeletions) {
    // Only Vault is marked sensitive. Inner is not, but it lies inside Vault, and the secret note
    // lies in Inner, so hiding them depends on following the parent folder.
    wait(db->customStatement(
        "INSERT INTO rivers (id, name, sync_id, is_sensitive, created_at, updated_at) VALUES "
        "(1, 'Vault', 'r-vault', 1, 0, 0), (2, 'Inner', 'r-inner', 0, 0, 0), "
        "(3, ' Work ', 'r-work', 0, 0, 0), (4, 'Gone', 'r-gone', 0, 0, 0);"
        "UPDATE rivers SET parent_river_id = 1 WHERE id = 2;"
        "UPDATE rivers SET deleted = 1 WHERE id = 4;"
        "INSERT INTO thoughts (title, preview, body, body_plaintext, sync_id, river_id, "
        "deleted, created_at, updated_at) VALUES "
        "('Secret', '', '', '', 't-secret', 2, 0, 0, 0), ('', '', '', '', 't-blank', NULL, 0, 0, "
        "0), ('Old title', '', '', '', 't-deleted', NULL, 1, 0, 0);"));
    // Hidden and missing notes give no name at all, while a blank or deleted one gives a
    // placeholder. The deleted note's old title is not shown, and revealing does not help when
    // there is no such note.
    const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> thoughts = {
        {"t-secret", false, std::nullopt},
        {"t-secret", true, "Secret"},
        {"t-blank", false, "Untitled thought"},
        {"t-deleted", false, "Untitled thought"},
        {"t-missing", true, std::nullopt}};
    for (const auto& [id, reveal, name] : thoughts) {
        EXPECT_EQ(wait(repo.thoughtHighlightName(id, reveal)), name) << id << reveal;
    }
    // The stored name " Work " comes back trimmed, and a deleted folder gets a placeholder instead
    // of its name.
    const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> rivers = {
        {"r-inner", false, std::nullopt},
        {"r-inner", true, "Inner"},
        {"r-work", false, "Work"},
        {"r-gone", false, "No river highlight"}};
    for (const auto& [id, reveal, name] : rivers) {
        EXPECT_EQ(wait(repo.riverHighlightName(id, reveal)), name) << id << reveal;
    }
}

}  // namespace
}  // namespace kestrova::recaps
