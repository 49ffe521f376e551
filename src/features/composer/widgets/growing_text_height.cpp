#include "features/composer/widgets/growing_text_height.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"
#include "features/composer/logic/composer_rules.h"

namespace kestrova::composer {

namespace {

constexpr double kHeightAnimationMicros = 180000;

}  // namespace

GrowingTextHeight::GrowingTextHeight(Gtk::TextView& view, Gtk::ScrolledWindow& scroller,
                                     int maxLines)
    : view_(view), scroller_(scroller), maxLines_(maxLines) {
    // The height comes from the laid-out text, never from the view's request, which lags
    // behind the text while lines are still being laid out.
    scroller_.set_propagate_natural_height(false);
    handlers_.push_back(view_.get_buffer()->signal_changed().connect([this] { schedule(); }));
    // The text is laid out in steps (and again after a width change): each step reconfigures
    // the view's vertical adjustment.
    handlers_.push_back(view_.get_vadjustment()->signal_changed().connect([this] { schedule(); }));
    handlers_.push_back(view_.signal_style_updated().connect([this] { schedule(); }));
    handlers_.push_back(view_.signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (!settling_.connected()) {
            settling_ = Glib::signal_idle().connect([this] {
                settle();
                return false;
            });
        }
    }));
    fit();
}

GrowingTextHeight::~GrowingTextHeight() {
    pending_.disconnect();
    settling_.disconnect();
    for (auto& handler : handlers_)
        handler.disconnect();
    if (tick_ != 0)
        scroller_.remove_tick_callback(tick_);
}

int GrowingTextHeight::lineHeight() {
    auto context = view_.get_pango_context();
    const auto metrics = context->get_metrics(context->get_font_description());
    const int height = (metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
    return std::max(height, 1);
}

void GrowingTextHeight::schedule() {
    // Never inside a size allocation (the layout steps come from there): a resize asked for
    // there is lost.
    if (pending_.connected())
        return;
    pending_ = Glib::signal_idle().connect([this] {
        fit();
        return false;
    });
}

void GrowingTextHeight::fit() {
    const int margins = view_.get_top_margin() + view_.get_bottom_margin();
    int y = 0;
    int height = 0;
    view_.get_line_yrange(view_.get_buffer()->end(), y, height);
    // A heading line is taller than a plain one: the cap counts plain lines.
    const int target = captureFieldHeight(y + height, lineHeight(), maxLines_) + margins;
    if (target == target_)
        return;
    target_ = target;
    if (tick_ != 0) {
        scroller_.remove_tick_callback(tick_);
        tick_ = 0;
    }
    if (shown_ == 0 || design::ThemeRuntime::reducedMotion() || !scroller_.get_mapped()) {
        show(target);
        return;
    }
    // Lines added or removed: 180 ms, easing out (cubic).
    const int from = shown_;
    const std::int64_t began = design::motionNowUs();
    tick_ = scroller_.add_tick_callback([this, from, target,
                                         began](const Glib::RefPtr<Gdk::FrameClock>&) {
        const double t = std::min(1.0, (design::motionNowUs() - began) / kHeightAnimationMicros);
        const double eased = 1 - std::pow(1 - t, 3);
        show(static_cast<int>(std::lround(from + (target - from) * eased)));
        if (t < 1)
            return true;
        tick_ = 0;
        return false;
    });
}

// After growing, the view can keep the page size of the height it grew out of (seen while the
// copy buttons of addresses are placed): it then scrolls text that fits by the difference, and
// the first line and its buttons sit above the shown part. A new allocation sets the page again.
void GrowingTextHeight::settle() {
    auto adjustment = view_.get_vadjustment();
    const int height = view_.get_allocated_height();
    if (static_cast<int>(std::lround(adjustment->get_page_size())) != height) {
        view_.queue_resize();
        return;
    }
    if (adjustment->get_upper() <= height && adjustment->get_value() > 0) {
        adjustment->set_value(0);
    }
}

void GrowingTextHeight::show(int height) {
    if (height == shown_)
        return;
    shown_ = height;
    scroller_.set_min_content_height(height);
}

}  // namespace kestrova::composer
