// The header badges and the card sheet as real widgets over the seeded fixture: which badges
// show, a tap that marks the card viewed and opens the sheet, the dismiss action that removes
// the badge for good, and the sheet's bodies in the light and dark themes, narrow and wide.
#include "features/recaps/widgets/recap_card_sheet.h"
#include "features/recaps/widgets/recap_header_indicators.h"
#include "features/recaps/widgets/recap_tap_reaction.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "recaps_ui_support.h"

namespace kestrova::recaps::testing {
namespace {

using ui::RecapCardSheet;
using ui::RecapHeaderIndicators;

class RecapBadgesUiTest : public RecapsUiTest {};

TEST_F(RecapBadgesUiTest, YesterdaysAndLastMonthsCardsShowTheirBadges) {
    seedFixture();
    auto* badges = Gtk::manage(
        new RecapHeaderIndicators(*container, {RecapPeriodType::day, RecapPeriodType::month}));
    auto& window = show(*badges, 200, 60);
    ASSERT_TRUE(pumpUntil([&] { return badges->dayBadge() && badges->monthBadge(); }));
    EXPECT_EQ(badges->dayBadge()->get_tooltip_text(), "Yesterday recap available");
    EXPECT_EQ(badges->monthBadge()->get_tooltip_text(), "Past month recap available");
    EXPECT_GE(badges->pulse(), 0.5);
    EXPECT_LE(badges->pulse(), 1.0);
    screenshot(window, "badges-dark.png");
}

TEST_F(RecapBadgesUiTest, NoCardsOrAPeriodSetWithoutDayShowNoBadge) {
    auto* empty = Gtk::manage(
        new RecapHeaderIndicators(*container, {RecapPeriodType::day, RecapPeriodType::month}));
    show(*empty, 200, 60);
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(empty->dayBadge());
    EXPECT_FALSE(empty->get_visible());  // takes no room in the header

    seedFixture();
    auto* monthOnly = Gtk::manage(new RecapHeaderIndicators(*container, {RecapPeriodType::month}));
    show(*monthOnly, 200, 60);
    ASSERT_TRUE(pumpUntil([&] { return monthOnly->monthBadge() != nullptr; }));
    EXPECT_FALSE(monthOnly->dayBadge());
    // The first badge list came in after the fixture: the empty view follows the cards too.
    EXPECT_TRUE(pumpUntil([&] { return empty->dayBadge() != nullptr; }));
}

// Destroyed with its parent, as a header that is rebuilt destroys it: GTK has already taken its
// frame callback away, so it asks no widget that is gone to remove it.
TEST_F(RecapBadgesUiTest, DestroyedWithItsParentItLeavesNoCriticalBehind) {
    int criticals = 0;
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &criticals);
    {
        auto parent = std::make_unique<Gtk::Box>();
        parent->pack_start(*Gtk::manage(
            new RecapHeaderIndicators(*container, {RecapPeriodType::day, RecapPeriodType::month})));
        show(*parent, 200, 60);
        pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}

TEST_F(RecapBadgesUiTest, ATapMarksViewedOpensTheSheetAndDismissRemovesTheBadge) {
    seedFixture();
    auto* badges = Gtk::manage(
        new RecapHeaderIndicators(*container, {RecapPeriodType::day, RecapPeriodType::month}));
    show(*badges, 1280, 800);
    ASSERT_TRUE(pumpUntil([&] { return badges->dayBadge() != nullptr; }));
    badges->dayBadge()->clicked();
    ASSERT_TRUE(pumpUntil([] { return recapDialog() != nullptr; }));
    EXPECT_EQ(viewedCount(), 1);
    auto* dialog = recapDialog();
    screenshot(*dialog, "sheet-day-from-badge-dark.png");
    EXPECT_TRUE(findLabel(*dialog, "Yesterday summarized"));
    EXPECT_TRUE(findLabel(*dialog, "Saturday, March 14, 2026"));
    EXPECT_FALSE(findButton(*dialog, "Dismiss month icon"));
    // Viewing alone keeps the badge.
    EXPECT_TRUE(badges->dayBadge());

    auto* dismiss = findButton(*dialog, "Dismiss day icon");
    ASSERT_TRUE(dismiss);
    dismiss->clicked();
    ASSERT_TRUE(pumpUntil([] { return recapDialog() == nullptr; }));
    EXPECT_TRUE(pumpUntil([&] { return badges->dayBadge() == nullptr; }));
    EXPECT_TRUE(badges->monthBadge());
    EXPECT_EQ(store->getBool("recap_day_indicator_dismissed:2026-03-14"), true);

    // The month badge opens February's card with its own dismiss action only.
    badges->monthBadge()->clicked();
    ASSERT_TRUE(pumpUntil([] { return recapDialog() != nullptr; }));
    EXPECT_TRUE(findButton(*recapDialog(), "Dismiss month icon"));
    EXPECT_FALSE(findButton(*recapDialog(), "Dismiss day icon"));
    findButton(*recapDialog(), "Done")->clicked();
    EXPECT_TRUE(pumpUntil([] { return recapDialog() == nullptr; }));
    EXPECT_TRUE(badges->monthBadge());  // Done is no dismissal
}

class RecapSheetUiTest : public RecapsUiTest {
  protected:
    RecapCardSheet& sheetFor(RecapCardModel card, ui::RecapCardSheetOptions options = {}) {
        auto* sheet = Gtk::manage(
            new RecapCardSheet(*container, std::move(card), options, [this] { ++closes; }));
        return *sheet;
    }
    static RecapCardModel cardOf(RecapPeriodType type, std::string start, std::string end,
                                 RecapJson stats, RecapJson highlights = RecapJson::object()) {
        RecapCardModel c;
        c.periodType = type;
        c.periodStartDay = std::move(start);
        c.periodEndDay = std::move(end);
        c.syncId = recapCardSyncIdFor(type, c.periodStartDay);
        c.stats = std::move(stats);
        c.highlights = std::move(highlights);
        return c;
    }
    int closes = 0;
};

TEST_F(RecapSheetUiTest, AQuietDayStillShowsHeaderHintAndDone) {
    auto& sheet = sheetFor(
        cardOf(RecapPeriodType::day, "2026-03-14", "2026-03-14", {{"totals", RecapJson::object()}}),
        {.showDailyDismissButton = false, .showMonthlyDismissButton = true});
    auto& window = show(sheet, 500, 700);
    EXPECT_TRUE(findLabel(sheet, "DAY RECAP"));
    EXPECT_TRUE(findLabel(sheet, "Quiet day. Just a tiny check-in."));
    EXPECT_FALSE(sheet.dismissButton());  // a day card ignores the monthly flag
    // The hint names the Settings row that Labs Recaps adds: without it the hint stays away, and
    // it comes as soon as the switch is turned on.
    ASSERT_NE(sheet.historyHint(), nullptr);
    EXPECT_EQ(findLabel(sheet, "Find all your recaps in Settings → Recaps."), sheet.historyHint());
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(sheet.historyHint()->get_visible());
    spawn(container->notifier(settings::userPreferencesProvider)->setLabsRecaps(true), "labs");
    EXPECT_TRUE(pumpUntil([&] { return sheet.historyHint()->get_visible(); }));
    screenshot(window, "sheet-day-quiet-narrow-dark.png");
    sheet.closeButton()->clicked();
    sheet.doneButton()->clicked();
    EXPECT_EQ(closes, 2);
}

TEST_F(RecapSheetUiTest, FlingsCloseDownwardsAndSidewaysFromSevenHundred) {
    auto& sheet = sheetFor(cardOf(RecapPeriodType::day, "2026-03-14", "2026-03-14", {}));
    show(sheet, 500, 700);
    const struct {
        double vx, vy;
        int closesAfter;
    } cases[] = {{0, 650, 0}, {0, 700, 1}, {0, -3000, 1}, {-700, 0, 2}, {699, 0, 2}};
    for (const auto& c : cases) {
        sheet.onDragReleased(c.vx, c.vy);
        EXPECT_EQ(closes, c.closesAfter) << c.vx << "," << c.vy;
    }
}

TEST_F(RecapSheetUiTest, WeekMonthAndDayBodiesInBothThemesNarrowAndWide) {
    seedFixture();
    const auto week = cardOf(RecapPeriodType::week, "2026-03-02", "2026-03-08",
                             {{"totals", {{"thought_archived_count", 5}}}});
    const auto monthCard = firstCard(RecapPeriodType::month);
    const auto dayCard = firstCard(RecapPeriodType::day);
    ASSERT_TRUE(monthCard && dayCard);

    for (const auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        const std::string theme = mode == design::AppThemeMode::softWhite ? "light" : "dark";
        for (const int width : {500, 1600}) {
            const std::string size = width == 500 ? "narrow" : "wide";
            auto& weekSheet = sheetFor(week);
            auto& w1 = show(weekSheet, width, 800);
            EXPECT_TRUE(findLabel(weekSheet, "WEEK RECAP"));
            EXPECT_TRUE(findLabel(weekSheet, "2026-03-02 → 2026-03-08"));
            EXPECT_TRUE(findLabel(weekSheet, "0 words written • 0 min read reading"));
            EXPECT_TRUE(findLabel(weekSheet, "Archived"));
            screenshot(w1, "sheet-week-" + size + "-" + theme + ".png");

            auto& monthSheet = sheetFor(*monthCard, {.showMonthlyDismissButton = true});
            auto& w2 = show(monthSheet, width, 800);
            EXPECT_TRUE(findLabel(monthSheet, "Short Month, Big Feelings"));
            EXPECT_TRUE(findLabel(monthSheet, "February 2026 snapshot"));
            EXPECT_TRUE(findLabel(monthSheet, "02/02 - 02/08"));
            EXPECT_TRUE(
                findLabel(monthSheet, "Lifecycle totals: 21 created • 3 archived • 1 deleted"));
            ASSERT_TRUE(monthSheet.dismissButton());
            EXPECT_TRUE(findLabel(monthSheet, "How this month compares"));
            EXPECT_TRUE(findLabel(monthSheet,
                                  "Words written: now 5200. Faded bar is last month "
                                  "(3900). Line marks your average month (4100)."));
            // Folders since removed keep the placeholder names in the race sentence.
            EXPECT_TRUE(pumpUntil([&] {
                return findLabel(monthSheet,
                                 "River race: Sensitive river stayed ahead of "
                                 "Sensitive river by 3 minutes read time.");
            }));
            screenshot(w2, "sheet-month-" + size + "-" + theme + ".png");

            auto& daySheet = sheetFor(*dayCard);
            auto& w3 = show(daySheet, width, 800);
            auto* words = findLabel(daySheet, "Words written");
            ASSERT_TRUE(words);
            // The label follows its badge: the row's free width lies between label and value.
            int x = 0, y = 0;
            words->translate_coordinates(*words->get_parent(), 0, 0, x, y);
            EXPECT_LT(x, 60) << size;
            EXPECT_TRUE(findLabel(daySheet, "9 min read"));
            EXPECT_TRUE(findLabel(
                daySheet, "Compared with your last 30 days: +12% words and -4% checkboxes."));
            // A highlight id that names no note keeps its placeholder once the lookup is back.
            EXPECT_TRUE(pumpUntil([&] { return findLabel(daySheet, "Sensitive thought"); }));
            screenshot(w3, "sheet-day-" + size + "-" + theme + ".png");
        }
    }
}

// A tap on a metric row plays its reaction (through the reaction's own input window, as the
// pointer would) and the row comes back to rest.
TEST_F(RecapSheetUiTest, ATapOnAMetricRowPlaysItsReaction) {
    const WithAnimations animated;
    seedFixture();
    auto& sheet = sheetFor(*firstCard(RecapPeriodType::day));
    show(sheet, 900, 800);
    ui::RecapTapReaction* row = nullptr;
    forEachWidget(sheet, [&](Gtk::Widget& w) {
        if (auto* r = dynamic_cast<ui::RecapTapReaction*>(&w); r && !row) {
            row = r;
        }
    });
    ASSERT_TRUE(row);
    ASSERT_TRUE(pumpUntil([&] { return row->get_mapped(); }));
    Glib::RefPtr<Gdk::Window> input;
    for (const auto& child : row->get_window()->get_children()) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(child->gobj(), &owner);
        if (owner == row->gobj()) {
            input = child;
        }
    }
    ASSERT_TRUE(input);
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.x = 20;
        event->button.y = 10;
        event->button.button = 1;
        event->button.time = GDK_CURRENT_TIME;
        dispatch(event, input, false);
    }
    // Its poses follow the frame clock (covered by the curve's own test); here: it runs, ends.
    EXPECT_TRUE(row->playing());
    EXPECT_TRUE(pumpUntil([&] { return !row->playing(); }));
    EXPECT_EQ(row->pose().scale, 1.0);
    EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace kestrova::recaps::testing
