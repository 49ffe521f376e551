// MonthCalendarView: one month as six drawn week rows, Monday to Sunday. Multi-day entries and
// deadlines are bars across the cells (dragged sideways they move by whole days); entries
// within one day are listed in their cell, or shown as dots when the cell is small. A tap on a
// day opens it in the day view (compact layout), a double click creates an event at 09:00,
// "+n more" opens the day's sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

#include <optional>
#include <vector>

#include "features/calendar/logic/month_layout.h"

namespace kestrova::calendar {

class CalendarScreen;

class MonthCalendarView : public Gtk::Box {
  public:
    MonthCalendarView(CalendarZone zone, DateTime month, CalendarScreen& screen, bool showHeader);

    void setMonth(DateTime month);
    void setEntries(std::vector<CalendarCommitmentEntry> entries,
                    std::optional<std::int64_t> selectedId);
    const DateTime& gridStart() const { return gridStart_; }
    Gtk::DrawingArea& grid() { return grid_; }
    // A cell's rectangle in the grid's coordinates (index 0 ... 41).
    Gdk::Rectangle cellRect(int index) const;
    std::optional<Gdk::Rectangle> barRect(std::int64_t entryId, int row) const;
    // What a full cell draws: the bars crossing it in shown lanes, its listed timed entries, the
    // count its "+N more" names (bars left out included) and the bottom of what it draws, in the
    // grid's coordinates.
    struct CellShown {
        std::vector<std::int64_t> bars;
        std::vector<std::int64_t> timed;
        std::size_t more = 0;
        double bottom = 0;
    };
    CellShown cellShown(int index);

  private:
    // A full cell's timed rows: where they start, the heights of those listed, and how many
    // entries (timed and bars the row leaves out) its "+N more" names.
    struct CellPlan {
        double top = 0;
        std::vector<double> heights;
        std::size_t more = 0;
    };
    CellPlan planCell(int index, const std::vector<AllDayPlacement>& rowBars, int lanes, double w,
                      double h);
    struct Hit {
        const CalendarCommitmentEntry* entry = nullptr;
        bool isBar = false;
        bool more = false;
        int cell = -1;
    };
    Hit hitAt(double x, double y);
    // The heights of a day's first timed rows in a cell `w` wide: a title takes up to two lines.
    std::vector<double> timedRowHeights(const std::vector<const CalendarCommitmentEntry*>& timed,
                                        double w);
    void draw(const Cairo::RefPtr<Cairo::Context>& cr);
    void openDaySheet(int cell);
    double rowHeight() const { return grid_.get_allocated_height() / 6.0; }
    double columnWidth() const { return grid_.get_allocated_width() / 7.0; }
    // The line a full cell keeps under its bars for "+N more"; a compact cell has none (its
    // tap opens the day).
    double moreLine() const { return columnWidth() - 12 < 72 || rowHeight() - 8 < 86 ? 0 : 18; }
    // The bar lanes week row `row` shows; a compact row keeps the foot of its cells clear for
    // their dots when a day of it has timed entries.
    int shownLanes(int row, const std::vector<AllDayPlacement>& rowBars) const;

    CalendarZone zone_;
    CalendarScreen& screen_;
    DateTime month_;
    DateTime gridStart_;
    std::vector<CalendarCommitmentEntry> entries_;
    std::optional<std::int64_t> selectedId_;
    MonthData data_;

    std::optional<CalendarCommitmentEntry> dragged_;
    DateTime dragStart_, dragEnd_;
    int dayShift_ = 0;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::DrawingArea weekdays_;
    Gtk::DrawingArea grid_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
    Glib::RefPtr<Gtk::GestureLongPress> longPress_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
};

}  // namespace kestrova::calendar
