// The month view, the folder drawer, the sheets and external rows on the fixture week: a bar
// dragged one day keeps its deadline's time, a bar pressed and released writes nothing, an
// external tile refuses to move, a drawer tap hides a folder, and the sheets' texts.
#include <gtkmm/entry.h>

#include "calendar_ui_support.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/calendar/widgets/entry_sheet.h"
#include "features/calendar/widgets/month_calendar_view.h"
#include "features/calendar/widgets/river_drawer.h"

namespace kestrova::calendar {
namespace {

using namespace testing;

void seedExternal(ScreenRig& rig) {
    auto db = rig.container().read(databaseProvider);
    wait(db->customInsert(
        "INSERT INTO external_events (id, provider, account_ref_id, calendar_ref_id,"
        " provider_event_id, title, start_at, end_at) VALUES (42, 'microsoft', 1, 1, 'e', 'Sync',"
        " ?, ?)",
        {db::toSqlValue(at(5, 14)), db::toSqlValue(at(5, 15))},
        {db::TableUpdate{"external_events"}}));
    wait(db->customInsert(
        "INSERT INTO external_event_attendees (external_event_id, email, display_name) VALUES"
        " (42, 'ann@example.org', 'Ann'), (42, 'bo@example.org', '  ')",
        {}, {db::TableUpdate{"external_event_attendees"}}));
    wait(db->customInsert("UPDATE external_events SET title = title WHERE id = 42", {},
                          {db::TableUpdate{"external_events"}}));
}

const CalendarCommitmentEntry* entryTitled(CalendarScreen& screen, const std::string& title) {
    for (const auto& e : screen.entries()) {
        if (e.displayTitle() == title) {
            return &e;
        }
    }
    return nullptr;
}

void drag(GtkWidget* widget, int x, int y, int dx, int dy) {
    gtk_test::pointerTo(widget, x, y);
    gtk_test::button(true);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        gtk_test::pointerTo(widget, x + dx * i / steps, y + dy * i / steps);
    }
    gtk_test::button(false);
}

TEST_F(CalendarUi, MonthBarDraggedOneDayKeepsTheDeadlineTimeAndAPressWritesNothing) {
    ScreenRig rig("calendar-month", 1200, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    screen.setViewMode(CalendarViewMode::month);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
    gtk_test::pump(300);
    auto& month = *screen.monthView();
    EXPECT_EQ(month.gridStart(), at(3, 0) - std::chrono::hours(24 * 7));
    screenshot(rig.window(), "calendar-light-month");
    const auto bar = month.barRect(f.deadline, 1);
    ASSERT_TRUE(bar);
    GtkWidget* grid = GTK_WIDGET(month.grid().gobj());
    const auto version = rig.thought(f.deadline)->version;
    drag(grid, bar->get_x() + 10, bar->get_y() + 8, 2, 0);
    gtk_test::pump(800);  // past the double-click time, so the next press is a new one
    EXPECT_EQ(rig.thought(f.deadline)->version, version);
    drag(grid, bar->get_x() + 10, bar->get_y() + 8, bar->get_width(), 0);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(f.deadline)->dueDate == at(8, 17); }, 5000));
}

// A title too long for its cell wraps to a second line, and the rows below move down with it:
// a press on that second line selects the long entry, not the one listed after it.
TEST_F(CalendarUi, AWrappedMonthRowKeepsItsSecondLine) {
    ScreenRig rig("calendar-month-rows", 1200, 800);
    fill(rig);
    const auto note = [&](const char* title, int hour) {
        notes::NewThoughtFields fields;
        fields.startDate = at(11, hour);
        fields.endDate = at(11, hour + 1);
        return wait(rig.notes().create(title, fields));
    };
    const auto longOne = note("Quarterly planning with the whole team", 9);
    note("Short", 10);
    auto& screen = open(rig);
    screen.setViewMode(CalendarViewMode::month);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
    gtk_test::pump(300);
    auto& month = *screen.monthView();
    const Gdk::Rectangle cell = month.cellRect(15);  // Tuesday 11 March
    // The first row's second line: 4 + 26 + 2 below the cell's top, then past one 18 px line.
    gtk_test::pointerTo(GTK_WIDGET(month.grid().gobj()), cell.get_x() + 60,
                        cell.get_y() + 4 + 26 + 2 + 22);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.selectedThoughtId() == longOne; }, 3000));
    screenshot(rig.window(), "calendar-month-wrapped-row");
}

// Six entries on one day in a small month grid: as many rows as the cell holds, then the
// "+N more" line inside the cell, not cut off below it.
TEST_F(CalendarUi, ADayWithMoreEntriesThanItsCellHoldsSaysHowManyMore) {
    ScreenRig rig("calendar-month-more", 1200, 800);
    fill(rig);
    for (int i = 0; i < 6; ++i) {
        notes::NewThoughtFields fields;
        fields.startDate = at(11, 8 + i);
        fields.endDate = at(11, 9 + i);
        wait(rig.notes().create("Meeting " + std::to_string(i + 1), fields));
    }
    auto& screen = open(rig);
    screen.setViewMode(CalendarViewMode::month);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
    gtk_test::pump(300);
    screenshot(rig.window(), "calendar-month-more-entries");
}

// Nine entries on one day, four of them deadlines: the cell draws the bars and rows it holds,
// each whole inside the cell, and "+N more" names every one left out, bars included, in both
// themes and at a narrow and a wide window.
TEST_F(CalendarUi, ADayOfDeadlinesAndMeetingsShowsWhatItsCellHoldsAndCountsTheRest) {
    for (const auto& [mode, theme] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                      std::pair{design::AppThemeMode::softDark, "dark"}}) {
        design::ThemeRuntime::instance().apply(mode, false);
        ScreenRig rig(std::string("calendar-month-nine-") + theme, 1600, 900);
        for (int i = 0; i < 4; ++i) {
            notes::NewThoughtFields due;
            due.dueDate = at(19, 17);
            wait(rig.notes().create("Deadline " + std::to_string(i + 1), due));
        }
        for (int i = 0; i < 5; ++i) {
            notes::NewThoughtFields fields;
            fields.startDate = at(19, 8 + i);
            fields.endDate = at(19, 9 + i);
            wait(rig.notes().create("Meeting " + std::to_string(i + 1), fields));
        }
        auto& screen = open(rig, at(19, 0));
        screen.setViewMode(CalendarViewMode::month);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
        auto& month = *screen.monthView();
        const int cell = 23;  // Wednesday 19 March
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                const auto shown = month.cellShown(cell);
                return shown.bars.size() + shown.timed.size() + shown.more == 9;
            },
            5000))
            << "bars " << month.cellShown(cell).bars.size() << " rows "
            << month.cellShown(cell).timed.size() << " more " << month.cellShown(cell).more;
        const auto shown = month.cellShown(cell);
        const Gdk::Rectangle rect = month.cellRect(cell);
        EXPECT_GT(shown.more, 0U);
        EXPECT_FALSE(shown.bars.empty());
        EXPECT_LE(shown.bottom, rect.get_y() + rect.get_height() + 1.0)
            << "something drawn past the cell's bottom";
        screenshot(rig.window(), std::string("calendar-month-nine-") + theme + "-1600");
    }
    // Narrow (500 pixels), in the month of a phone's calendar: a five-day and a three-day entry
    // show on their days, inside their weeks.
    for (const auto& [mode, theme] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                      std::pair{design::AppThemeMode::softDark, "dark"}}) {
        design::ThemeRuntime::instance().apply(mode, false);
        ScreenRig rig(std::string("calendar-month-narrow-") + theme, 500, 900);
        notes::NewThoughtFields five;
        five.startDate = at(17, 9);
        five.endDate = at(21, 17);
        const auto trip = wait(rig.notes().create("Field trip", five));
        notes::NewThoughtFields three;
        three.startDate = at(25, 9);
        three.endDate = at(27, 17);
        const auto fair = wait(rig.notes().create("Book fair", three));
        auto& screen = open(rig, at(19, 0));
        screen.toggleMobileMode();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
        auto& month = *screen.monthView();
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return month.grid().get_allocated_width() > 1; }, 3000));
        gtk_test::drawNow(month.grid());
        for (int row = 0; row < 6; ++row) {
            if (const auto bar = month.barRect(trip, row)) {
                const auto cell = month.cellRect(row * 7);
                EXPECT_LE(bar->get_y() + bar->get_height(), cell.get_y() + cell.get_height())
                    << theme << ": the five-day bar lies below its week";
            }
        }
        EXPECT_TRUE(month.barRect(trip, 3)) << theme << ": the five-day entry is not drawn";
        EXPECT_TRUE(month.barRect(fair, 4)) << theme << ": the three-day entry is not drawn";
        screenshot(rig.window(), std::string("calendar-month-narrow-") + theme + "-500");
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// A wide month narrowed to a phone's window, short enough that its cells turn compact: entries
// that began in the previous month and in the previous week are drawn on their days in both
// week rows they cross, and the bars of a day with meetings end above the cell's dots.
TEST_F(CalendarUi, AMonthNarrowedFromWideDrawsEveryBarOnItsDaysAboveTheDots) {
    for (const auto& [mode, theme] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                      std::pair{design::AppThemeMode::softDark, "dark"}}) {
        design::ThemeRuntime::instance().apply(mode, false);
        ScreenRig rig(std::string("calendar-month-narrowed-") + theme, 1600, 900);
        notes::NewThoughtFields five;
        five.startDate = DateTime::localFrom(2025, 2, 27, 9, 0);
        five.endDate = at(3, 17);
        const auto trip = wait(rig.notes().create("Field trip", five));
        notes::NewThoughtFields three;
        three.startDate = at(16, 9);
        three.endDate = at(18, 17);
        const auto fair = wait(rig.notes().create("Book fair", three));
        for (int i = 0; i < 2; ++i) {
            notes::NewThoughtFields due;
            due.dueDate = at(19, 17);
            wait(rig.notes().create("Deadline " + std::to_string(i + 1), due));
            notes::NewThoughtFields meeting;
            meeting.startDate = at(19, 9 + i);
            meeting.endDate = at(19, 10 + i);
            wait(rig.notes().create("Meeting " + std::to_string(i + 1), meeting));
        }
        auto& screen = open(rig, at(19, 0));
        screen.setViewMode(CalendarViewMode::month);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
        rig.window().resize(500, 640);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return screen.layout() == CalendarLayout::compactDay; }, 5000));
        screen.toggleMobileMode();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
        auto& month = *screen.monthView();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return month.grid().get_allocated_width() > 1 &&
                       month.cellRect(0).get_width() - 12 < 72;
            },
            3000))
            << theme << ": the month's cells are not compact at 500 pixels";
        gtk_test::drawNow(month.grid());
        // The grid starts on Monday 24 February: the trip lies in rows 0 and 1, the fair in 2
        // and 3.
        for (const auto& [entry, row, title] :
             {std::tuple{trip, 0, "the trip's start"}, std::tuple{trip, 1, "the trip's end"},
              std::tuple{fair, 2, "the fair's start"}, std::tuple{fair, 3, "the fair's end"}}) {
            EXPECT_TRUE(month.barRect(entry, row)) << theme << ": " << title << " is not drawn";
        }
        const Gdk::Rectangle cell = month.cellRect(23);  // Wednesday 19 March
        for (const auto id : month.cellShown(23).bars) {
            const auto bar = month.barRect(id, 3);
            ASSERT_TRUE(bar);
            EXPECT_LE(bar->get_y() + bar->get_height(), cell.get_y() + cell.get_height() - 9)
                << theme << ": a bar covers the day's dots";
        }
        EXPECT_FALSE(month.cellShown(23).bars.empty());
        screenshot(rig.window(), std::string("calendar-month-narrowed-") + theme + "-500");
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// A bar across a day pushes that day's timed rows below it: a press just under the bar picks the
// timed entry it no longer covers.
TEST_F(CalendarUi, MonthBarsLeaveTheTimedRowsUncovered) {
    ScreenRig rig("calendar-month-bars", 1200, 800);
    fill(rig);
    notes::NewThoughtFields span;
    span.startDate = at(10, 8);
    span.endDate = at(12, 18);
    wait(rig.notes().create("Budget 2027 draft", span));
    notes::NewThoughtFields call;
    call.startDate = at(11, 9, 25);
    call.endDate = at(11, 10);
    const auto landlord = wait(rig.notes().create("Call with landlord", call));
    auto& screen = open(rig);
    screen.setViewMode(CalendarViewMode::month);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.monthView() != nullptr; }, 3000));
    gtk_test::pump(300);
    auto& month = *screen.monthView();
    const Gdk::Rectangle cell = month.cellRect(15);  // Tuesday 11 March
    ASSERT_GE(cell.get_height(), 92) << "the bar's top is then 32";
    screenshot(rig.window(), "calendar-month-bar-over-day");
    // Bar 32..52 below the cell's top; the timed row from 54.
    gtk_test::pointerTo(GTK_WIDGET(month.grid().gobj()), cell.get_x() + 60, cell.get_y() + 60);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.selectedThoughtId() == landlord; }, 3000));
}

TEST_F(CalendarUi, ExternalTilesRefuseToMoveAndShowTheirReadOnlySheet) {
    ScreenRig rig("calendar-external", 1200, 800);
    fill(rig);
    seedExternal(rig);
    auto& screen = open(rig);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return entryTitled(screen, "Sync") != nullptr; }, 5000));
    auto& view = *screen.weekView();
    view.scrollToHour(12);
    gtk_test::pump(150);
    const auto rect = view.tileRect(-42);
    ASSERT_TRUE(rect);
    drag(GTK_WIDGET(view.grid().gobj()), rect->get_x() + 10, rect->get_y() + 10, 0, 60);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 3000));
    EXPECT_EQ(toasts.back(), "External events are read-only");
    EXPECT_FALSE(view.isMoving());
    EXPECT_EQ(entryTitled(screen, "Sync")->external->startAt, at(5, 14));

    screen.showEventDetails(*entryTitled(screen, "Sync"));
    ASSERT_NE(screen.sheet(), nullptr);
    EXPECT_TRUE(screen.sheet()->isExternal());
    gtk_test::pump(200);
    screenshot(rig.window(), "calendar-external-sheet");
}

TEST_F(CalendarUi, ADrawerTapHidesAFoldersEntriesAndTheQuickSheetUsesAHintForNoTitle) {
    ScreenRig rig("calendar-drawer", 1200, 800);
    const Fixture f = fill(rig);
    notes::NewThoughtFields fields;
    fields.startDate = at(6, 9);
    fields.endDate = at(6, 10);
    const auto untitled = wait(rig.notes().create("", fields));
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    ASSERT_TRUE(view.tileRect(f.standup));
    view.toggleRiver(f.river);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !view.tileRect(f.standup); }, 5000));
    EXPECT_FALSE(view.tileRect(f.standup));
    EXPECT_TRUE(view.tileRect(f.review));

    const CalendarCommitmentEntry* entry = nullptr;
    for (const auto& e : screen.entries()) {
        if (e.id() == untitled) {
            entry = &e;
        }
    }
    ASSERT_NE(entry, nullptr);
    screen.showEventDetails(*entry);
    ASSERT_NE(screen.sheet(), nullptr);
    EXPECT_EQ(screen.sheet()->titleField().get_text(), "");
    EXPECT_EQ(screen.sheet()->titleField().get_placeholder_text(), "Untitled");
    screen.sheet()->applyTitle();  // an untouched field saves nothing
    gtk_test::pump(200);
    EXPECT_FALSE(rig.thought(untitled)->title.value_or("").size());
    EXPECT_EQ(screen.sheet()->timeText().get_text(), "09:00 \u2013 10:00");
    EXPECT_EQ(screen.sheet()->durationChip().get_label(), "1h");
}

TEST_F(CalendarUi, TheSelectedTilesHandleMovesOnlyTheEnd) {
    ScreenRig rig("calendar-resize", 1200, 800);
    const Fixture f = fill(rig);
    auto& screen = open(rig);
    auto& view = *screen.weekView();
    view.scrollToHour(8);
    gtk_test::pump(150);
    GtkWidget* grid = GTK_WIDGET(view.grid().gobj());
    const auto rect = view.tileRect(f.review);
    ASSERT_TRUE(rect);
    gtk_test::pointerTo(grid, rect->get_x() + rect->get_width() - 10, rect->get_y() + 10);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_EQ(view.selectedId(), f.review);
    gtk_test::pump(600);
    const int bottom = rect->get_y() + rect->get_height() - 4;
    drag(grid, rect->get_x() + rect->get_width() / 2, bottom, 0, 30);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(f.review)->endDate == at(4, 11, 30); }, 5000));
    EXPECT_EQ(rig.thought(f.review)->startDate, at(4, 9, 30));
}

TEST_F(CalendarUi, OneCorruptionNoticeAtATime) {
    ScreenRig rig("calendar-notice", 1200, 800);
    auto& screen = open(rig);
    screen.showDatabaseCorruptionNotice();
    screen.showDatabaseCorruptionNotice();
    EXPECT_TRUE(screen.corruptionNoticeVisible());
    int notices = 0;
    for (Gtk::Widget* child : screen.get_children()) {
        notices += child->get_name() == "calendar-corruption-notice" ? 1 : 0;
    }
    EXPECT_EQ(notices, 1);
    gtk_test::pump(100);
    screenshot(rig.window(), "calendar-corruption-notice");
}

}  // namespace
}  // namespace kestrova::calendar
