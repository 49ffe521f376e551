// The calendar screen over a fixture week (3 to 9 March 2025) in a real window.
#pragma once

#include <gtkmm/popover.h>

#include "../board_ui/board_ui_support.h"
#include "features/calendar/widgets/calendar_pager.h"
#include "features/calendar/widgets/calendar_screen.h"
#include "features/calendar/widgets/edit_time_dialog.h"
#include "features/calendar/widgets/week_calendar_view.h"
#include "features/calendar/widgets/week_event_card.h"

namespace kestrova::calendar {
namespace testing {

using board::testing::BoardUiTest;
using board::testing::ScreenRig;
using board::testing::screenshot;
using board::testing::wait;

// Builds a local time in March 2025, the month of the fixture week, so at(4, 9, 30) is Tuesday 4
// March, 09:30.
inline DateTime at(int d, int h, int m = 0) {
    return DateTime::localFrom(2025, 3, d, h, m);
}

// Ids of the rows that tests look up again; `fill` overwrites the zeros. "Lunch with Sam" and
// "Offsite" are made too, but their ids are dropped.
struct Fixture {
    std::int64_t standup = 0, review = 0, deadline = 0, river = 0;
};

class CalendarUi : public BoardUiTest {
  protected:
    // Waits for each write before starting the next. The river comes first because two of the
    // notes need its id.
    Fixture fill(ScreenRig& rig) {
        Fixture f;
        f.river = wait(rig.rivers().createRiver("Work", 0xFF3F7FBF));
        const auto note = [&](const char* title, DateTime s, DateTime e,
                              std::optional<std::int64_t> river) {
            notes::NewThoughtFields fields;
            fields.startDate = s;
            fields.endDate = e;
            fields.riverId = river;
            return wait(rig.notes().create(title, fields));
        };
        f.standup = note("Planning", at(4, 9), at(4, 10), f.river);
        f.review = note("Design review", at(4, 9, 30), at(4, 11), std::nullopt);
        note("Lunch with Sam", at(5, 12), at(5, 13), std::nullopt);
        note("Offsite", at(6, 15), at(7, 11), f.river);
        // With a due date and neither start nor end, this note is a deadline at 17:00 on the 7th
        // rather than a tile.
        notes::NewThoughtFields due;
        due.dueDate = at(7, 17);
        f.deadline = wait(rig.notes().create("Report", due));
        return f;
    }

    // Returns a reference to a screen that the rig owns, so it must not be used after the rig is
    // gone. A std::nullopt focus is passed on as it is.
    CalendarScreen& open(ScreenRig& rig, std::optional<DateTime> focus = at(4, 0)) {
        CalendarHost host;
        host.showToast = [this](Gtk::Widget&, const std::string& m, bool) { toasts.push_back(m); };
        // Runs after `showToast` is set and before the host is moved away, so a test can add
        // callbacks or replace that one.
        if (dressHost) {
            dressHost(host);
        }
        CalendarScreenInputs inputs;
        inputs.focusDate = focus;
        auto screen = std::make_unique<CalendarScreen>(rig.container(), std::move(host), inputs);
        auto& ref = *screen;
        rig.show(std::move(screen));
        // GTK reports a width of 1 before the first allocation, and tile positions mean nothing
        // until then. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return ref.loaded() && ref.get_allocated_width() > 1; }, 10000));
        gtk_test::pump(300);
        return ref;
    }

    // The grid point (in the grid's coordinates) of a time on a day column.
    static std::pair<int, int> pointOf(WeekCalendarView& view, int column, double hour) {
        // The half column lands in the middle of the day. Hours may be fractions: 9.5 at 60 pixels
        // an hour gives y = 570, counted from the top of the grid's content and not of the visible
        // part.
        return {static_cast<int>(view.geometry().gutterWidth + view.dayWidth() * (column + 0.5)),
                static_cast<int>(hour * view.geometry().hourHeight)};
    }

    void scrollTo(WeekCalendarView& view, double hour) {
        view.scrollToHour(hour);
        gtk_test::pump(150);
    }

    // Messages in the order they were shown, the newest at the back.
    std::vector<std::string> toasts;
    // Fills in more of the host before `open` makes the screen.
    std::function<void(CalendarHost&)> dressHost;
};

}  // namespace testing
}  // namespace kestrova::calendar
