/*
 * Draws a month as six weeks of seven day cells, with bars running across the days and timed
 * entries listed inside each cell, and turns presses on it into selection, navigation, creation
 * and moves. setMonth fixes the first day shown; setEntries rebuilds the per-day data. Drawing,
 * hit testing and the rectangle queries hold no stored layout: each works it out again from
 * gridStart_, data_ and the grid's current size. They must therefore share the same placement
 * steps and pixel numbers, or presses would land on something other than what is drawn.
 */
#include "features/calendar/widgets/month_calendar_view.h"

#include <gtkmm/dialog.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>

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
using design::withOpacity;

// Upper limit of timed entries a full-size cell lists, however tall the cell is; the others go
// into its "+N more" count.
constexpr int kShownRows = 3;
// Smallest height of a timed row in pixels, and also the height of the "+N more" line, which
// drawing, fitting and hit testing all have to agree on.
constexpr double kRowLine = 18;

// Builds a text style for both measuring and drawing. Text stays on one line unless the caller
// asks for more, and a maxWidth of 0 is what callers pass when they set no width.
design::TextSpec spec(double size, int weight, double maxWidth = 0, int lines = 1) {
    design::TextSpec s;
    s.size = size;
    s.weight = weight;
    s.maxWidth = maxWidth;
    s.maxLines = lines;
    return s;
}

}  // namespace

// gridStart_ has to be computed in the initializer list: the setMonth call at the end compares the
// month with month_, finds them equal and leaves gridStart_ as it is. It reads the member zone_,
// since the parameter has been moved from by then.
MonthCalendarView::MonthCalendarView(CalendarZone zone, DateTime month, CalendarScreen& screen,
                                     bool showHeader)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      zone_(std::move(zone)),
      screen_(screen),
      month_(month),
      gridStart_(monthGridStart(zone_, month)) {
    set_name("month-calendar-view");
    title_.set_xalign(0);
    auto* previous = Gtk::make_managed<Gtk::Button>();
    previous->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    previous->set_relief(Gtk::RELIEF_NONE);
    previous->signal_clicked().connect([this] { screen_.previousMonth(); });
    auto* next = Gtk::make_managed<Gtk::Button>();
    next->set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    next->set_relief(Gtk::RELIEF_NONE);
    next->signal_clicked().connect([this] { screen_.nextMonth(); });
    auto* today = Gtk::make_managed<Gtk::Button>("Today");
    today->set_relief(Gtk::RELIEF_NONE);
    today->signal_clicked().connect([this] { screen_.jumpToToday(); });
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_start(*previous, Gtk::PACK_SHRINK);
    header_.pack_start(*next, Gtk::PACK_SHRINK);
    header_.pack_start(*today, Gtk::PACK_SHRINK);
    header_.set_margin_bottom(4);
    // The header is built and wired either way, so setMonth can write the title without asking
    // whether the header is on display.
    if (showHeader) {
        pack_start(header_, Gtk::PACK_SHRINK);
    }
    weekdays_.set_size_request(-1, 20);
    weekdays_.set_margin_bottom(8);
    weekdays_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const auto& theme = design::ThemeRuntime::instance().drawn();
        // Columns are a seventh of the width, as in the grid below, so each name is centred over
        // its cells: at 700 px wide, the name for i = 2 is centred at 250.
        const double w = weekdays_.get_allocated_width() / 7.0;
        design::TextSpec s = spec(12, 700);
        for (int i = 0; i < 7; ++i) {
            design::drawText(*this, cr, std::string(weekdayAbbreviation(i + 1)), s,
                             theme.scheme.onSurface, w * i + w / 2, 10, design::TextAnchor::center);
        }
        return true;
    });
    pack_start(weekdays_, Gtk::PACK_SHRINK);
    // At this minimum height a row is 240 / 6 = 40 px, which gives the compact cells with dots;
    // full-size cells need at least 94 px of height.
    grid_.set_size_request(-1, 240);
    grid_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        draw(cr);
        return true;
    });
    pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);

    // The gestures are kept in members because in GTK 3 a widget doesn't own the gestures attached
    // to it; a local one would be gone when the constructor returns.
    press_ = Gtk::GestureMultiPress::create(grid_);
    press_->signal_released().connect([this](int n, double x, double y) {
        // A release while a bar is held at a nonzero day shift belongs to the move and is not a
        // click. Testing dragged_ alone would not do, since merely pressing a movable bar sets it.
        if (dragged_ && dayShift_ != 0) {
            return;
        }
        const Hit hit = hitAt(x, y);
        if (hit.entry) {
            // A double click delivers a release with n = 1 before the one with n = 2, so the entry
            // is first selected and then opened.
            if (n == 1) {
                screen_.selectEntry(*hit.entry);
                selectedId_ = hit.entry->id();
                grid_.queue_draw();
            } else if (n == 2) {
                // Works on a copy, because hit.entry is a pointer obtained through data_, which
                // setEntries rebuilds.
                const CalendarCommitmentEntry entry = *hit.entry;
                screen_.showEventDetails(entry);
            }
        } else if (hit.more && n == 1) {
            openDaySheet(hit.cell);
        } else if (hit.cell >= 0) {
            const DateTime day = zone_.addCalendarDays(gridStart_, hit.cell);
            // A single click on the free part of a cell opens the day only in the compact month
            // layout; in other layouts it does nothing. A double click creates an event at 9:00 on
            // that day.
            if (n == 1 && screen_.layout() == CalendarLayout::compactMonth) {
                screen_.openDayFromMonth(day);
            } else if (n == 2) {
                spawn(screen_.operations().createEvent(zone_.atTimeOfDay(day, {9, 0})),
                      "calendar create");
            }
        }
    });
    longPress_ = Gtk::GestureLongPress::create(grid_);
    longPress_->signal_pressed().connect([this](double x, double y) {
        const Hit hit = hitAt(x, y);
        if (hit.entry) {
            const CalendarCommitmentEntry entry = *hit.entry;
            screen_.openThoughtForEntry(entry);
        }
    });
    drag_ = Gtk::GestureDrag::create(grid_);
    drag_->signal_drag_begin().connect([this](double x, double y) {
        const Hit hit = hitAt(x, y);
        dragged_.reset();
        dayShift_ = 0;
        // Only bars can be moved: timed rows, free space and external entries leave dragged_
        // empty, and the update and end handlers then do nothing. The reset above clears whatever
        // an earlier drag left behind.
        if (!hit.entry || !hit.isBar || hit.entry->isExternal()) {
            return;
        }
        const auto t = hit.entry->timing(zone_);
        // Fallbacks give every movable entry two ends. An entry with only a due time gets that
        // time as both start and end; one with only a start gets the start for both.
        dragStart_ = t.start ? *t.start : (t.due ? *t.due : DateTime::now());
        dragEnd_ = t.end ? *t.end : (t.due ? *t.due : (t.start ? *t.start : dragStart_));
        dragged_ = *hit.entry;
    });
    drag_->signal_drag_update().connect([this](double ox, double) {
        if (dragged_) {
            // The offset is measured from where the drag began, not from the last update, so the
            // shift is replaced each time and not added up. Dragging back to the origin brings it
            // back to 0.
            dayShift_ = barDayShift(ox, grid_.get_allocated_width());
            grid_.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "grabbing"));
        }
    });
    drag_->signal_drag_end().connect([this](double, double) {
        if (!dragged_) {
            return;
        }
        // Entry and shift are taken out before the drag state is cleared, so the state is clean on
        // the early return as well. dragStart_ and dragEnd_ are not cleared and are still read
        // below.
        const CalendarCommitmentEntry entry = *dragged_;
        const int shift = dayShift_;
        dragged_.reset();
        dayShift_ = 0;
        // An empty cursor reference drops the grabbing cursor and lets the window use its parent's
        // again.
        grid_.get_window()->set_cursor(Glib::RefPtr<Gdk::Cursor>());
        // A press and release without a whole day of travel moves nothing.
        if (shift == 0) {
            return;
        }
        // Both ends move by the same number of calendar days: with a shift of 2, an entry from the
        // 3rd to the 5th becomes one from the 5th to the 7th.
        spawn(screen_.operations().resizeEvent(entry, zone_.addCalendarDays(dragStart_, shift),
                                               zone_.addCalendarDays(dragEnd_, shift)),
              "calendar bar move");
    });
    setMonth(month);
    show_all();
}

void MonthCalendarView::setMonth(DateTime month) {
    // Must run before month_ is overwritten, as it compares the new month with the old one.
    // Another date within the same month keeps the grid's first day.
    if (!zone_.isSameMonth(month, month_)) {
        gridStart_ = monthGridStart(zone_, month);
    }
    month_ = month;
    const DateTimeParts p = zone_.parts(month);
    title_.set_markup("<span size='large' weight='bold'>" + std::string(monthName(p.month)) + " " +
                      std::to_string(p.year) + "</span>");
    grid_.queue_draw();
}

// Replaces the entries and the selection together. data_ is derived only after entries_ has its
// new content, because its lists hold pointers to entries and not copies; changing entries_
// elsewhere would require rebuilding data_ too.
void MonthCalendarView::setEntries(std::vector<CalendarCommitmentEntry> entries,
                                   std::optional<std::int64_t> selectedId) {
    entries_ = std::move(entries);
    selectedId_ = selectedId;
    data_ = monthDataOf(entries_, zone_);
    grid_.queue_draw();
}

// Position of a cell within the grid widget, for an index from 0 to 41 counted row by row. With
// cells of 100 by 80 px, index 9 is column 2 of row 1 and starts at (200, 80). Fractions of a
// pixel are cut off.
Gdk::Rectangle MonthCalendarView::cellRect(int index) const {
    const double w = grid_.get_allocated_width() / 7.0;
    const double h = grid_.get_allocated_height() / 6.0;
    return Gdk::Rectangle(static_cast<int>(index % 7 * w), static_cast<int>(index / 7 * h),
                          static_cast<int>(w), static_cast<int>(h));
}

// Position of the part of an entry's bar that lies in one week row. An entry running over several
// weeks has a separate part per row, so the caller names the row. The result is empty when the
// entry has no bar there or its lane is not among those shown.
std::optional<Gdk::Rectangle> MonthCalendarView::barRect(std::int64_t entryId, int row) const {
    const double w = grid_.get_allocated_width() / 7.0;
    const double h = grid_.get_allocated_height() / 6.0;
    const auto rowBars =
        placeAllDay(data_.barEntries, zone_, zone_.addCalendarDays(gridStart_, 7 * row));
    for (const auto& p : shownBars(rowBars, shownLanes(row, rowBars))) {
        if (p.entry->id() == entryId) {
            return Gdk::Rectangle(static_cast<int>(p.startColumn * w),
                                  static_cast<int>(row * h + barTop(h) + kLaneStep * p.lane),
                                  static_cast<int>(p.span * w), static_cast<int>(kBarHeight));
        }
    }
    return std::nullopt;
}

// Tells how many bar lanes a week row has room for. The number holds for the whole row, since a
// bar crosses cells, so a single day with timed entries is enough to keep the space for dots free
// in all seven.
int MonthCalendarView::shownLanes(int row, const std::vector<AllDayPlacement>& rowBars) const {
    const double h = rowHeight();
    double kept = 0;
    if (moreLine() == 0) {
        for (int column = 0; column < 7; ++column) {
            const DateTime day = zone_.addCalendarDays(gridStart_, row * 7 + column);
            if (data_.timedByDay.contains(localDayNumber(zone_, day))) {
                // The dots' row: 5 px at 4 px from the cell's foot, and a pixel of air.
                kept = 4 + 5 + 1;
                break;
            }
        }
    }
    return shownBarLanes(rowBars, h, moreLine(), kept);
}

// Finds what lies under a point by repeating the geometry of draw. Bars are tested first because
// they are painted over the cells, then the timed rows, then the "+N more" line; a point on none
// of these yields just the cell.
MonthCalendarView::Hit MonthCalendarView::hitAt(double x, double y) {
    Hit hit;
    const double w = columnWidth();
    const double h = rowHeight();
    if (w <= 0 || h <= 0 || x < 0 || y < 0) {
        return hit;
    }
    // Clamping assigns a point on the far edge to the last row or column. With cells of 100 by 100
    // px, (250, 130) gives row 1, column 2 and cell 9, while y = 600 would give row 6 and is
    // brought back to 5.
    const int row = std::clamp(static_cast<int>(y / h), 0, 5);
    const int column = std::clamp(static_cast<int>(x / w), 0, 6);
    hit.cell = row * 7 + column;
    const DateTime rowStart = zone_.addCalendarDays(gridStart_, 7 * row);
    const auto rowBars = placeAllDay(data_.barEntries, zone_, rowStart);
    const int lanes = shownLanes(row, rowBars);
    for (const auto& p : shownBars(rowBars, lanes)) {
        const double top = row * h + barTop(h) + kLaneStep * p.lane;
        if (x >= p.startColumn * w && x <= (p.startColumn + p.span) * w && y >= top &&
            y <= top + kBarHeight) {
            hit.entry = p.entry;
            hit.isBar = true;
            return hit;
        }
    }
    // The same limits as compact in draw: below 84 px of width or 94 px of height a cell shows
    // dots, so there are no rows to hit. A cell of 90 by 90 is compact, since 90 - 8 is less than
    // 86.
    if (w - 12 < 72 || h - 8 < 86) {
        return hit;
    }
    const CellPlan plan = planCell(hit.cell, rowBars, lanes, w, h);
    const auto day = localDayNumber(zone_, zone_.addCalendarDays(gridStart_, hit.cell));
    const auto it = data_.timedByDay.find(day);
    double top = plan.top;
    for (std::size_t k = 0; k < plan.heights.size(); ++k) {
        if (y >= top && y < top + plan.heights[k]) {
            // The iterator is valid here: a day without timed entries has no planned heights, so
            // the loop body is not entered for it.
            hit.entry = it->second[k];
            return hit;
        }
        top += plan.heights[k];
    }
    if (plan.more > 0 && y >= top && y < top + kRowLine) {
        hit.more = true;
    }
    return hit;
}

// Decides what a full-size cell lists: where its rows begin, how tall each is and how many entries
// are left for "+N more". draw, hitAt and cellShown all take it from here, which keeps them in
// step. plan.top is measured from the top of the grid, not of the cell.
MonthCalendarView::CellPlan MonthCalendarView::planCell(int index,
                                                        const std::vector<AllDayPlacement>& rowBars,
                                                        int lanes, double w, double h) {
    CellPlan plan;
    const int row = index / 7;
    const int column = index % 7;
    // Bars the row leaves out are counted in the cell's "+N more", and its rows start under the
    // lanes it shows.
    const std::size_t hiddenBars = hiddenBarsOn(rowBars, column, lanes);
    // 4 + 26 + 2 is the space taken by the day number: its offset from the cell's top, its box and
    // a gap. Changing the box in draw means changing this sum.
    plan.top = row * h + timedRowsTop(shownBars(rowBars, lanes), column, h, 4 + 26 + 2);
    const auto it =
        data_.timedByDay.find(localDayNumber(zone_, zone_.addCalendarDays(gridStart_, index)));
    std::size_t timed = 0;
    if (it != data_.timedByDay.end()) {
        timed = it->second.size();
        plan.heights = timedRowHeights(it->second, w);
        // Hidden bars are included in the total given to the fitting, because they too call for a
        // "+N more" line even when all timed rows would fit.
        plan.heights.resize(
            timedRowsThatFit(plan.heights, timed + hiddenBars, (row + 1) * h - plan.top, kRowLine));
    }
    // Counts from the day's full list, not from the measured rows, which stop at kShownRows. With
    // 5 timed entries, 2 rows that fit and 1 hidden bar, this is 5 - 2 + 1 = 4.
    plan.more = timed - plan.heights.size() + hiddenBars;
    return plan;
}

// Reports the ids of the bars and timed entries a cell shows, its "more" count and the lowest
// point they reach, in grid coordinates. An empty cell reports its own top edge as the bottom.
MonthCalendarView::CellShown MonthCalendarView::cellShown(int index) {
    CellShown out;
    const double w = columnWidth();
    const double h = rowHeight();
    const int row = index / 7;
    const int column = index % 7;
    const auto rowBars =
        placeAllDay(data_.barEntries, zone_, zone_.addCalendarDays(gridStart_, 7 * row));
    const int lanes = shownLanes(row, rowBars);
    out.bottom = row * h;
    for (const auto& p : shownBars(rowBars, lanes)) {
        // The end column is exclusive: a bar starting in column 2 with a span of 3 covers columns
        // 2, 3 and 4.
        if (column >= p.startColumn && column < p.startColumn + p.span) {
            out.bars.push_back(p.entry->id());
            out.bottom =
                std::max(out.bottom, row * h + barTop(h) + kLaneStep * p.lane + kBarHeight);
        }
    }
    const CellPlan plan = planCell(index, rowBars, lanes, w, h);
    const auto it =
        data_.timedByDay.find(localDayNumber(zone_, zone_.addCalendarDays(gridStart_, index)));
    double top = plan.top;
    for (std::size_t k = 0; k < plan.heights.size(); ++k) {
        out.timed.push_back(it->second[k]->id());
        top += plan.heights[k];
        out.bottom = std::max(out.bottom, top);
    }
    out.more = plan.more;
    if (plan.more > 0) {
        out.bottom = std::max(out.bottom, top + kRowLine);
    }
    return out;
}

// Measures the rows with the same text styles and widths draw uses; if the two differed, wrapped
// text would run into the next row or leave gaps. Entries past kShownRows are not measured.
std::vector<double> MonthCalendarView::timedRowHeights(
    const std::vector<const CalendarCommitmentEntry*>& timed, double w) {
    std::vector<double> heights;
    for (std::size_t k = 0; k < timed.size() && k < kShownRows; ++k) {
        const auto t = timed[k]->timing(zone_);
        const std::string time = t.hasRange ? formatHourMinute(zone_, *t.start) : "";
        const auto tw = design::measureText(*this, time, spec(11, 500, 0, 2));
        // The title gets what the time leaves over: it starts 26 px plus the time's width into the
        // cell and stops 10 px before the edge, hence 36. The floor of 1 keeps a narrow cell from
        // giving a zero or negative width.
        const auto title = design::measureText(*this, timed[k]->displayTitle(),
                                               spec(11, 500, std::max(1.0, w - 36 - tw.width), 2));
        // The taller of the two texts plus 4 px, but at least one row line: 13 px of text gives
        // 18, and 26 px gives 30.
        heights.push_back(std::max(kRowLine, std::max(tw.height, title.height) + 4));
    }
    return heights;
}

// Paints in two passes, all cells first and then the bars. Bars cross cell borders, so painting
// them along with the cells would let the next cell's background and frame cover them.
void MonthCalendarView::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const Argb lineColor = withOpacity(theme.divider, theme.isDark() ? 0.33 : 0.25);
    const Argb weekend = withOpacity(theme.scheme.surfaceContainerHighest, 0.25);
    const double w = columnWidth();
    const double h = rowHeight();
    const DateTime today = zone_.dateOnly(DateTime::now());
    const DateTimeParts shown = zone_.parts(month_);
    const bool compact = w - 12 < 72 || h - 8 < 86;
    // Placed once per week row, as all seven cells and the bar pass below need the same placement
    // and lane count.
    std::vector<std::vector<AllDayPlacement>> bars(6);
    std::vector<int> lanes(6);
    for (int row = 0; row < 6; ++row) {
        bars[row] =
            placeAllDay(data_.barEntries, zone_, zone_.addCalendarDays(gridStart_, 7 * row));
        lanes[row] = shownLanes(row, bars[row]);
    }
    for (int i = 0; i < 42; ++i) {
        const DateTime day = zone_.addCalendarDays(gridStart_, i);
        const DateTimeParts p = zone_.parts(day);
        const double x = i % 7 * w;
        const double y = i / 7 * h;
        if (p.weekday >= 6) {
            dc::setColor(cr, weekend);
            cr->rectangle(x, y, w, h);
            cr->fill();
        }
        cr->set_line_width(1);
        dc::setColor(cr, lineColor);
        // A stroke is centred on its path, so the half-pixel inset keeps the one-pixel frame
        // inside the cell.
        cr->rectangle(x + 0.5, y + 0.5, w - 1, h - 1);
        cr->stroke();
        const double box = compact ? 20 : 26;
        if (zone_.isSameDay(day, today)) {
            dc::roundedRect(cr, x + 6, y + 4, box, box, compact ? 6 : 8);
            dc::setColor(cr, withOpacity(theme.scheme.primary, 0.1));
            cr->fill_preserve();
            cr->set_line_width(compact ? 1.1 : 1.2);
            dc::setColor(cr, theme.scheme.primary);
            cr->stroke();
        }
        const Argb numberColor = p.month == shown.month ? theme.scheme.onSurface
                                                        : withOpacity(theme.scheme.onSurface, 0.4);
        design::drawText(*this, cr, std::to_string(p.day), spec(compact ? 11 : 12, 700),
                         numberColor, x + 6 + box / 2, y + 4 + box / 2, design::TextAnchor::center);
        const auto it = data_.timedByDay.find(localDayNumber(zone_, day));
        // A lasting empty list lets both branches below yield a reference, so the day's list is
        // not copied for each cell.
        static const std::vector<const CalendarCommitmentEntry*> kNone;
        const auto& timed = it == data_.timedByDay.end() ? kNone : it->second;
        if (compact) {
            if (timed.empty()) {
                continue;
            }
            std::vector<Argb> colors;
            for (const auto* e : timed) {
                const Argb c = monthEntryColor(*e, theme.scheme.primary);
                // One dot per distinct colour, in the order the colours first occur: three entries
                // coloured red, blue and red give two dots.
                if (std::find(colors.begin(), colors.end(), c) == colors.end()) {
                    colors.push_back(c);
                }
            }
            double dx = x + 6;
            // Centre of a dot 5 px across whose lower edge is 4 px above the cell's foot.
            // shownLanes keeps this strip clear of bars, so the two have to change together.
            const double dy = y + h - 4 - 2.5;
            for (std::size_t k = 0; k < colors.size() && k < 4; ++k) {
                dc::setColor(cr, colors[k]);
                cr->arc(dx + 2.5, dy, 2.5, 0, 2 * M_PI);
                cr->fill();
                dx += 9;
            }
            if (timed.size() > 4) {
                design::drawText(*this, cr, "+" + std::to_string(timed.size() - 4), spec(9, 500),
                                 theme.scheme.onSurface, dx - 1, dy,
                                 design::TextAnchor::middleLeft);
            }
            continue;
        }
        // As many rows as the cell holds under the bars it shows, and always the line saying
        // how many more there are (bars the row leaves out included).
        const CellPlan plan = planCell(i, bars[i / 7], lanes[i / 7], w, h);
        if (plan.heights.empty() && plan.more == 0) {
            continue;
        }
        const auto& heights = plan.heights;
        // Cuts off text that would spill into neighbouring cells. Every way out of the loop body
        // after this point must pass the restore below, or the clip would stay in force for the
        // cells that follow.
        cr->save();
        cr->rectangle(x, y, w, h);
        cr->clip();
        double ty = plan.top;
        for (std::size_t k = 0; k < heights.size(); ++k) {
            const auto* e = timed[k];
            const Argb c = monthEntryColor(*e, theme.scheme.primary);
            if (selectedId_ && e->id() == *selectedId_) {
                dc::roundedRect(cr, x + 6, ty, w - 12, heights[k] - 2, 6);
                dc::setColor(cr, withOpacity(c, 0.2));
                cr->fill();
            }
            // The dot and both texts line up with the first line; time and title may wrap to
            // a second line and are cut with an ellipsis after it.
            const double firstLine = ty + kRowLine / 2 - 1;
            dc::setColor(cr, c);
            cr->arc(x + 13, firstLine, 3, 0, 2 * M_PI);
            cr->fill();
            const auto t = e->timing(zone_);
            const std::string time = t.hasRange ? formatHourMinute(zone_, *t.start) : "";
            const double textTop = firstLine - 7;
            const auto tw =
                design::drawText(*this, cr, time, spec(11, 500, 0, 2), theme.scheme.onSurface,
                                 x + 22, textTop, design::TextAnchor::topLeft);
            design::drawText(
                *this, cr, e->displayTitle(), spec(11, 500, std::max(1.0, w - 36 - tw.width), 2),
                theme.scheme.onSurface, x + 26 + tw.width, textTop, design::TextAnchor::topLeft);
            ty += heights[k];
        }
        // moreLabel takes the total and the number shown, so the two are added up again: 2 rows
        // with 4 more are passed as 6 and 2.
        const std::string more = moreLabel(plan.more + heights.size(), heights.size());
        if (!more.empty()) {
            design::drawText(*this, cr, more, spec(11, 600), theme.scheme.primary, x + 10,
                             ty + kRowLine / 2, design::TextAnchor::middleLeft);
        }
        cr->restore();
    }
    for (int row = 0; row < 6; ++row) {
        cr->save();
        cr->rectangle(0, row * h, 7 * w, h);
        cr->clip();
        for (const auto& p : shownBars(bars[row], lanes[row])) {
            const Argb c = monthEntryColor(*p.entry, theme.scheme.primary);
            const bool selected = selectedId_ && p.entry->id() == *selectedId_;
            const double bx = p.startColumn * w;
            const double by = row * h + barTop(h) + kLaneStep * p.lane;
            const double bw = p.span * w;
            // Corners are rounded only at an entry's real start and end. Where it continues in the
            // week before or after, the radius is 0 and the edge stays square.
            const double left = p.startsInRow ? 8 : 0;
            const double right = p.endsInRow ? 8 : 0;
            // Starts a fresh sub-path, so that no line is drawn from an earlier current point to
            // the first corner.
            cr->begin_new_sub_path();
            cr->arc(bx + bw - right, by + right, right, -M_PI / 2, 0);
            cr->arc(bx + bw - right, by + kBarHeight - right, right, 0, M_PI / 2);
            cr->arc(bx + left, by + kBarHeight - left, left, M_PI / 2, M_PI);
            cr->arc(bx + left, by + left, left, M_PI, 3 * M_PI / 2);
            cr->close_path();
            const Argb fill = withOpacity(c, selected ? 0.5 : 0.2);
            dc::setColor(cr, fill);
            cr->fill_preserve();
            cr->set_line_width(1);
            dc::setColor(cr, withOpacity(c, 0.9));
            cr->stroke();
            // The fill is translucent, so the text colour is chosen against what the eye sees, the
            // fill blended onto the surface, and not against the entry's own colour.
            const Argb text = mostReadableOf(
                design::alphaBlend(fill, theme.scheme.surface),
                {theme.scheme.onSurface, theme.scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
            design::drawText(*this, cr, p.title, spec(11, 600, bw - 12), text, bx + 6,
                             by + kBarHeight / 2, design::TextAnchor::middleLeft);
        }
        cr->restore();
    }
}

// Shows a modal list of everything on one day, timed entries first and then the bars covering it,
// including those the cell already shows. run() blocks until the dialog is answered.
void MonthCalendarView::openDaySheet(int cell) {
    const DateTime day = zone_.addCalendarDays(gridStart_, cell);
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Dialog sheet(formatDayHeading(zone_, day), true);
    // get_toplevel returns the topmost widget even when that is not a window, in which case the
    // cast gives null and the sheet opens without a parent.
    if (window != nullptr) {
        sheet.set_transient_for(*window);
    }
    sheet.set_default_size(360, 420);
    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_border_width(16);
    std::vector<const CalendarCommitmentEntry*> rows;
    const auto dayIt = data_.timedByDay.find(localDayNumber(zone_, day));
    if (dayIt != data_.timedByDay.end()) {
        rows = dayIt->second;
    }
    for (const auto* e : data_.barEntries) {
        if (barCoversDay(*e, zone_, day)) {
            rows.push_back(e);
        }
    }
    for (const auto* e : rows) {
        const auto t = e->timing(zone_);
        std::string subtitle;
        if (t.isAllDay || t.isDueOnly) {
            subtitle = "All-day";
        } else if (t.hasRange) {
            subtitle = formatHourMinute(zone_, *t.start) + " - " + formatHourMinute(zone_, *t.end);
        }
        auto* label = Gtk::make_managed<Gtk::Label>();
        // The title is escaped because it goes into markup, where a character such as & or < would
        // otherwise break the label. An entry with neither a range nor an all-day or due-only
        // timing shows its title alone.
        label->set_markup("<b>" + Glib::Markup::escape_text(e->displayTitle()) + "</b>" +
                          (subtitle.empty() ? "" : "\n" + subtitle));
        label->set_xalign(0);
        list->append(*label);
    }
    // A row's index is used directly as an index into rows, so the list must hold exactly one row
    // per entry, in the same order. Capturing the locals by reference works because run() returns
    // before they go out of scope.
    list->signal_row_activated().connect([&](Gtk::ListBoxRow* row) {
        const auto i = static_cast<std::size_t>(row->get_index());
        if (i < rows.size()) {
            screen_.selectEntry(*rows[i]);
            selectedId_ = rows[i]->id();
        }
        sheet.response(Gtk::RESPONSE_CLOSE);
    });
    sheet.get_content_area()->pack_start(*list, Gtk::PACK_EXPAND_WIDGET);
    sheet.show_all();
    sheet.run();
    // The row handler only records the new selection; this redraw makes it visible once the sheet
    // has closed.
    grid_.queue_draw();
}

}  // namespace kestrova::calendar
