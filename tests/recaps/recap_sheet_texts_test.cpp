// What the recap views say: which card a header badge announces, the sheet's header texts, and
// the rows, tiles, sentences and preview lines a card's maps give.
#include <gtest/gtest.h>

#include "features/recaps/models/recap_sheet_texts.h"

namespace kestrova::recaps {
namespace {

// Checks the functions that turn recap cards and their JSON maps into the texts a view shows, with
// no database or clock: today is passed in as a plain calendar day. Cards come from this helper
// and are then given stats and highlights by the test that needs them. The maps are deliberately
// uneven, with numbers as strings, negative counts, missing keys and wrong types, because the
// functions must leave out or replace what they can't use rather than fail.
RecapCardModel card(RecapPeriodType type, std::string start, std::string end = "") {
    RecapCardModel c;
    c.periodType = type;
    c.periodStartDay = std::move(start);
    c.periodEndDay = std::move(end);
    // Reads the day from the card, because start has already been moved from. A day card for 14
    // March 2026 gets "recap-card:day:2026-03-14".
    c.syncId = recapCardSyncIdFor(type, c.periodStartDay);
    return c;
}

TEST(RecapIndicatorKeys, YesterdayAndPreviousMonthCrossMonthAndYearEnds) {
    // Each row gives today, then the two expected keys. In the last one, European clocks went
    // forward on 29 March, so going back 24 hours from midnight on the 30th would land at 23:00 on
    // the 28th; the expected key is the 29th.
    const struct {
        CivilDay today;
        const char* yesterday;
        const char* month;
    } cases[] = {
        {{2026, 3, 15}, "2026-03-14", "2026-02-01"}, {{2026, 3, 1}, "2026-02-28", "2026-02-01"},
        {{2024, 3, 1}, "2024-02-29", "2024-02-01"},  {{2026, 1, 1}, "2025-12-31", "2025-12-01"},
        {{2026, 3, 30}, "2026-03-29", "2026-02-01"},  // the day after the spring change
    };
    for (const auto& c : cases) {
        EXPECT_EQ(yesterdayDayKey(c.today), c.yesterday);
        EXPECT_EQ(previousMonthDayKey(c.today), c.month);
    }
}

TEST(RecapIndicatorKeys, TheBadgeCardIsTheFirstLiveCardOfItsTypeAndKey) {
    auto tombstone = card(RecapPeriodType::day, "2026-03-14");
    tombstone.deleted = true;
    // The dead card comes first and has the type and day asked for, so a search that ignored the
    // flag would return it. Its odd id makes that mistake visible.
    tombstone.syncId = "dead";
    const std::vector<RecapCardModel> cards = {tombstone, card(RecapPeriodType::week, "2026-03-14"),
                                               card(RecapPeriodType::day, "2026-03-14"),
                                               card(RecapPeriodType::day, "2026-03-13")};
    const auto chosen = indicatorCard(cards, RecapPeriodType::day, "2026-03-14");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->syncId, "recap-card:day:2026-03-14");
    // With no live card to fall back on, the tombstone alone gives no badge.
    EXPECT_FALSE(indicatorCard({tombstone}, RecapPeriodType::day, "2026-03-14"));
    EXPECT_FALSE(indicatorCard(cards, RecapPeriodType::day, "2026-03-12"));
}

TEST(RecapSheetHeader, TitlesAndSubtitlesPerPeriod) {
    auto h = recapSheetHeader(card(RecapPeriodType::week, "2026-03-02", "2026-03-08"));
    EXPECT_EQ(h.pill, "WEEK RECAP");
    EXPECT_EQ(h.title, "Week summarized");
    EXPECT_EQ(h.subtitle, "2026-03-02 → 2026-03-08");
    h = recapSheetHeader(card(RecapPeriodType::month, "2026-02-01", "2026-02-28"));
    EXPECT_EQ(h.pill, "MONTH RECAP");
    EXPECT_EQ(h.title, "Short Month, Big Feelings");
    EXPECT_EQ(h.subtitle, "February 2026 recap • drag through 3 slides");
    h = recapSheetHeader(card(RecapPeriodType::day, "2026-01-05", "2026-01-05"));
    EXPECT_EQ(h.title, "Yesterday summarized");
    EXPECT_EQ(h.subtitle, "Monday, January 5, 2026");
    // A month whose start day can't be read gets a general title and a subtitle without the
    // month's name. A day card in the same state shows the raw text as its subtitle.
    h = recapSheetHeader(card(RecapPeriodType::month, "garbage"));
    EXPECT_EQ(h.title, "Monthly recap remix");
    EXPECT_EQ(h.subtitle, "Month recap • drag through 3 slides");
    EXPECT_EQ(recapSheetHeader(card(RecapPeriodType::day, "garbage")).subtitle, "garbage");
}

TEST(RecapSheetMetrics, RowsAndTilesKeepOnlyCountsAboveZero) {
    EXPECT_TRUE(dailyMetricRows(RecapJson::object()).empty());
    // 200,000 ms is 3.33 minutes, shown as 3.
    auto rows = dailyMetricRows({{"read_ms", 200000}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, "Read time");
    EXPECT_EQ(rows[0].value, "3 min read");
    // A count stored as the string "1" is read as a number. The negative count and the text that
    // is no number are left out, so two rows remain of four.
    rows = dailyMetricRows({{"thought_created_count", 4},
                            {"thought_deleted_count", "1"},
                            {"words_added", -3},
                            {"words_deleted", "x"}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Thoughts created");
    EXPECT_EQ(rows[1].label, "Thoughts deleted");
    EXPECT_EQ(rows[1].value, "1");
    const auto tiles = metricTiles({{"thought_archived_count", 5}, {"read_ms", 9000}});
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].label, "Archived");
    EXPECT_EQ(tiles[0].value, "5");
    // Unlike the rows and tiles, this line has a fixed form and keeps its zeros; the archived
    // count does not appear in it.
    EXPECT_EQ(periodSummaryLine({{"thought_archived_count", 5}}),
              "0 words written • 0 min read reading");
    // The flag decides whether reading time gets a badge: the same 60,000 ms are shown with true
    // and left out with false. The zero edit count is dropped either way.
    EXPECT_EQ(metricBadges({{"open_count", 2}, {"edit_count", 0}, {"read_ms", 60000}}, true),
              (std::vector<std::string>{"2 opens", "1 min read"}));
    EXPECT_EQ(metricBadges({{"read_ms", 60000}}, false), std::vector<std::string>{});
}

TEST(RecapSheetSentences, ComparisonDayPatternsAndLifecycle) {
    EXPECT_FALSE(comparisonSentence(RecapPeriodType::day, RecapJson::object()));
    // A percentage is rounded to a whole number and gets a plus sign when above zero, so 0 stays
    // "0%" and -3.2 becomes "-3%".
    EXPECT_EQ(comparisonSentence(RecapPeriodType::day,
                                 {{"pct_words_added", 0}, {"pct_checkboxes_checked", -3.2}}),
              "Compared with your last 30 days: 0% words and -3% checkboxes.");
    EXPECT_EQ(comparisonSentence(RecapPeriodType::week,
                                 {{"pct_words_added", 12.4}, {"pct_checkboxes_checked", 0}}),
              "Vs avg days: +12% words, 0% checkboxes");
    // One usable percentage is enough for a sentence. The string "7.6" is read and rounded to +8%,
    // and the missing one is shown as 0%.
    EXPECT_EQ(comparisonSentence(RecapPeriodType::month, {{"pct_words_added", "7.6"}}),
              "Vs average days: +8% words and 0% checkboxes.");

    // The weekday name is trimmed before its plural is formed, and the sample count picks "1
    // Friday" or "4 Mondays". Averages keep one decimal when they need it: 2.25 becomes 2.3 and 1
    // stays 1.
    const RecapJson patterns = {
        {"busiest_created_day", {{"weekday_name", " Friday "}, {"samples", 1}, {"avg_created", 3}}},
        {"cleanup_day",
         {{"weekday_name", "Monday"},
          {"samples", 4},
          {"avg_archived", 2.25},
          {"avg_deleted", 1},
          {"avg_cleanup", 3.25}}}};
    EXPECT_EQ(dayPatternLines(patterns),
              (std::vector<std::string>{
                  "Fridays seemed to be your busiest days, creating 3 thoughts on average across "
                  "1 Friday.",
                  "Mondays looked like your cleanup days, averaging 2.3 archived and 1 deleted "
                  "across 4 Mondays."}));
    // The combined average decides whether the cleanup line appears, so a value of 0 drops it even
    // though the archived average is 2.
    EXPECT_TRUE(dayPatternLines({{"cleanup_day",
                                  {{"weekday_name", "Monday"},
                                   {"samples", 4},
                                   {"avg_archived", 2},
                                   {"avg_cleanup", 0}}}})
                    .empty());
    EXPECT_TRUE(dayPatternLines({{"busiest_created_day", "not a map"}}).empty());

    // The created count is missing, so its part is left out of the line rather than shown as 0.
    EXPECT_EQ(lifecycleTotalsLine({{"thought_archived_count", 3}, {"thought_deleted_count", 1}}),
              "Lifecycle totals: • 3 archived • 1 deleted");
    EXPECT_FALSE(lifecycleTotalsLine(RecapJson::object()));
}

TEST(RecapPreviewTexts, ChipsMentionsAndFooter) {
    auto quiet = card(RecapPeriodType::day, "2026-03-14");
    auto texts = recapPreviewTexts(quiet);
    EXPECT_TRUE(texts.chips.empty());
    EXPECT_EQ(texts.emptyLine, "No tracked activity in this period.");
    EXPECT_EQ(texts.footer, "Click to open full breakdown");
    // A highlight without counters is activity: no "No tracked activity" over "Includes".
    quiet.highlights = {{"top_thought_sync_id", "t1"}};
    texts = recapPreviewTexts(quiet);
    EXPECT_EQ(texts.mentions, std::vector<std::string>{"Top thought"});
    EXPECT_TRUE(texts.emptyLine.empty());

    auto busy = card(RecapPeriodType::month, "2026-02-01");
    // Seven totals are above zero, and at most three become chips, so the footer counts 7 - 3 = 4.
    // Words deleted comes second here but gets no chip; it is among the four.
    busy.stats = {{"totals",
                   {{"words_added", 1},
                    {"words_deleted", 1},
                    {"checkboxes_checked", 1},
                    {"thought_created_count", 1},
                    {"thought_archived_count", 1},
                    {"thought_deleted_count", 1},
                    {"read_ms", 150000}}},
                  {"weekly_development", RecapJson::array({1, RecapJson::object()})}};
    // The river id is blank, so it earns no mention. The weekly trend does, although its list also
    // holds an entry that is not a map.
    busy.highlights = {{"top_thought_sync_id", "t1"}, {"top_river_sync_id", "   "}};
    texts = recapPreviewTexts(busy);
    EXPECT_EQ(texts.chips, (std::vector<std::string>{"Words +: 1", "Checked: 1", "Created: 1"}));
    EXPECT_EQ(texts.footer, "+4 more metrics in full breakdown");
    EXPECT_EQ(texts.mentions, (std::vector<std::string>{"Top thought", "Weekly trend"}));

    // A day card never mentions the weekly trend; a lone read time shows at least "1m".
    auto day = card(RecapPeriodType::day, "2026-03-14");
    // 20 seconds is a third of a minute and is raised to 1m.
    day.stats = {{"totals", {{"read_ms", 20000}}},
                 {"weekly_development", RecapJson::array({RecapJson::object()})}};
    texts = recapPreviewTexts(day);
    EXPECT_EQ(texts.chips, std::vector<std::string>{"Read: 1m"});
    EXPECT_TRUE(texts.mentions.empty());
}

}  // namespace
}  // namespace kestrova::recaps

namespace kestrova::recaps {
namespace {

TEST(RecapMonthlyComparison, UsableMetricsInOrderWithTheirCaption) {
    // Two metrics drop out: the checkboxes, with no value above zero, and the created count, which
    // is not a map. Words come before reading time in the result, unlike in this map, so the
    // function sets the order.
    const RecapJson comparison = {
        {"read_ms", {{"current", 150000}, {"average", 20000}, {"last_month", 0}}},
        {"words_added", {{"current", 1200}, {"average", 1000.7}, {"last_month", "900"}}},
        {"checkboxes_checked", {{"current", 0}, {"average", -2}, {"last_month", 0}}},
        {"thought_created_count", "not a map"}};
    const auto data = monthlyComparisonData(comparison);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].key, "words_added");
    // The average 1000.7 is cut to 1000, not rounded, and last month's "900" is read from a
    // string.
    EXPECT_EQ(comparisonCaption(data[0]),
              "Words written: now 1200. Faded bar is last month (900). Line marks your average "
              "month (1000).");
    // 150,000 ms is 2.5 minutes and is rounded up to 3. The average of 20 seconds is shown as 1
    // min, the lowest figure given, which also stands for last month's 0.
    EXPECT_EQ(comparisonCaption(data[1]),
              "Read time: now 3 mins. Faded bar is last month (1 min). Line marks your average "
              "month (1 min).");
    EXPECT_TRUE(monthlyComparisonData(RecapJson::array()).empty());
}

}  // namespace
}  // namespace kestrova::recaps
