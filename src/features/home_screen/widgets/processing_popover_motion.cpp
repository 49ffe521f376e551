#include "features/home_screen/widgets/processing_popover_motion.h"

#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <algorithm>

#include "features/home_screen/logic/processing_entrance.h"

namespace kestrova::home {

namespace {

bool reducedMotion() {
    return !Gtk::Settings::get_default()->property_gtk_enable_animations();
}

// Whether a pointer event in root coordinates lies outside the popover's own window.
bool outside(Gtk::Popover& popover, const GdkEventButton* event) {
    const auto window = popover.get_window();
    if (!window) {
        return false;
    }
    int x = 0, y = 0;
    window->get_origin(x, y);
    const double px = event->x_root - x;
    const double py = event->y_root - y;
    return px < 0 || py < 0 || px >= window->get_width() || py >= window->get_height();
}

}  // namespace

void ProcessingMotionFrame::setScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        queue_draw();
    }
}

bool ProcessingMotionFrame::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (scale_ != 1) {
        const double mid = get_allocated_height() / 2.0;
        cr->translate(0, mid);
        cr->scale(scale_, scale_);
        cr->translate(0, -mid);
    }
    return Gtk::EventBox::on_draw(cr);
}

ProcessingPopoverMotion::ProcessingPopoverMotion(Gtk::Popover& popover, Gdk::Rectangle anchor,
                                                 std::function<void()> close,
                                                 ProcessingMotionFrame* frame)
    : popover_(popover), frame_(frame), anchor_(anchor), close_(std::move(close)) {
    popover_.set_transitions_enabled(false);  // this motion replaces GTK's
    // Ahead of the popover's own handler, which would hide it at once.
    outsideRelease_ = popover_.signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (!outside(popover_, event)) {
                return false;
            }
            closeAnimated();
            return true;
        },
        false);
}

ProcessingPopoverMotion::~ProcessingPopoverMotion() {
    outsideRelease_.disconnect();
    if (tick_ != 0) {
        popover_.remove_tick_callback(tick_);
    }
}

void ProcessingPopoverMotion::popup() {
    entrance_ = 0;
    start_ = 0;  // counted from the first frame: a slow first frame must not skip the slide
    apply();
    popover_.popup();
    if (tick_ == 0) {
        tick_ = popover_.add_tick_callback(
            [this](const Glib::RefPtr<Gdk::FrameClock>&) { return onFrame(); });
    }
}

void ProcessingPopoverMotion::closeAnimated() {
    if (closing_) {
        return;
    }
    closing_ = true;
    if (reducedMotion() || !popover_.get_mapped()) {
        finish();
        return;
    }
    // Back from wherever the entrance stands.
    start_ =
        g_get_monotonic_time() - static_cast<gint64>((1 - entrance_) * kProcessingExitMs * 1000.0);
    if (tick_ == 0) {
        tick_ = popover_.add_tick_callback(
            [this](const Glib::RefPtr<Gdk::FrameClock>&) { return onFrame(); });
    }
}

bool ProcessingPopoverMotion::onFrame() {
    if (start_ == 0) {
        start_ = g_get_monotonic_time();
    }
    const double elapsed = static_cast<double>(g_get_monotonic_time() - start_) / 1000.0;
    if (closing_) {
        entrance_ = std::max(0.0, 1 - elapsed / kProcessingExitMs);
    } else {
        entrance_ = std::min(1.0, elapsed / kProcessingEntranceMs);
    }
    apply();
    if (closing_ && entrance_ <= 0) {
        tick_ = 0;
        finish();
        return false;
    }
    if (!closing_ && entrance_ >= 1) {
        tick_ = 0;
        return false;
    }
    return true;
}

void ProcessingPopoverMotion::apply() {
    const ProcessingEntranceFrame frame =
        processingEntranceFrame(entrance_, false, reducedMotion());
    shift_ = frame.shift;
    Gdk::Rectangle at = anchor_;
    at.set_x(anchor_.get_x() - static_cast<int>(frame.shift));
    popover_.set_pointing_to(at);
    popover_.set_opacity(frame.opacity);
    if (frame_ != nullptr) {
        frame_->setScale(frame.scale);
    }
}

void ProcessingPopoverMotion::finish() {
    if (closed_) {
        return;
    }
    closed_ = true;
    // From the main loop: closing destroys the popover this runs for. At default priority, not
    // as an idle: while any other animation keeps frames coming (a busy machine), an idle never
    // runs and the pane would stay open.
    Glib::signal_timeout().connect_once(
        [close = close_] {
            if (close) {
                close();
            }
        },
        0);
}

}  // namespace kestrova::home
