#include "features/calendar/widgets/calendar_pager.h"

#include <algorithm>
#include <cmath>

namespace kestrova::calendar {

CalendarPager::CalendarPager(Gtk::Widget& content, std::int64_t page, Bind bind)
    : page_(std::max<std::int64_t>(page, 0)), bind_(std::move(bind)) {
    set_name("calendar-pager");
    set_visible_window(false);
    add(content);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    signal_scroll_event().connect([this](GdkEventScroll* e) { return onScroll(e); }, false);
    swipe_ = Gtk::GestureSwipe::create(*this);
    swipe_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    swipe_->signal_swipe().connect([this](double vx, double vy) {
        if ((busy && busy()) || std::abs(vx) < 600 || std::abs(vx) < 2 * std::abs(vy)) {
            return;
        }
        jumpTo(page_ + (vx < 0 ? 1 : -1));
    });
    bind_(page_);
}

void CalendarPager::jumpTo(std::int64_t page) {
    page = std::max<std::int64_t>(page, 0);
    if (page == page_) {
        return;
    }
    page_ = page;
    bind_(page_);
    if (onPageChanged) {
        onPageChanged(page_);
    }
}

bool CalendarPager::onScroll(GdkEventScroll* event) {
    // Horizontal scrolling only; vertical wheel turns belong to the grid inside.
    double dx = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dx = event->delta_x;
    } else if (event->direction == GDK_SCROLL_LEFT) {
        dx = -1;
    } else if (event->direction == GDK_SCROLL_RIGHT) {
        dx = 1;
    }
    if (dx == 0) {
        return false;
    }
    scrollX_ += dx;
    if (std::abs(scrollX_) >= 1) {
        const int step = scrollX_ > 0 ? 1 : -1;
        scrollX_ = 0;
        jumpTo(page_ + step);
    }
    return true;
}

}  // namespace kestrova::calendar
