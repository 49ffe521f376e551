// The compact landscape month mode: a drawn grid of 42 day cells, each with its date and one
// dot per distinct entry colour of the day, and beside it the list of the selected day's
// entries (all-day first). A tap on a cell selects that day.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <vector>

#include "features/calendar/logic/month_layout.h"

namespace kestrova::calendar {

class CalendarScreen;

class LandscapeMonthGrid : public Gtk::Box {
  public:
    LandscapeMonthGrid(CalendarZone zone, DateTime month, CalendarScreen& screen);
    void setInputs(DateTime month, DateTime selectedDay,
                   const std::vector<CalendarCommitmentEntry>& entries,
                   const std::vector<db::River>& rivers);
    Gtk::DrawingArea& cells() { return cells_; }
    Gdk::Rectangle cellRect(int index) const;

  private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr);

    CalendarZone zone_;
    CalendarScreen& screen_;
    DateTime month_;
    DateTime selectedDay_;
    std::vector<CalendarCommitmentEntry> entries_;
    std::map<std::int64_t, db::River> rivers_;
    Gtk::Label title_;
    Gtk::DrawingArea letters_;
    Gtk::DrawingArea cells_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
};

class LandscapeDayList : public Gtk::Box {
  public:
    LandscapeDayList(CalendarZone zone, CalendarScreen& screen);
    void setDay(DateTime day, const std::vector<CalendarCommitmentEntry>& entries);
    const std::vector<CalendarCommitmentEntry>& shown() const { return shown_; }
    Gtk::Label& heading() { return heading_; }

  private:
    CalendarZone zone_;
    CalendarScreen& screen_;
    std::vector<CalendarCommitmentEntry> shown_;
    Gtk::Label heading_;
    Gtk::Label empty_{"No events"};
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
};

}  // namespace kestrova::calendar
