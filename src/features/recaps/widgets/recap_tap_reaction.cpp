/*
 * Recognises a left-button press and release, then drives a short animation from GTK's frame
 * clock. play installs a tick callback, step turns the elapsed time into pose_ on each frame and
 * asks for a redraw, and on_draw paints the child through that pose. tick_ is nonzero while the
 * callback is installed.
 */
#include "features/recaps/widgets/recap_tap_reaction.h"

#include "design/widgets/theme_runtime.h"

namespace kestrova::recaps::ui {

RecapTapReaction::RecapTapReaction(Gtk::Widget& child, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
    // The whole area is hit, also where the child is transparent.
    set_visible_window(false);
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    add(child);
    // Observed, never taken: a release that a control inside used does not come this far.
    signal_button_press_event().connect(
        [this](GdkEventButton* e) {
            pressed_ = e->button == 1;
            return false;
        },
        false);
    signal_button_release_event().connect(
        [this](GdkEventButton* e) {
            if (pressed_ && e->button == 1) {
                pressed_ = false;
                play();
                if (onTap_) {
                    onTap_();
                }
            }
            return false;
        },
        false);
}

RecapTapReaction::~RecapTapReaction() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void RecapTapReaction::play() {
    if (design::ThemeRuntime::reducedMotion() || !get_mapped()) {
        return;
    }
    // Zero makes step take its next frame as the start, so a tap during a running reaction
    // restarts it on the same callback instead of adding a second.
    startedAt_ = 0;
    if (tick_ == 0) {
        tick_ = add_tick_callback(sigc::mem_fun(*this, &RecapTapReaction::step));
    }
}

bool RecapTapReaction::step(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (startedAt_ == 0) {
        startedAt_ = now;
    }
    const double t = static_cast<double>(now - startedAt_) /
                     std::chrono::microseconds(kRecapTapReactionDuration).count();
    pose_ = recapTapPoseAt(t);
    queue_draw();
    if (t < 1) {
        return true;
    }
    // The redraw queued above is painted later and shows this reset pose. Returning false removes
    // the callback, so its id is cleared here, or the destructor would remove it again.
    pose_ = {};
    tick_ = 0;
    return false;
}

bool RecapTapReaction::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (pose_.scale == 1 && pose_.rotation == 0) {
        return Gtk::EventBox::on_draw(cr);
    }
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    // The centre goes to the origin and back, so it stays put: in a 100 by 40 area (50, 20) lands
    // on itself.
    cr->translate(w / 2, h / 2);
    cr->rotate(pose_.rotation);
    cr->scale(pose_.scale, pose_.scale);
    cr->translate(-w / 2, -h / 2);
    Gtk::EventBox::on_draw(cr);
    cr->restore();
    return true;
}

Gtk::Widget* withTapReaction(Gtk::Widget* child, std::function<void()> onTap) {
    return Gtk::manage(new RecapTapReaction(*child, std::move(onTap)));
}

}  // namespace kestrova::recaps::ui
