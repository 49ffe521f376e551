// The recap history screen over the seeded fixture: the two charts, the chips that filter the
// list, the range drop-down, and a preview that marks its card viewed and opens the sheet; with
// screenshots in the light and dark themes, narrow and wide.
#include "features/recaps/ui/recap_history_card_preview.h"
#include "features/recaps/ui/recap_history_charts.h"
#include "features/recaps/ui/recap_history_screen.h"
#include "recaps_ui_support.h"

namespace kestrova::recaps::testing {
namespace {

using ui::RecapHistoryCardPreview;
using ui::RecapHistoryScreen;

class RecapHistoryUiTest : public RecapsUiTest {
  protected:
    // Gtk::manage leaves the widget to the container it is added to, so each test passes the
    // screen to show() before using it.
    RecapHistoryScreen& screen() {
        auto* s = Gtk::manage(new RecapHistoryScreen(*container, [this] { ++backs; }));
        return *s;
    }
    // The charts are null until their data arrives, so tests poll this before they touch one. The
    // exact preview count also tells a filtered list from a full one.
    static bool loaded(RecapHistoryScreen& s, std::size_t previews) {
        return s.wordChart() && s.stackChart() && s.previews().size() == previews;
    }
    int backs = 0;
};

TEST_F(RecapHistoryUiTest, ChartsChipsAndPreviewsInBothThemesNarrowAndWide) {
    seedFixture();
    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        // The theme is applied before the screen is built, and each of the four combinations gets
        // a new screen.
        design::ThemeRuntime::instance().apply(mode, false);
        const std::string theme = mode == design::AppThemeMode::softWhite ? "light" : "dark";
        for (const int width : {500, 1600}) {
            auto& history = screen();
            auto& window = show(history, width, 1100);
            ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));
            // March 2026 under "Month": 31 bars, the last day with words active.
            EXPECT_EQ(history.wordChart()->barCount(), 31u);
            // Bars count from zero, so bar 13 is March 14.
            EXPECT_EQ(history.wordChart()->activeBar(), 13u);
            EXPECT_EQ(history.wordChart()->detailText(), "March 14, 2026\nWords added: 218");
            EXPECT_EQ(history.wordChart()->axisMaximum(), 500);
            EXPECT_TRUE(findLabel(history, "Word count (Month)"));
            // Newest period first: the month card stands at its first day.
            auto* first = dynamic_cast<RecapHistoryCardPreview*>(history.previews()[0]);
            auto* last = dynamic_cast<RecapHistoryCardPreview*>(history.previews()[2]);
            // A preview of another type would cast to null; the assertion ends the test before it
            // is dereferenced.
            ASSERT_TRUE(first && last);
            EXPECT_EQ(first->card().periodStartDay, "2026-03-14");
            EXPECT_EQ(last->card().periodStartDay, "2026-02-01");
            EXPECT_TRUE(findLabel(*first, "+2 more metrics in full breakdown"));
            screenshot(window, "history-" + std::string(width == 500 ? "narrow" : "wide") + "-" +
                                   theme + ".png");
        }
    }
}

// The chips narrow the list and the range changes the charts; neither may disturb the other's
// selection.
TEST_F(RecapHistoryUiTest, ChipsFilterTheListAndRangeChangesKeepTheSelection) {
    seedFixture();
    auto& history = screen();
    show(history, 900, 1000);
    ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));

    findButton(history, "Month")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return history.previews().size() == 1; }));
    EXPECT_EQ(history.effectiveFilter(), RecapPeriodType::month);
    // A period that is not offered behaves as "All".
    history.setSelectedPeriod(RecapPeriodType::week);
    EXPECT_EQ(history.effectiveFilter(), std::nullopt);
    // The list held one preview until now, so reaching three shows that it was filled again.
    ASSERT_TRUE(pumpUntil([&] { return history.previews().size() == 3; }));

    // Kept to compare after the switch: the year view must not lose the month chosen for the month
    // view.
    const CivilDay month = history.selectedMonth();
    history.setTrendRange(RecapWordTrendRange::eachYear);
    ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));
    EXPECT_TRUE(findLabel(history, "Word count (Year)"));
    EXPECT_TRUE(findLabel(history, "Database development (Year)"));
    // One bar per day: 2026 is no leap year.
    EXPECT_EQ(history.wordChart()->barCount(), 365u);
    int width = 0, height = 0;
    // This reads the height the chart asks for, not the one it was given, so the window's size
    // does not matter.
    history.wordChart()->get_size_request(width, height);
    EXPECT_EQ(height, 286);
    EXPECT_EQ(history.selectedMonth(), month);

    // Stepping through months clamps into the data: March is the only month with points.
    history.setTrendRange(RecapWordTrendRange::eachMonth);
    ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));
    // The only month with data is both the first and the last, so neither direction has a step
    // left.
    EXPECT_FALSE(history.wordChart()->previousButton()->get_sensitive());
    EXPECT_FALSE(history.wordChart()->nextButton()->get_sensitive());
}

TEST_F(RecapHistoryUiTest, PreviousAndNextStepTheChartsThroughTheMonthsWithData) {
    seedFixture();
    // Inserted before the screen exists, so the first load already spans two months. It adds a
    // metric row but no card, which is why three previews are still expected.
    insertMetric(*database, "2026-02-10", "t-feb", "device-a", "words_added", "75");
    auto& history = screen();
    show(history, 900, 1000);
    ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));
    ASSERT_EQ(history.wordChart()->barCount(), 31u);
    ASSERT_TRUE(history.wordChart()->previousButton()->get_sensitive());
    // The screen opens on March, the last month with data, so only the way back is open.
    EXPECT_FALSE(history.wordChart()->nextButton()->get_sensitive());

    // The button's own chart is rebuilt for the new month; the click must outlive that.
    history.wordChart()->previousButton()->clicked();
    // loaded() alone would already hold for the March charts; the change from 31 to 28 bars shows
    // that February has replaced them. The chart is fetched anew on each poll because the old
    // pointer dies with the rebuild.
    ASSERT_TRUE(
        pumpUntil([&] { return loaded(history, 3) && history.wordChart()->barCount() == 28u; }));
    // A selected month is held as its first day.
    EXPECT_EQ(history.selectedMonth(), (CivilDay{2026, 2, 1}));
    EXPECT_EQ(history.wordChart()->detailText(), "February 10, 2026\nWords added: 75");
    EXPECT_FALSE(history.wordChart()->previousButton()->get_sensitive());
    EXPECT_TRUE(findLabel(history, "February 2026"));
    // Bar 9 is the tenth day, the one inserted above; a day without a row still has a bar and
    // reads 0 words.
    EXPECT_EQ(history.wordChart()->barTooltip(9), "February 10, 2026: 75 words");
    EXPECT_EQ(history.wordChart()->barTooltip(0), "February 1, 2026: 0 words");

    history.wordChart()->nextButton()->clicked();
    ASSERT_TRUE(
        pumpUntil([&] { return loaded(history, 3) && history.wordChart()->barCount() == 31u; }));
    EXPECT_EQ(history.selectedMonth(), (CivilDay{2026, 3, 1}));
    EXPECT_EQ(history.wordChart()->detailText(), "March 14, 2026\nWords added: 218");
}

// Without the fixture the database has no cards and no metrics. The list and the charts report
// this separately, so each message gets its own wait.
TEST_F(RecapHistoryUiTest, NoCardsSaysSoUnderTheCharts) {
    auto& history = screen();
    show(history, 900, 900);
    ASSERT_TRUE(pumpUntil([&] { return history.listMessage() == "No recaps yet"; }));
    EXPECT_TRUE(pumpUntil([&] { return findLabel(history, "No word activity yet"); }));
}

TEST_F(RecapHistoryUiTest, APreviewMarksItsCardViewedAndOpensItWithoutDismissActions) {
    seedFixture();
    auto& history = screen();
    show(history, 1280, 900);
    ASSERT_TRUE(pumpUntil([&] { return loaded(history, 3); }));
    // The preview is itself a button, so clicked() takes the same path as a tap. The first one is
    // the day card of March 14.
    dynamic_cast<Gtk::Button*>(history.previews()[0])->clicked();
    ASSERT_TRUE(pumpUntil([] { return recapDialog() != nullptr; }));
    // Read without waiting, so the mark must be stored by the time the sheet appears. One means
    // that no other card was marked.
    EXPECT_EQ(viewedCount(), 1);
    // The same day card does offer this action when its header badge opens it.
    EXPECT_FALSE(findButton(*recapDialog(), "Dismiss day icon"));
    findButton(*recapDialog(), "Done")->clicked();
    EXPECT_TRUE(pumpUntil([] { return recapDialog() == nullptr; }));
    // The viewed mark reaches the list again through the watched cards.
    EXPECT_TRUE(pumpUntil([&] {
        // loaded() comes first because the list may be empty while it is rebuilt, and index 0
        // would then be out of range. The preview is looked up again each time, since the old one
        // keeps its unviewed card.
        return loaded(history, 3) &&
               dynamic_cast<RecapHistoryCardPreview*>(history.previews()[0])->card().viewedAt;
    }));
}

}  // namespace
}  // namespace kestrova::recaps::testing
