#include "features/recaps/widgets/recap_month_pager.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/async/frame.h"
#include "design/widgets/theme_runtime.h"
#include "features/recaps/models/recap_chart_geometry.h"

namespace kestrova::recaps::ui {

namespace {

constexpr double kClaimDistance = 8;   // px a drag moves before it is a page drag
constexpr double kSampleWindow = 0.1;  // s of motion the release speed is measured over
constexpr gint64 kSettleMicros = 260'000;
// A swipe that moved the pages this share of a page turns it; less springs back.
constexpr double kSwipeTurnShare = 0.15;

double eventSeconds() {
    return static_cast<double>(gtk_get_current_event_time()) / 1000.0;
}

}  // namespace

RecapMonthPager::RecapMonthPager() {
    set_name("RecapMonthPager");
    set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    set_kinetic_scrolling(false);
    set_shadow_type(Gtk::SHADOW_NONE);
    strip_.set_homogeneous(true);
    add(strip_);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK |
               Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);

    // When the pages' widths land in the adjustment, the shown page is put back in place.
    get_hadjustment()->signal_changed().connect([this] {
        if (!dragging_ && tick_ == 0 && pageWidth_ > 0) {
            setPosition(restingPage_);
        }
    });

    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    drag_->signal_drag_begin().connect([this](double, double) {
        claimed_ = false;
        swallowRelease_ = false;
        dragBegin();
    });
    drag_->signal_drag_update().connect([this](double x, double y) {
        if (!claimed_) {
            if (std::abs(x) < kClaimDistance || std::abs(x) <= std::abs(y)) {
                if (std::abs(y) >= kClaimDistance) {
                    drag_->set_state(Gtk::EVENT_SEQUENCE_DENIED);  // the slide's own scrolling
                }
                return;
            }
            // Ours from here: the release does not reach the sheet's fling-to-close.
            claimed_ = true;
            swallowRelease_ = true;
            drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        }
        dragUpdate(x, eventSeconds());
    });
    drag_->signal_drag_end().connect([this](double, double) {
        if (claimed_) {
            dragEnd(eventSeconds());
        } else if (dragging_) {
            dragging_ = false;
        }
        claimed_ = false;
    });
    // The gesture has seen the release by now (it runs in the default handler); a release that
    // ended a page drag goes no further, so the sheet never takes it for a fling.
    signal_button_release_event().connect(
        [this](GdkEventButton*) { return std::exchange(swallowRelease_, false); }, true);
}

RecapMonthPager::~RecapMonthPager() {
    scrollIdle_.disconnect();
    resize_.disconnect();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void RecapMonthPager::addPage(Gtk::Widget& page) {
    pages_.push_back(&page);
    page.set_hexpand(true);
    page.set_vexpand(true);
    if (pageWidth_ > 0) {
        page.set_size_request(pageWidth_, -1);
    }
    strip_.pack_start(page, Gtk::PACK_EXPAND_WIDGET);
}

double RecapMonthPager::position() const {
    if (pageWidth_ <= 0) {
        return page_;
    }
    return const_cast<RecapMonthPager*>(this)->get_hadjustment()->get_value() / pageWidth_;
}

void RecapMonthPager::setPosition(double position) {
    if (pageWidth_ > 0) {
        get_hadjustment()->set_value(position * pageWidth_);
    }
}

void RecapMonthPager::goTo(int index) {
    animateTo(std::clamp(index, 0, std::max(pageCount() - 1, 0)));
}

void RecapMonthPager::dragBegin() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    scrollIdle_.disconnect();
    dragStart_ = position();
    dragging_ = true;
    samples_.clear();
}

void RecapMonthPager::dragUpdate(double offsetX, double seconds) {
    if (!dragging_ || pageWidth_ <= 0) {
        return;
    }
    setPosition(dragStart_ - offsetX / pageWidth_);
    samples_.emplace_back(seconds, offsetX);
    while (samples_.size() > 2 && seconds - samples_.front().first > kSampleWindow) {
        samples_.pop_front();
    }
}

void RecapMonthPager::dragEnd(double seconds) {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    double velocity = 0;
    // A drag that rested before the release is no fling.
    if (samples_.size() >= 2 && seconds - samples_.back().first <= kSampleWindow) {
        const double dt = samples_.back().first - samples_.front().first;
        if (dt > 0) {
            velocity = (samples_.back().second - samples_.front().second) / dt;
        }
    }
    settle(velocity);
}

void RecapMonthPager::settle(double velocityX) {
    animateTo(recapPagerTarget(position(), velocityX, pageCount()));
}

bool RecapMonthPager::on_scroll_event(GdkEventScroll* event) {
    double dx = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) {
        dx = event->delta_x;
    } else if (event->direction == GDK_SCROLL_LEFT || event->direction == GDK_SCROLL_RIGHT) {
        goTo(page_ + (event->direction == GDK_SCROLL_RIGHT ? 1 : -1));
        return true;
    }
    // Vertical scrolling belongs to the slide and the sheet, never to the pages.
    if (dx == 0 && !gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
        return false;
    }
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    if (pageWidth_ > 0 && dx != 0) {
        // The scale GTK gives a touchpad's scroll units on a page of this width.
        setPosition(position() + dx * std::pow(pageWidth_, 2.0 / 3.0) / pageWidth_);
    }
    // Settles when the fingers lift, or when the deltas stop coming.
    const auto settleSwipe = [this] {
        const double moved = position() - page_;
        int target = page_;
        if (std::abs(moved) >= kSwipeTurnShare) {
            target = page_ + (moved > 0 ? static_cast<int>(std::ceil(moved - kSwipeTurnShare))
                                        : -static_cast<int>(std::ceil(-moved - kSwipeTurnShare)));
        }
        goTo(target);
    };
    scrollIdle_.disconnect();
    if (gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
        settleSwipe();
    } else {
        scrollIdle_ = Glib::signal_timeout().connect(
            [settleSwipe] {
                settleSwipe();
                return false;
            },
            150);
    }
    return true;
}

void RecapMonthPager::animateTo(int index) {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    if (design::ThemeRuntime::reducedMotion() || !get_mapped() || pageWidth_ <= 0) {
        setPosition(index);
        settled(index);
        return;
    }
    from_ = position();
    to_ = index;
    startedAt_ = 0;
    tick_ = add_tick_callback(sigc::mem_fun(*this, &RecapMonthPager::step));
}

bool RecapMonthPager::step(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (startedAt_ == 0) {
        startedAt_ = now;
    }
    const double t = std::min(1.0, static_cast<double>(now - startedAt_) / kSettleMicros);
    const double eased = 1 - std::pow(1 - t, 3);
    setPosition(from_ + (to_ - from_) * eased);
    if (t < 1) {
        return true;
    }
    tick_ = 0;
    settled(static_cast<int>(std::lround(to_)));
    return false;
}

void RecapMonthPager::settled(int index) {
    restingPage_ = index;
    if (index == page_) {
        return;
    }
    // The index follows the pages one frame later, if the pager is still there and it differs.
    afterFrame([alive = guard_.token(), this, index] {
        if (!alive || index == page_) {
            return;
        }
        page_ = index;
        if (pageChanged_) {
            pageChanged_(index);
        }
    });
}

void RecapMonthPager::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::ScrolledWindow::on_size_allocate(allocation);
    const int width = allocation.get_width();
    if (width == pageWidth_ || width <= 1) {
        return;
    }
    // Each page takes the new width, and the shown page stays in place: after this layout.
    resize_.disconnect();
    resize_ = Glib::signal_idle().connect([this, width] {
        pageWidth_ = width;
        for (Gtk::Widget* page : pages_) {
            page->set_size_request(width, -1);
        }
        setPosition(dragging_ ? position() : restingPage_);
        return false;
    });
}

}  // namespace kestrova::recaps::ui
