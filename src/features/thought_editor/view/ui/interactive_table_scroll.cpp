// The interactive table's horizontal band: a grid wider than the band scrolls inside it instead of
// widening the note, keyboard moves and editing keep their cell in view, and the drag handles
// and add strips fade in and out rather than popping.

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

namespace {
constexpr double kGutter = formulas::kTableHandleGutter;
constexpr double kStrip = formulas::kTableAddStripGutter;
// Closest a revealed cell's edge comes to either side of the band, unless the scroll range ends
// first.
constexpr double kKeepInside = 40;
constexpr double kFadeSeconds = 0.12;
constexpr double kWheelStep = 50;

bool animationsEnabled() {
    auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

// One step of a fade towards its target; true while it still moves.
bool fadeTowards(double& value, double target, double step) {
    // Exact comparison is sound here, because the min and max below land on the target itself
    // instead of passing it: 0.9 with a step of 0.13 gives 1.0, not 1.03, and the fade reports
    // that it has stopped.
    if (value == target) {
        return false;
    }
    value = value < target ? std::min(target, value + step) : std::max(target, value - step);
    return value != target;
}
}  // namespace

formulas::TableBand InteractiveTable::band() const {
    auto host = host_.lock();
    const int width = host && host->contentWidth ? host->contentWidth() : 0;
    // With no host, no callback or a zero width, the band falls back to the default content
    // column.
    return formulas::tableBand(width > 0 ? width : formulas::kTableContentColumn);
}

double InteractiveTable::gridWidth() const {
    measure();
    return columnX_.empty() ? 0 : columnX_.back();
}

double InteractiveTable::maxHorizontalOffset() const {
    // Both gutters scroll along with the grid, so they count towards its length. The result is 0
    // when everything fits, which the callers read as "no scrolling".
    return std::max(0.0, kGutter + gridWidth() + kStrip - band().width);
}

void InteractiveTable::setHorizontalOffset(double offset) {
    // Callers may pass any sum, since overshoot is cut off here. A move already at its limit then
    // equals scrollX_ and costs no redraw.
    offset = std::clamp(offset, 0.0, maxHorizontalOffset());
    if (offset == scrollX_) {
        return;
    }
    scrollX_ = offset;
    placeOverlays();
    grid_.queue_draw();
    notifyInlineTarget();  // the wiki-link panel follows the caret
}

void InteractiveTable::scrollCellIntoView(formulas::TableCellAddress cell) {
    if (cell.row < 0 || cell.row >= rowCount() || cell.column < 0 || cell.column >= columnCount()) {
        return;
    }
    const auto b = band();
    const auto rect = cellRect(cell.row, cell.column);
    // Edges are measured from the band's left side at the current scroll. In a 400 wide band, left
    // = 10 scrolls back by 30, while right = 380 passes the limit of 360 and scrolls on by 20. The
    // left edge is tested first, so it wins when a cell crosses both margins.
    const double left = rect.get_x() - b.leftInset;
    const double right = left + rect.get_width();
    if (left < kKeepInside) {
        setHorizontalOffset(scrollX_ - (kKeepInside - left));
    } else if (right > b.width - kKeepInside) {
        setHorizontalOffset(scrollX_ + (right - (b.width - kKeepInside)));
    }
}

bool InteractiveTable::onScroll(GdkEventScroll* event) {
    if (maxHorizontalOffset() <= 0) {
        return false;  // nothing to scroll sideways: the note scrolls
    }
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    double dx = 0;
    switch (event->direction) {
        case GDK_SCROLL_LEFT:
            dx = -kWheelStep;
            break;
        case GDK_SCROLL_RIGHT:
            dx = kWheelStep;
            break;
        case GDK_SCROLL_UP:
            dx = shift ? -kWheelStep : 0;
            break;
        case GDK_SCROLL_DOWN:
            dx = shift ? kWheelStep : 0;
            break;
        case GDK_SCROLL_SMOOTH:
            // Real sideways movement wins; otherwise Shift turns vertical movement sideways, so a
            // delta_y of 0.5 moves 25.
            dx = event->delta_x != 0 ? event->delta_x * kWheelStep
                                     : (shift ? event->delta_y * kWheelStep : 0);
            break;
    }
    if (dx == 0) {
        // A plain vertical wheel is left unhandled, so it can still scroll the note.
        return false;
    }
    setHorizontalOffset(scrollX_ + dx);
    return true;
}

void InteractiveTable::drawScrollIndicator(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double max = maxHorizontalOffset();
    // Also keeps the division by max below from meeting zero.
    if (max <= 0) {
        return;
    }
    const auto b = band();
    const double content = b.width + max;
    // The thumb covers the visible share of the content. With a band of 400 and max 400 it is 200
    // long, and at scrollX_ 200 it starts 100 into the band. The floor of 24 keeps it visible on
    // very wide grids.
    const double thumb = std::max(24.0, b.width * b.width / content);
    const double x = b.leftInset + (b.width - thumb) * (scrollX_ / max);
    const double y = get_allocated_height() - 4;
    const auto fg = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    cr->set_source_rgba(fg.get_red(), fg.get_green(), fg.get_blue(), 0.28);
    cr->set_line_width(3);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(x + 2, y);
    cr->line_to(x + thumb - 2, y);
    cr->stroke();
}

bool InteractiveTable::rowHandleShown(int row) const {
    // During a drag only the first row of the dragged range has a handle; selection and hover are
    // ignored until it ends.
    if (handleDrag_) {
        return handleDrag_->kind == DragKind::row && handleDrag_->range.minRow() == row;
    }
    const bool wholeRows = selection_ && formulas::rangeIsWholeRows(*selection_, columnCount());
    return (wholeRows && selection_->minRow() == row) || hoveredRow_ == row;
}

bool InteractiveTable::columnHandleShown(int column) const {
    if (handleDrag_) {
        return handleDrag_->kind == DragKind::column && handleDrag_->range.minColumn() == column;
    }
    const bool wholeColumns = selection_ && formulas::rangeIsWholeColumns(*selection_, rowCount());
    return (wholeColumns && selection_->minColumn() == column) || hoveredColumn_ == column;
}

double InteractiveTable::rowHandleOpacity(int row) const {
    const auto it = rowFade_.find(row);
    return it == rowFade_.end() ? 0 : it->second;
}

double InteractiveTable::columnHandleOpacity(int column) const {
    const auto it = columnFade_.find(column);
    return it == columnFade_.end() ? 0 : it->second;
}

bool InteractiveTable::advanceFades(double seconds) {
    // A 0.016 s frame gives a step of about 0.13, so a full fade takes eight frames. With
    // animations off, one step completes it.
    const double step = animationsEnabled() ? seconds / kFadeSeconds : 1.0;
    bool moving = false;
    auto follow = [&](std::unordered_map<int, double>& fades, int count, auto shown) {
        for (int i = 0; i < count; ++i) {
            if (shown(i) && !fades.contains(i)) {
                fades.emplace(i, 0.0);
            }
        }
        for (auto it = fades.begin(); it != fades.end();) {
            // The count is tested before shown(), so an entry for a removed row or column fades
            // out without being looked up.
            const bool target = it->first < count && shown(it->first);
            // fadeTowards stands left of the || so that it runs for each entry; the other way
            // round, the first moving fade would freeze the rest.
            moving = fadeTowards(it->second, target ? 1.0 : 0.0, step) || moving;
            it = !target && it->second == 0 ? fades.erase(it) : std::next(it);
        }
    };
    follow(rowFade_, rowCount(), [this](int r) { return rowHandleShown(r); });
    follow(columnFade_, columnCount(), [this](int c) { return columnHandleShown(c); });
    moving = fadeTowards(addRowFade_, hoveringAddRow_ ? 1.0 : 0.0, step) || moving;
    moving = fadeTowards(addColumnFade_, hoveringAddColumn_ ? 1.0 : 0.0, step) || moving;
    return moving;
}

void InteractiveTable::ensureFadeTicks() {
    if (fadeTick_ != 0) {
        return;
    }
    if (!animationsEnabled() || !grid_.get_realized()) {
        // One second is longer than kFadeSeconds, so the step exceeds 1 even when animations are
        // enabled but the grid is unrealized.
        advanceFades(1.0);  // no frames to animate on: jump to the end
        return;
    }
    lastFadeFrame_ = 0;
    fadeTick_ = grid_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // Frame times are in microseconds. The first frame has no predecessor, so it counts as
        // 0.016 s.
        const double seconds = lastFadeFrame_ == 0 ? 0.016 : (now - lastFadeFrame_) / 1e6;
        lastFadeFrame_ = now;
        const bool moving = advanceFades(seconds);
        grid_.queue_draw();
        if (!moving) {
            // Returning false removes the callback, so the id is cleared for ensureFadeTicks to
            // start a new one later.
            fadeTick_ = 0;
        }
        return moving;
    });
}

}  // namespace kestrova::thought_editor::view
