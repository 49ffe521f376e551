// Two devices record the same note; after they sync, the cards of either device hold both
// devices' counters, also for a day and a month whose rows reached a device after their cards
// were computed.
#include "../recaps/recaps_test_support.h"
#include "../sync_engine/sync_engine_test_support.h"
#include "features/recaps/services/recap_aggregation_service.h"
#include "features/recaps/services/recap_metrics_recorder.h"
#include "notes/repositories/thought_activity_repository.h"

namespace kestrova::recaps {
namespace {

using cloud_sync::testing::isSuccess;
using cloud_sync::testing::SyncDevice;

// One device's recap side: its recorder behind the data layer's activity reports, and the
// aggregation over its own database, all on the test's clock.
struct RecapSide {
    RecapSide(SyncDevice& device, const RecapClock& clock)
        : device(device),
          recorder(*device.database, clock),
          activity(*device.database, &recorder),
          repository(std::make_shared<RecapRepository>(device.database, clock)),
          aggregation(
              std::make_shared<RecapAggregationService>(device.database, repository, nullptr)) {}

    std::int64_t noteId(const std::string& syncId) {
        return device.count("SELECT id FROM thoughts WHERE sync_id = ?", {syncId});
    }
    // What the editor reports for one visit: an opening and its reading time.
    void visit(const std::string& syncId, std::chrono::milliseconds reading) {
        const std::int64_t id = noteId(syncId);
        cloud_sync::testing::wait(activity.recordOpened(id));
        cloud_sync::testing::wait(activity.recordReadTime(id, reading));
    }
    void aggregate() { cloud_sync::testing::wait(aggregation->ensureRecentCards()); }
    // The stored card's totals; all zero when there is no card.
    RecapCounters card(RecapPeriodType type, const std::string& start) {
        const auto found = cloud_sync::testing::wait(repository->cardFor(type, start));
        return found ? RecapCounters::fromJson(found->totals()) : RecapCounters{};
    }

    SyncDevice& device;
    RecapMetricsRecorder recorder;
    notes::ThoughtActivityRepository activity;
    std::shared_ptr<RecapRepository> repository;
    std::shared_ptr<RecapAggregationService> aggregation;
};

struct RecapTwoDevices : cloud_sync::testing::SyncEngineTest {
    void SetUp() override {
        SyncEngineTest::SetUp();
        a = addDevice();
        b = addDevice();
        sideA = std::make_unique<RecapSide>(*a, fake.clock());
        sideB = std::make_unique<RecapSide>(*b, fake.clock());
    }
    void TearDown() override {
        sideA.reset();
        sideB.reset();
        a.reset();
        b.reset();
        SyncEngineTest::TearDown();
    }
    void sync(SyncDevice& device) {
        const auto result = device.sync();
        ASSERT_TRUE(isSuccess(result)) << cloud_sync::testing::describe(result);
    }
    // The export sends rows changed since the last upload by their write time, so the test's
    // days lie ahead of the real clock: tomorrow, or later.
    CivilDay tomorrow() const { return fake.clock().today().addDays(1); }
    void setDay(const CivilDay& day) { fake.setLocal(day.year, day.month, day.day, 12); }
    static void expectBoth(const RecapCounters& totals, const std::string& where) {
        EXPECT_EQ(totals[RecapCounter::openCount], 3) << where;
        EXPECT_EQ(totals[RecapCounter::readMs], 180'000) << where;
    }

    testing::FakeClock fake;
    std::unique_ptr<SyncDevice> a;
    std::unique_ptr<SyncDevice> b;
    std::unique_ptr<RecapSide> sideA;
    std::unique_ptr<RecapSide> sideB;
};

TEST_F(RecapTwoDevices, TodaysCardCountsBothDevices) {
    const CivilDay day = tomorrow();
    const std::string key = recapDayKey(day);
    setDay(day);
    const std::string note = a->createNote("shared reading list");
    sync(*a);
    sync(*b);
    sideA->visit(note, std::chrono::seconds(60));
    sideB->visit(note, std::chrono::seconds(60));
    sideB->visit(note, std::chrono::seconds(60));

    sync(*a);
    sync(*b);
    sync(*a);
    // Each device keeps its own row of the note and day, and both reach both databases.
    const std::string rows =
        "SELECT COUNT(DISTINCT device_id) FROM recap_daily_thought_metrics WHERE day_key = ? "
        "AND thought_sync_id = ?";
    EXPECT_EQ(a->count(rows, {key, note}), 2);
    EXPECT_EQ(b->count(rows, {key, note}), 2);

    sideA->aggregate();
    sideB->aggregate();
    expectBoth(sideA->card(RecapPeriodType::day, key), "device a");
    expectBoth(sideB->card(RecapPeriodType::day, key), "device b");
}

// b reads the note offline and syncs three weeks later, after a computed the day's card (past
// its three days of forced recomputation) and the month's card from its own rows alone.
TEST_F(RecapTwoDevices, RowsArrivingLateRecomputeTheDayAndTheMonth) {
    // The 20th of next month, and three weeks later (in the month after it).
    const CivilDay day = tomorrow().firstOfMonth().addMonths(1).addDays(19);
    const std::string dayKey = recapDayKey(day);
    const std::string monthKey = recapDayKey(day.firstOfMonth());
    setDay(day);
    const std::string note = a->createNote("field notes");
    sync(*a);
    sync(*b);
    sideA->visit(note, std::chrono::seconds(60));
    sideB->visit(note, std::chrono::seconds(60));
    sideB->visit(note, std::chrono::seconds(60));
    sideA->aggregate();
    sync(*a);

    setDay(day.addDays(21));
    sideA->aggregate();
    EXPECT_EQ(sideA->card(RecapPeriodType::day, dayKey)[RecapCounter::openCount], 1);
    EXPECT_EQ(sideA->card(RecapPeriodType::month, monthKey)[RecapCounter::openCount], 1);
    sync(*a);

    // b gets a's cards and sends its own rows; a gets those rows.
    sync(*b);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM recap_cards WHERE period_start_day = ?", {dayKey}), 1);
    sync(*a);
    sideA->aggregate();
    expectBoth(sideA->card(RecapPeriodType::day, dayKey), "day on a");
    expectBoth(sideA->card(RecapPeriodType::month, monthKey), "month on a");
    sideB->aggregate();
    expectBoth(sideB->card(RecapPeriodType::day, dayKey), "day on b");
    expectBoth(sideB->card(RecapPeriodType::month, monthKey), "month on b");

    // Both recomputed the same cards; once the cards travel, each still has the full totals.
    sync(*a);
    sync(*b);
    sync(*a);
    for (RecapSide* side : {sideA.get(), sideB.get()}) {
        expectBoth(side->card(RecapPeriodType::day, dayKey), "after the cards synced");
        expectBoth(side->card(RecapPeriodType::month, monthKey), "after the cards synced");
    }
}

}  // namespace
}  // namespace kestrova::recaps
