// The lenient readers, the number and date texts, the sync-id forms and the card reader.
#include "features/recaps/models/recap_values.h"

#include <gtest/gtest.h>

#include "features/cloud_sync/services/sync_id_service.h"
#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"

namespace kestrova::recaps {
namespace {

// A number with a fraction is cut toward zero, so 3.9 gives 3 and -3.9 gives -3. Text must be one
// whole integer once outer spaces are trimmed: "1.5" and "12abc" give 0, not 1 and 12. 1e30 lies
// beyond the 64-bit range and also gives 0.
TEST(RecapValues, LenientNumbers) {
    const std::vector<std::pair<RecapJson, std::int64_t>> ints = {
        {12, 12},     {3.9, 3},   {-3.9, -3}, {"12", 12},   {"1.5", 0}, {"12abc", 0},
        {"0x1F", 31}, {" 7 ", 7}, {true, 0},  {nullptr, 0}, {"", 0},    {RecapJson::array(), 0},
        {1e30, 0}};
    for (const auto& [value, expected] : ints) {
        EXPECT_EQ(recapInt(value), expected) << value.dump();
    }
    // Text may hold a fraction here, unlike in recapInt. "nan" must become 0, since a NaN would
    // spread through every sum it enters.
    const std::vector<std::pair<RecapJson, double>> reals = {{2.5, 2.5}, {3, 3.0},     {"7.6", 7.6},
                                                             {"x", 0},   {nullptr, 0}, {"nan", 0}};
    for (const auto& [value, expected] : reals) {
        EXPECT_DOUBLE_EQ(recapDouble(value), expected) << value.dump();
    }
}

TEST(RecapValues, Texts) {
    // The sign comes from the value before rounding: 0.4 gives "+0%" and -0.4 gives "-0%", while a
    // plain 0 has no sign. Halves round away from zero, so -12.5 gives -13.
    const std::vector<std::pair<RecapJson, std::string>> percents = {
        {12.4, "+12%"}, {-3.6, "-4%"}, {0, "0%"},       {0.4, "+0%"},
        {0.5, "+1%"},   {-0.4, "-0%"}, {-12.5, "-13%"}, {"7.6", "+8%"}};
    for (const auto& [value, expected] : percents) {
        EXPECT_EQ(formatSignedPercent(value), expected) << value.dump();
    }
    // 2.25 is exact in binary and therefore a true tie; it goes away from zero to 2.3. A zero
    // decimal is dropped after rounding: 1.04 becomes 1.0, then "1".
    const std::vector<std::pair<double, std::string>> decimals = {
        {2.0, "2"}, {2.25, "2.3"}, {1.04, "1"}, {2.5, "2.5"}, {0.05, "0.1"}, {-2.25, "-2.3"}};
    for (const auto& [value, expected] : decimals) {
        EXPECT_EQ(formatOneDecimal(value), expected) << value;
    }
    // Minutes round to the nearest, halves up, but a positive time counts as at least one: 20'000
    // ms is a third of a minute and still reads 1, 89'999 stays at 1 and 90'000 (1.5) gives 2.
    // Negative times read as zero.
    const std::vector<std::tuple<std::int64_t, std::string, std::string, std::string>> minutes = {
        {0, "0 min read", "almost no", "0m"},      {1, "1 min read", "1 minute", "1m"},
        {20'000, "1 min read", "1 minute", "1m"},  {89'999, "1 min read", "1 minute", "1m"},
        {90'000, "2 min read", "2 minutes", "2m"}, {150'000, "3 min read", "3 minutes", "3m"},
        {-5, "0 min read", "almost no", "0m"}};
    for (const auto& [ms, read, gap, preview] : minutes) {
        EXPECT_EQ(formatMinRead(ms), read) << ms;
        EXPECT_EQ(formatGapMinutes(ms), gap) << ms;
        EXPECT_EQ(formatPreviewMinutes(ms), preview) << ms;
    }
    // Unlike the three texts above, the comparison text raises even zero to one minute.
    EXPECT_EQ(formatComparisonMinutes(0), "1 min");
    EXPECT_EQ(formatComparisonMinutes(150'000), "3 mins");

    // For a day that does not parse, the long and short labels return their input, while the month
    // label and the title use a fixed text.
    EXPECT_EQ(longDayLabel("2026-01-05"), "Monday, January 5, 2026");
    EXPECT_EQ(longDayLabel("soon"), "soon");
    EXPECT_EQ(monthYearLabel("2026-01-01"), "January 2026");
    EXPECT_EQ(monthYearLabel("x"), "Month");
    EXPECT_EQ(monthlyRecapTitle("2026-02-01"), "Short Month, Big Feelings");
    EXPECT_EQ(monthlyRecapTitle("nope"), "Monthly recap remix");
    EXPECT_EQ(shortDayLabel("2026-03-02"), "03/02");
    EXPECT_EQ(shortDayLabel("2026-03"), "2026-03");
}

// Parsing accepts unpadded parts, but writing pads to four, two and two digits, so "2025-3-7"
// comes back as "2025-03-07".
TEST(RecapValues, DayKeysAndSyncIds) {
    EXPECT_EQ(parseDayKey("2025-3-7"), (CivilDay{2025, 3, 7}));
    EXPECT_EQ(recapDayKey({2025, 3, 7}), "2025-03-07");
    EXPECT_EQ(recapDayKey({33, 1, 2}), "0033-01-02");
    for (const char* bad : {"2025-03", "2025-03-07-1", "2025--07", "a-b-c", ""}) {
        EXPECT_FALSE(parseDayKey(bad).has_value()) << bad;
    }
    // A metric id ends in the device, so devices never share a row; a card id names just period
    // and start day, so they share the card.
    EXPECT_EQ(cloud_sync::recapMetricSyncId("2025-03-07", "note", "device-1"),
              "recap-metric:2025-03-07:note:device-1");
    EXPECT_EQ(recapCardSyncIdFor(RecapPeriodType::month, "2025-01-01"),
              "recap-card:month:2025-01-01");
    EXPECT_EQ(recapPeriodTypeFromName(" Month "), RecapPeriodType::month);
    EXPECT_EQ(recapPeriodTypeFromName(std::nullopt), RecapPeriodType::day);
    EXPECT_EQ(recapPeriodTypeFromName("fortnight"), RecapPeriodType::day);
}

// "[1, 2]" is valid JSON but no object, and "{nope" does not parse; both leave an empty value
// instead of failing the whole row.
TEST(RecapValues, CardFromRowIsLenient) {
    const auto card = RecapCardModel::fromRow(db::ResultRow::of({{"sync_id", "c"},
                                                                 {"period_type", " Month "},
                                                                 {"stats_json", "[1, 2]"},
                                                                 {"highlights_json", "{nope"},
                                                                 {"viewed_at", std::int64_t{0}},
                                                                 {"deleted", "TRUE"}}));
    EXPECT_EQ(card.periodType, RecapPeriodType::month);
    EXPECT_TRUE(card.stats.empty());
    EXPECT_TRUE(card.highlights.empty());
    // Zero is a real viewing time, the epoch itself; a negative value, as in the row below, means
    // not viewed.
    ASSERT_TRUE(card.viewedAt.has_value());
    EXPECT_EQ(card.viewedAt->epochMicros, 0);
    EXPECT_TRUE(card.deleted);
    EXPECT_EQ(card.quality, "full");
    const auto unviewed =
        RecapCardModel::fromRow(db::ResultRow::of({{"viewed_at", std::int64_t{-5}}}));
    EXPECT_FALSE(unviewed.viewedAt.has_value());
    EXPECT_EQ(unviewed.periodType, RecapPeriodType::day);
}

}  // namespace
}  // namespace kestrova::recaps
