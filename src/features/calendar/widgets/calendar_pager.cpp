/*
 * Turns pages by rebinding one widget and showing the movement with two pictures of it. Swipes,
 * scrolls, jumpTo and animateTo all go through turn, which ends a running slide, pictures the old
 * page, rebinds and reports the new one, then calls startSlide. A frame callback then advances
 * progress_, and drawSlide paints both pictures on a layer above the content. tick_ is nonzero
 * only while that callback is installed; endSlide returns everything to rest.
 */
#include "features/calendar/widgets/calendar_pager.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::calendar {
namespace {

constexpr double kSlideSeconds = 0.26;

}  // namespace

CalendarPager::CalendarPager(Gtk::Widget& content, std::int64_t page, Bind bind)
    : content_(content), page_(std::max<std::int64_t>(page, 0)), bind_(std::move(bind)) {
    set_name("calendar-pager");
    set_visible_window(false);
    overlay_.add(content);
    // A show_all on a parent must not bring up this layer; startSlide shows it and endSlide hides
    // it.
    slide_.set_no_show_all(true);
    slide_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        drawSlide(cr);
        return true;
    });
    overlay_.add_overlay(slide_);
    overlay_.set_overlay_pass_through(slide_, true);
    add(overlay_);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    signal_scroll_event().connect([this](GdkEventScroll* e) { return onScroll(e); }, false);
    swipe_ = Gtk::GestureSwipe::create(*this);
    swipe_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    swipe_->signal_swipe().connect([this](double vx, double vy) {
        // With vx = -800 and vy = 300 the swipe passes and goes one page forward; with vy = 500 it
        // counts as too steep, since 800 < 1000.
        if ((busy && busy()) || std::abs(vx) < 600 || std::abs(vx) < 2 * std::abs(vy)) {
            return;
        }
        turn(page_ + (vx < 0 ? 1 : -1), true);
    });
    // The first page is bound but not reported, because onPageChanged cannot be set before the
    // constructor returns.
    bind_(page_);
}

CalendarPager::~CalendarPager() {
    if (tick_ != 0) {
        slide_.remove_tick_callback(tick_);
    }
}

void CalendarPager::jumpTo(std::int64_t page) {
    turn(page, false);
}

void CalendarPager::animateTo(std::int64_t page) {
    turn(page, true);
}

void CalendarPager::turn(std::int64_t page, bool animate) {
    // Clamping comes before the comparison: a step back from page 0 asks for -1, becomes 0 and
    // ends here without a rebind or a report.
    page = std::max<std::int64_t>(page, 0);
    if (page == page_) {
        return;
    }
    // This makes the content opaque again, so the picture taken below shows the page even when a
    // slide is interrupted.
    endSlide();
    // Only a pager on screen slides; the picture of the old page is taken before the rebind.
    const bool slide = animate && get_mapped() && !design::ThemeRuntime::reducedMotion() &&
                       content_.get_allocated_width() > 1;
    if (slide) {
        from_ = picture();
    }
    const int direction = page > page_ ? 1 : -1;
    page_ = page;
    bind_(page_);
    if (onPageChanged) {
        onPageChanged(page_);
    }
    if (slide) {
        startSlide(direction);
    }
}

Cairo::RefPtr<Cairo::ImageSurface> CalendarPager::picture() {
    const int scale = std::max(1, content_.get_scale_factor());
    const int w = content_.get_allocated_width(), h = content_.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w * scale, h * scale);
    // A 400 x 300 widget at scale 2 gets an 800 x 600 surface, and the device scale keeps drawing
    // in widget units.
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(content_.gobj()), cr->cobj());
    surface->flush();
    return surface;
}

void CalendarPager::startSlide(int direction) {
    // The content was rebound to the new page (its views lay out at once); its picture slides
    // in while the content itself stays mapped, hidden, so a gesture on it goes on.
    to_ = picture();
    direction_ = direction;
    progress_ = 0;
    // Comes after the picture, which would be blank if taken of the transparent content.
    content_.set_opacity(0);
    slide_.show();
    startMicros_ = 0;
    tick_ = slide_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = design::motionFrameUs(clock->get_frame_time());
        if (startMicros_ == 0) {
            startMicros_ = now;
        }
        const double t = static_cast<double>(now - startMicros_) / 1e6 / kSlideSeconds;
        progress_ = design::curves::easeOutCubic(std::clamp(t, 0.0, 1.0));
        slide_.queue_draw();
        if (t >= 1) {
            // Cleared first so that endSlide does not remove the callback while it runs; returning
            // false removes it.
            tick_ = 0;
            endSlide();
            return false;
        }
        return true;
    });
}

void CalendarPager::endSlide() {
    if (tick_ != 0) {
        slide_.remove_tick_callback(tick_);
        tick_ = 0;
    }
    progress_ = 1;
    from_.clear();
    to_.clear();
    slide_.hide();
    content_.set_opacity(1);
}

void CalendarPager::drawSlide(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!from_ || !to_) {
        return;
    }
    const double w = slide_.get_allocated_width();
    // For w = 400, progress 0.25 and direction 1 the offset is 100: the old page is drawn at -100
    // and the new one at 300. Direction -1 mirrors this to 100 and -300.
    const double offset = std::round(progress_ * w) * direction_;
    cr->rectangle(0, 0, w, slide_.get_allocated_height());
    cr->clip();
    cr->set_source(from_, -offset, 0);
    cr->paint();
    cr->set_source(to_, direction_ * w - offset, 0);
    cr->paint();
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
    // Smooth deltas add up until they reach a whole step: 0.4 three times gives 1.2, which turns
    // one page and drops the remaining 0.2. Opposite deltas cancel out.
    if (std::abs(scrollX_) >= 1) {
        const int step = scrollX_ > 0 ? 1 : -1;
        scrollX_ = 0;
        turn(page_ + step, true);
    }
    return true;
}

}  // namespace kestrova::calendar
