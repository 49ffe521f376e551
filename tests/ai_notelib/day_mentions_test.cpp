// Days named in English and Norwegian, the first evidence window and ISO weeks, and the
// title-date matches of a search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "features/ai/harness/library/ai_day_mentions.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

using M = AiDayMention;

// Each case gives the text, whether a numeric date may lack a year, and the days as month, day,
// year. Numbers are read day first, so "5.3" is 5 March and "12.30" is nothing. The flag does not
// affect month names: "5 mar" is found without it. February allows 29 in whatever year, hence
// 2023-02-29 but not 2024-02-30.
TEST(DayMentionsTest, FindsDays) {
    const std::vector<std::tuple<std::string, bool, std::vector<M>>> cases = {
        {"meeting 5.3", false, {}},
        {"meeting 5.3", true, {{3, 5, std::nullopt}}},
        {"5.3.24", false, {{3, 5, 2024}}},
        {"2024-02-30", false, {}},
        {"2023-02-29", false, {{2, 29, 2023}}},
        {"5th of March 2025", false, {{3, 5, 2025}}},
        {"march 5th, 2025", false, {{3, 5, 2025}}},
        {"5. mars 2025", false, {{3, 5, 2025}}},
        {"mars 5 2025", false, {{3, 5, 2025}}},
        {"5 mar", false, {{3, 5, std::nullopt}}},
        {"marsvin 5", false, {}},
        {"12.30", true, {}},
        {"1/12", true, {{12, 1, std::nullopt}}},
    };
    for (const auto& [text, yearless, expected] : cases)
        EXPECT_EQ(AiDayMentions::find(text, yearless), expected) << text;
}

class EvidenceOrderTest : public ::testing::Test {
  protected:
    EvidenceOrderTest() {
        setenv("TZ", "Europe/Oslo", 1);
        // The C library picks up the changed TZ here. The setting belongs to the whole process, so
        // the destructor moves it to UTC for later tests.
        tzset();
    }
    ~EvidenceOrderTest() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(EvidenceOrderTest, WindowsOfTodayAndThisWeek) {
    // Monday 00:30 in Oslo, still Sunday in UTC.
    const auto monday = DateTime::localFrom(2024, 3, 4, 0, 30);
    const auto today = AiInitialEvidenceOrder::forMessage("What's on my agenda today?", monday);
    EXPECT_EQ(today.start(), (AiCalendarDay{2024, 3, 4}));
    EXPECT_EQ(today.dayCount(), 1);
    // 7 March 2024 is a Thursday, so the window goes back to Monday the 4th.
    const auto week = AiInitialEvidenceOrder::forMessage("my plans this week",
                                                         DateTime::localFrom(2024, 3, 7, 9));
    EXPECT_EQ(week.start(), (AiCalendarDay{2024, 3, 4}));
    EXPECT_EQ(week.dayCount(), 7);
    EXPECT_EQ(AiInitialEvidenceOrder::forMessage("hva står på agendaen min?", monday).dayCount(),
              7);
    // No window is chosen without a period, with two periods at once, or with another day, week or
    // year named.
    for (const std::string none :
         {"what are my plans?", "plans for tomorrow", "plans for today and this week",
          "my agenda on monday", "plans in week 12", "plans for 2025", "plans for 5 march"})
        EXPECT_FALSE(AiInitialEvidenceOrder::forMessage(none, monday).start()) << none;

    // 1 January 2025 is a Wednesday. Its ISO week starts on 30 December 2024 and is week 1 of
    // 2025, so a title with 31.12 is covered and "Uke 1 2024" is not.
    const auto newYear =
        AiInitialEvidenceOrder::forMessage("plans this week", DateTime::localFrom(2025, 1, 1, 10));
    EXPECT_EQ(newYear.start(), (AiCalendarDay{2024, 12, 30}));
    EXPECT_EQ(newYear.weekNumber(), 1);
    EXPECT_TRUE(newYear.coversTitle("Uke 1"));
    EXPECT_FALSE(newYear.coversTitle("Uke 1 2024"));
    EXPECT_TRUE(newYear.coversTitle("Standup 31.12"));
    EXPECT_FALSE(today.coversTitle("5.3"));
}

TEST(TitleDatesTest, DatedTitlesComeFirst) {
    auto source = std::make_shared<FakeNoteSource>();
    source->notes = {note(1, "5.3", std::nullopt, 9), note(2, "5.3.2025", std::nullopt, 1),
                     note(3, "5.3.2024", std::nullopt, 5), note(4, "Other", std::nullopt, 3)};
    AiNoteLibrary library(source);
    const auto index = wait(library.loadIndex());
    // The full date wins over the one without a year, and the title with another year is left out.
    EXPECT_EQ(library.titleDateMatches(*index, "5 march 2025"), (std::vector<std::int64_t>{2, 1}));
    EXPECT_TRUE(library.titleDateMatches(*index, "3.5").empty());
    source->hits = {{1, ""}, {4, ""}};
    // Title matches 2 and 1 come first, then the text hits; note 1 is in both and appears once,
    // which makes three.
    const auto found = wait(library.search("notes from 5 march 2025", 15));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].noteId, 2);
    EXPECT_EQ(found[1].noteId, 1);
    EXPECT_EQ(found[0].line, std::nullopt);  // no text
}

}  // namespace
}  // namespace kestrova::ai::testing
