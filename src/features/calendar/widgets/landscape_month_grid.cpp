/*
 * Paints a month as six rows of seven day cells and lists the entries of one day as rows. The grid
 * has no widget per day: cellRect() serves both the drawing and the hit test, so a click finds the
 * cell that was painted. setInputs() stores the data and asks for a repaint, while setDay()
 * rebuilds its rows. Both classes copy the entries they receive and hand the user's choices to the
 * screen.
 */
#include "features/calendar/widgets/landscape_month_grid.h"

#include <gtkmm/gesturelongpress.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/calendar/logic/calendar_colors.h"
#include "features/calendar/logic/week_layout.h"
#include "features/calendar/widgets/calendar_screen.h"

namespace kestrova::calendar {
namespace {

namespace dc = design::cairo;
using design::Argb;

// Measures for one cell in pixels. The field most caps the number of dots, and text is the largest
// font size of the day number.
struct CellStyle {
    double inset, badge, corner, dot, gap;
    int most;
    double text;
};

// Chooses by height alone, and each limit belongs to the larger set: 39 gives the smallest
// measures, 40 the middle ones and 64 the largest. A height of 50 gives an inset of 4, a badge of
// 20 and dots of 6 with gaps of 3.
CellStyle cellStyle(double h) {
    if (h < 40) {
        return {2, 16, 5, 3, 1.5, 6, 10};
    }
    if (h < 64) {
        return {4, 20, 6, 6, 3, 6, 11};
    }
    return {6, 26, 8, 9, 4, 8, 12};
}

constexpr std::array<const char*, 7> kLetters = {"M", "T", "W", "T", "F", "S", "S"};

}  // namespace

LandscapeMonthGrid::LandscapeMonthGrid(CalendarZone zone, DateTime month, CalendarScreen& screen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      zone_(std::move(zone)),
      screen_(screen),
      month_(month),
      selectedDay_(month) {
    set_name("landscape-month-grid");
    title_.set_xalign(0);
    title_.set_margin_start(6);
    letters_.set_size_request(-1, 16);
    letters_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // The 12 is a margin of 6 on both sides. At a width of 712 each letter gets 100, and the
        // first is centred at 56.
        const double w = (letters_.get_allocated_width() - 12) / 7.0;
        design::TextSpec s;
        s.size = 12;
        s.weight = 600;
        for (int i = 0; i < 7; ++i) {
            design::drawText(*this, cr, kLetters[static_cast<std::size_t>(i)], s,
                             design::ThemeRuntime::instance().drawn().scheme.onSurface,
                             6 + w * i + w / 2, 8, design::TextAnchor::center);
        }
        return true;
    });
    cells_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        draw(cr);
        return true;
    });
    press_ = Gtk::GestureMultiPress::create(cells_);
    press_->signal_released().connect([this](int, double x, double y) {
        for (int i = 0; i < 42; ++i) {
            const auto r = cellRect(i);
            // Each cell is widened by 3 on every side, half of the gap of 6, so a click between
            // two cells still reaches a day. The first match wins.
            if (x >= r.get_x() - 3 && x < r.get_x() + r.get_width() + 3 && y >= r.get_y() - 3 &&
                y < r.get_y() + r.get_height() + 3) {
                // The index is the number of calendar days after the first day of the grid: the
                // third cell of the second row is 9.
                screen_.dateTapped(zone_.addCalendarDays(monthGridStart(zone_, month_), i));
                return;
            }
        }
    });
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(letters_, Gtk::PACK_SHRINK);
    pack_start(cells_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

// Must run before the grid has anything to show, since the constructor leaves the title blank and
// the entries empty. rivers_ becomes a lookup by id for the entry colours.
void LandscapeMonthGrid::setInputs(DateTime month, DateTime selectedDay,
                                   const std::vector<CalendarCommitmentEntry>& entries,
                                   const std::vector<db::River>& rivers) {
    month_ = month;
    selectedDay_ = selectedDay;
    entries_ = entries;
    rivers_.clear();
    for (const auto& r : rivers) {
        rivers_.emplace(r.id, r);
    }
    const DateTimeParts p = zone_.parts(month);
    title_.set_markup("<b>" + std::string(monthName(p.month)) + " " + std::to_string(p.year) +
                      "</b>");
    cells_.queue_draw();
}

// The 36 is six gaps between columns, the 30 five gaps between rows, and each 12 the two outer
// margins. An area of 748 by 342 gives cells of 100 by 50, and index 9, column 2 of row 1, starts
// at x 218 and y 62. The height never falls below 1, however small the area.
Gdk::Rectangle LandscapeMonthGrid::cellRect(int index) const {
    const double w = (cells_.get_allocated_width() - 36 - 12) / 7.0;
    const double h = (cells_.get_allocated_height() - 30 - 12) / 6.0;
    return Gdk::Rectangle(static_cast<int>(6 + index % 7 * (w + 6)),
                          static_cast<int>(6 + index / 7 * (h + 6)), static_cast<int>(w),
                          static_cast<int>(std::max(h, 1.0)));
}

void LandscapeMonthGrid::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const std::vector<DateTime> days = monthGridDates(zone_, month_);
    const DateTime today = DateTime::now();
    const DateTimeParts shown = zone_.parts(month_);
    for (int i = 0; i < static_cast<int>(days.size()); ++i) {
        const DateTime& day = days[static_cast<std::size_t>(i)];
        const DateTimeParts p = zone_.parts(day);
        const auto r = cellRect(i);
        const double x = r.get_x(), y = r.get_y(), w = r.get_width(), h = r.get_height();
        const CellStyle s = cellStyle(h);
        dc::roundedRect(cr, x, y, w, h, 12);
        if (zone_.isSameDay(day, selectedDay_)) {
            dc::setColor(cr, design::withOpacity(theme.scheme.primary, 0.18));
            // Keeps the path, because the border below is stroked along it; a plain fill would
            // clear it.
            cr->fill_preserve();
        }
        cr->set_line_width(1);
        dc::setColor(cr, design::withOpacity(theme.scheme.onSurface, theme.isDark() ? 0.18 : 0.1));
        cr->stroke();
        // Badge and number shrink with a low cell. A height of 18 leaves 14 inside the insets, so
        // the badge is 14 instead of 16 and the font 8.4 instead of 10.
        const double inner = std::max(0.0, h - 2 * s.inset);
        const double badge = std::min(s.badge, inner);
        Argb text = p.month == shown.month ? theme.scheme.onSurface
                                           : design::withOpacity(theme.scheme.onSurface, 0.35);
        if (zone_.isSameDay(day, today)) {
            dc::roundedRect(cr, x + s.inset, y + s.inset, badge, badge,
                            std::min(s.corner, badge / 2));
            dc::setColor(cr, theme.scheme.primary);
            cr->fill();
            // Replaces the colour chosen above, so today stays readable on its filled badge even
            // when it belongs to a neighbouring month.
            text = theme.scheme.onPrimary;
        }
        design::TextSpec ts;
        ts.size = std::min(s.text, std::max(6.0, badge * 0.6));
        ts.weight = 700;
        design::drawText(*this, cr, std::to_string(p.day), ts, text, x + s.inset + badge / 2,
                         y + s.inset + badge / 2, design::TextAnchor::center);
        // Collects distinct colours, not entries, in order of first appearance: three entries in
        // two colours give two dots.
        std::vector<Argb> colors;
        for (const auto& e : entries_) {
            if (entryIsOnDay(e, zone_, day)) {
                const Argb c = entryColor(e, rivers_, theme.scheme.primary);
                if (std::find(colors.begin(), colors.end(), c) == colors.end()) {
                    colors.push_back(c);
                }
            }
        }
        // A row of n dots has only n - 1 gaps, so one gap is added to the width before dividing. A
        // cell of 100 by 50 gives 95 / 9, room for 10 dots, and the cap of 6 decides. A very
        // narrow cell can give zero or less, which the test below catches.
        const int fit = static_cast<int>(std::floor((w - 2 * s.inset + s.gap) / (s.dot + s.gap)));
        const int count = std::min({s.most, fit, static_cast<int>(colors.size())});
        // The dots need their own height and 2 pixels of space under the badge. A cell 24 high has
        // 20 inside but needs 16 + 3 + 2 = 21, so it shows none.
        if (count > 0 && inner >= badge + s.dot + 2) {
            for (int k = 0; k < count; ++k) {
                dc::setColor(cr, colors[static_cast<std::size_t>(k)]);
                cr->arc(x + s.inset + k * (s.dot + s.gap) + s.dot / 2, y + h - s.inset - s.dot / 2,
                        s.dot / 2, 0, 2 * M_PI);
                cr->fill();
            }
        }
    }
}

LandscapeDayList::LandscapeDayList(CalendarZone zone, CalendarScreen& screen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), zone_(std::move(zone)), screen_(screen) {
    set_name("landscape-day-list");
    set_border_width(8);
    heading_.set_xalign(0);
    empty_.set_opacity(0.6);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(list_);
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // setDay() appends one row per element of shown_ in the same order, so the row index is
        // also the index of the entry.
        const auto i = static_cast<std::size_t>(row->get_index());
        if (i < shown_.size()) {
            // Copied so that the argument stays valid even if the call leads to setDay(), which
            // clears shown_.
            const CalendarCommitmentEntry entry = shown_[i];
            screen_.showEventDetails(entry);
        }
    });
    pack_start(heading_, Gtk::PACK_SHRINK);
    pack_start(empty_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void LandscapeDayList::setDay(DateTime day, const std::vector<CalendarCommitmentEntry>& entries) {
    const DateTimeParts p = zone_.parts(day);
    heading_.set_markup("<b>" + std::string(weekdayAbbreviation(p.weekday)) + " · " +
                        std::to_string(p.day) + " " + std::string(shortMonthName(p.month)) +
                        "</b>");
    shown_.clear();
    for (const auto* e : entriesOfDay(entries, zone_, day)) {
        // Stores copies rather than the pointers, because a row can be activated long after the
        // caller's entries are gone.
        shown_.push_back(*e);
    }
    // The rows are the list's own; removing them lets GTK release them.
    for (Gtk::Widget* child : list_.get_children()) {
        list_.remove(*child);
    }
    const Argb primary = design::ThemeRuntime::instance().drawn().scheme.primary;
    for (const auto& e : shown_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_border_width(4);
        auto* bar = Gtk::make_managed<Gtk::DrawingArea>();
        bar->set_size_request(4, 36);
        // The colour is fixed when the row is built and captured by value, so a change of theme
        // reaches the bars with the next setDay().
        const Argb color = monthEntryColor(e, primary);
        bar->signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
            dc::roundedRect(cr, 0, 0, 4, 36, 2);
            dc::setColor(cr, color);
            cr->fill();
            return true;
        });
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_markup("<b>" + Glib::Markup::escape_text(e.displayTitle()) + "</b>");
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        const auto t = e.timing(zone_);
        std::string time;
        // An entry that is only due reads as all-day. A timed one without an end shows just its
        // start, and one with neither leaves the label empty.
        if (t.isAllDay || t.isDueOnly) {
            time = "All-day";
        } else if (t.start) {
            time = formatHourMinute(zone_, *t.start);
            if (t.end) {
                time += "\n" + formatHourMinute(zone_, *t.end);
            }
        }
        auto* times = Gtk::make_managed<Gtk::Label>(time);
        times->set_justify(Gtk::JUSTIFY_RIGHT);
        row->pack_start(*bar, Gtk::PACK_SHRINK);
        row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        row->pack_end(*times, Gtk::PACK_SHRINK);
        list_.append(*row);
    }
    // New rows start hidden and need this call. The two lines below then show either the empty
    // text or the list, never both.
    list_.show_all();
    empty_.set_visible(shown_.empty());
    scroller_.set_visible(!shown_.empty());
}

}  // namespace kestrova::calendar
