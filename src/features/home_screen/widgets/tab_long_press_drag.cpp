/*
 * Turns a still press by a finger or pen into a GTK drag. press() copies the event and starts the
 * timer, moved() cancels the timer when the pointer strays, and lift() begins the drag from the
 * copied event when the timer fires. release() resets the state when the press or the drag ends.
 * Touches arrive through onTouch(), pens through the button and motion handlers, and both feed the
 * same steps.
 */
#include "features/home_screen/widgets/tab_long_press_drag.h"

#include <glibmm/main.h>

namespace kestrova::home {

namespace {

GdkInputSource sourceOf(const GdkEvent* event) {
    GdkDevice* device = gdk_event_get_source_device(event);
    // An event without a source device counts as the mouse, so it does not wait for a long press.
    return device != nullptr ? gdk_device_get_source(device) : GDK_SOURCE_MOUSE;
}

}  // namespace

bool TabLongPressDrag::isTouchOrPen(const GdkEvent* event) {
    if (event == nullptr)
        return false;
    switch (event->type) {
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
            return true;
        default:
            break;
    }
    if (gdk_event_get_pointer_emulated(const_cast<GdkEvent*>(event)))
        return true;  // a finger presented as a pointer
    const GdkInputSource source = sourceOf(event);
    return source == GDK_SOURCE_TOUCHSCREEN || source == GDK_SOURCE_PEN ||
           source == GDK_SOURCE_ERASER;
}

TabLongPressDrag::TabLongPressDrag(Gtk::Widget& source, Glib::RefPtr<Gtk::TargetList> targets,
                                   std::function<void(double x, double y)> lifted)
    : source_(source), targets_(std::move(targets)), lifted_(std::move(lifted)) {
    // Fingers arrive as touches, not as an emulated mouse that the mouse's drag would follow.
    source_.add_events(Gdk::TOUCH_MASK);
    handlers_.push_back(source_.signal_touch_event().connect(
        sigc::mem_fun(*this, &TabLongPressDrag::onTouch), false));
    // A pen presses and moves like a mouse. These run ahead of the drag source's own handlers
    // (connected after them), which never see a pen's movement.
    handlers_.push_back(source_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            const auto* e = reinterpret_cast<const GdkEvent*>(event);
            // Returning false below lets the press go on to the tab's own click handling.
            if (event->button == 1 && isTouchOrPen(e))
                press(e, event->x, event->y);
            return false;
        },
        false));
    handlers_.push_back(source_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            if (!isTouchOrPen(reinterpret_cast<const GdkEvent*>(event)) ||
                (event->state & GDK_BUTTON1_MASK) == 0)
                return false;
            // Returning true stops the movement here, so the drag source cannot start a drag from
            // it before the hold is complete.
            moved(event->x, event->y);
            return true;
        },
        false));
    // The drag may take the final release for itself, so its end clears the state too; otherwise
    // busy() could stay true.
    handlers_.push_back(source_.signal_drag_end().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&) { release(); }));
    handlers_.push_back(source_.signal_button_release_event().connect(
        [this](GdkEventButton*) {
            release();
            return false;
        },
        false));
}

TabLongPressDrag::~TabLongPressDrag() {
    // The timer and the handlers capture `this`, so they must be cut before the members go.
    timer_.disconnect();
    for (auto& handler : handlers_)
        handler.disconnect();
}

bool TabLongPressDrag::onTouch(GdkEventTouch* event) {
    const auto* e = reinterpret_cast<const GdkEvent*>(event);
    switch (event->type) {
        case GDK_TOUCH_BEGIN:
            press(e, event->x, event->y);
            return false;
        case GDK_TOUCH_UPDATE:
            moved(event->x, event->y);
            // Before the lift the movement is passed on, so the strip can still scroll; afterwards
            // it is kept from it.
            return carried_;
        default: {
            // Once lifted, the finger's end belongs to the drag, not to the tab's click.
            const bool swallow = carried_;
            release();
            return swallow;
        }
    }
}

void TabLongPressDrag::press(const GdkEvent* event, double x, double y) {
    timer_.disconnect();
    // GTK owns the event only for the duration of the handler, while lift() needs it 300 ms later,
    // so a copy is kept. The reset frees the copy of an earlier press.
    pressEvent_.reset(gdk_event_copy(event));
    pressX_ = x;
    pressY_ = y;
    carried_ = false;
    timer_ = Glib::signal_timeout().connect(
        [this] {
            lift();
            return false;
        },
        kTabLongPressMillis);
}

void TabLongPressDrag::moved(double x, double y) {
    // A press that wanders off is a swipe (the strip scrolls), not a hold.
    if (timer_.connected() &&
        source_.drag_check_threshold(static_cast<int>(pressX_), static_cast<int>(pressY_),
                                     static_cast<int>(x), static_cast<int>(y)))
        timer_.disconnect();
}

void TabLongPressDrag::release() {
    timer_.disconnect();
    pressEvent_.reset();
    carried_ = false;
}

void TabLongPressDrag::lift() {
    // A tab hidden during the hold is not lifted.
    if (!pressEvent_ || !source_.get_mapped())
        return;
    // Set before the callback and the drag begin, so busy() already holds in both, and a drag that
    // ends at once can clear it through release().
    carried_ = true;
    if (lifted_)
        lifted_(pressX_, pressY_);
    gtk_drag_begin_with_coordinates(source_.gobj(), targets_->gobj(), GDK_ACTION_MOVE, 1,
                                    pressEvent_.get(), static_cast<int>(pressX_),
                                    static_cast<int>(pressY_));
}

}  // namespace kestrova::home
