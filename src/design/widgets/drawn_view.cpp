/*
 * Repaints on theme and animation-setting changes and drives the registered controllers through
 * one frame-clock callback. That callback is installed only while the view is mapped and a
 * controller is animating, and it ends itself once none is. tickId_ records this for the whole
 * class: zero means that no callback is installed.
 */
#include "design/widgets/drawn_view.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/settings.h>

#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

DrawnView::DrawnView() {
    themeConnection_ = ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
    if (auto settings = Gtk::Settings::get_default()) {
        motionConnection_ =
            settings->property_gtk_enable_animations().signal_changed().connect([this] {
                onMotionSettingChanged();
                ensureTicking();
                queue_draw();
            });
    }
}

DrawnView::~DrawnView() {
    themeConnection_.disconnect();
    motionConnection_.disconnect();
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
    }
}

const AppThemeData& DrawnView::theme() const {
    return ThemeRuntime::instance().drawn();
}

bool DrawnView::reducedMotion() const {
    return ThemeRuntime::reducedMotion();
}

void DrawnView::addController(AnimationController& controller) {
    controllers_.push_back(&controller);
}

void DrawnView::ensureTicking() {
    // A controller started on an unmapped view is picked up later, when on_map calls this again.
    if (tickId_ != 0 || !get_mapped()) {
        return;
    }
    for (AnimationController* c : controllers_) {
        if (c->isAnimating()) {
            // Zero marks the first frame of a run, which then advances by 0 s, not by the idle
            // time before it.
            lastFrame_ = 0;
            tickId_ = add_tick_callback(sigc::mem_fun(*this, &DrawnView::onFrame));
            return;
        }
    }
}

void DrawnView::on_map() {
    Gtk::DrawingArea::on_map();
    ensureTicking();
}

void DrawnView::on_unmap() {
    // Hidden views do not tick.
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
        tickId_ = 0;
    }
    Gtk::DrawingArea::on_unmap();
}

bool DrawnView::onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    const double dt = lastFrame_ == 0 ? 0.0 : (now - lastFrame_) / 1e6;
    lastFrame_ = now;
    bool any = false;
    bool changed = false;
    for (AnimationController* c : controllers_) {
        // tick stands left of the || so that a later controller still advances after an earlier
        // one has changed.
        changed = c->tick(dt) || changed;
        any = any || c->isAnimating();
    }
    if (changed) {
        queue_draw();
    }
    if (!any) {
        // Returning false removes the callback, so the id is cleared for the next ensureTicking.
        tickId_ = 0;
        return false;
    }
    return true;
}

bool DrawnView::isPressKey(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            return true;
        default:
            return false;
    }
}

}  // namespace kestrova::design
