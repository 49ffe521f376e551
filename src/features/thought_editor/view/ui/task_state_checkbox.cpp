/*
 * Draws a task's check box with cairo and turns the primary mouse button into taps and long
 * presses. Two animation values between 0 and 1 carry the look, one for the check mark and one for
 * the cross, and on_draw() blends fill, border and strokes from both. setState() sends each value
 * to its new end, so one mark can fade while the other grows. The pointer handlers only keep the
 * press flags and the timer and call the callbacks.
 */
#include "features/thought_editor/view/ui/task_state_checkbox.h"

#include <atkmm/object.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::thought_editor::view {

namespace {

// Cairo takes channels from 0 to 1, so each is divided by 255: 51 becomes 0.2.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb c) {
    cr->set_source_rgba(design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                        design::blueOf(c) / 255.0, design::alphaOf(c) / 255.0);
}

using design::cairo::roundedRect;

}  // namespace

TaskStateCheckbox::TaskStateCheckbox(TaskCheckState state, std::function<void()> onTap,
                                     std::function<void()> onLongPress)
    : state_(state), onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)) {
    // A new box starts at its end values, so one made for a done task shows its mark without
    // playing it.
    done_.setValue(state == TaskCheckState::done ? 1 : 0);
    cancel_.setValue(state == TaskCheckState::cancelled ? 1 : 0);
    addController(done_);
    addController(cancel_);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    set_valign(Gtk::ALIGN_CENTER);
    updateAccessible();
}

TaskStateCheckbox::~TaskStateCheckbox() {
    // The timer's lambda holds this box, so it must not fire after the box is gone.
    longPress_.disconnect();
}

// The accessible object is made only when assistive technology asks for it: making it for
// every check box of a long note doubled the time to open it.
Glib::RefPtr<Atk::Object> TaskStateCheckbox::get_accessible_vfunc() {
    auto accessible = design::DrawnView::get_accessible_vfunc();
    // Role and first name are set once; later names come from updateAccessible().
    if (accessible && !accessibleReady_) {
        accessibleReady_ = true;
        accessible->set_role(Atk::ROLE_CHECK_BOX);
        accessible->set_name(taskCheckboxLabel(state_));
    }
    return accessible;
}

void TaskStateCheckbox::updateAccessible() {
    // get_accessible() would itself create the object, so a box nobody asked about is left without
    // one. The constructor's call therefore does nothing yet.
    if (accessibleReady_) {
        get_accessible()->set_name(taskCheckboxLabel(state_));
    }
}

void TaskStateCheckbox::setState(TaskCheckState state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    updateAccessible();
    const bool done = state == TaskCheckState::done;
    const bool cancelled = state == TaskCheckState::cancelled;
    if (reducedMotion()) {
        done_.setValue(done ? 1 : 0);
        cancel_.setValue(cancelled ? 1 : 0);
    } else {
        // Reverse runs are quicker than forward ones.
        done_.setDuration(done ? 0.26 : 0.15);
        cancel_.setDuration(cancelled ? 0.30 : 0.16);
        // From done to cancelled, done_ runs back with 0.15 while cancel_ runs up with 0.30. The
        // durations are set before the runs start.
        done ? done_.forward() : done_.reverse();
        cancelled ? cancel_.forward() : cancel_.reverse();
        ensureTicking();
    }
    queue_draw();
}

void TaskStateCheckbox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(kTapWidth);
}

void TaskStateCheckbox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(kBoxSize) + 2;
}

bool TaskStateCheckbox::on_button_press_event(GdkEventButton* event) {
    // GDK sends double and triple clicks as extra events beside the plain presses; they are
    // swallowed so that they do not start another press.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
        return true;
    }
    pressed_ = true;
    longPressFired_ = false;
    queue_draw();
    longPress_.disconnect();
    // Without a long press action no timer starts, and a press held for any time still ends as a
    // tap.
    if (onLongPress_) {
        longPress_ = Glib::signal_timeout().connect(
            [this] {
                longPressFired_ = true;
                pressed_ = false;
                queue_draw();
                onLongPress_();
                // False makes the timeout fire once. The flags set above keep the release that
                // follows from counting as a tap.
                return false;
            },
            kLongPressMs);
    }
    return true;
}

bool TaskStateCheckbox::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) {
        return true;
    }
    longPress_.disconnect();
    const bool wasPressed = pressed_;
    pressed_ = false;
    queue_draw();
    // Leaving the box before letting go cancels the tap. The whole allocation counts, not just the
    // drawn square: at a width of 24, an x of 23.9 is inside and 24 is not.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                        event->y < get_allocated_height();
    if (wasPressed && !longPressFired_ && inside && onTap_) {
        onTap_();
    }
    return true;
}

bool TaskStateCheckbox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& t = theme();
    const auto& scheme = t.scheme;
    const design::Argb fill = t.checkbox ? t.checkbox->fillSelected : scheme.primary;
    const design::Argb check = t.checkbox ? t.checkbox->check : scheme.onPrimary;
    const design::Argb border = t.checkbox ? t.checkbox->border : scheme.outline;
    const double borderWidth = t.checkbox ? t.checkbox->borderWidth : 1.5;
    const double radius = 5;
    const design::Argb muted = scheme.onSurfaceVariantOrOnSurface();
    const double d = design::curves::easeOutCubic(done_.value());
    const double c = design::curves::easeOutCubic(cancel_.value());

    // A pressed box shrinks from 18 to 16.2, and the translation below keeps it centred.
    const double size = kBoxSize * (pressed_ ? 0.9 : 1.0);
    cr->save();
    cr->translate((get_allocated_width() - size) / 2, (get_allocated_height() - size) / 2);
    const double w = size;
    const double h = size;
    // A stroke lies half on each side of its path. With a border of 1.5 the path runs from 0.75 to
    // 17.25, so the outer edge stays within 18.
    const double inset = borderWidth / 2;
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
    const design::Argb fillNow =
        design::lerpColor(design::withOpacity(fill, design::opacityOf(fill) * d),
                          design::withOpacity(muted, 0.14), c);
    setSource(cr, fillNow);
    // The path is kept, as the border is stroked along it next.
    cr->fill_preserve();
    const design::Argb borderNow =
        design::lerpColor(design::lerpColor(border, fill, d), design::withOpacity(muted, 0.66), c);
    setSource(cr, borderNow);
    cr->set_line_width(borderWidth);
    cr->stroke();

    const double stroke = std::max(0.13 * w, 1.8);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->set_line_width(stroke);
    const auto path = taskCheckMarkPath(d, w, h);
    if (path.size() >= 2) {
        cr->move_to(path[0].x, path[0].y);
        for (std::size_t i = 1; i < path.size(); ++i) {
            cr->line_to(path[i].x, path[i].y);
        }
        setSource(cr, check);
        cr->stroke();
    }
    if (c > 0) {
        const auto [first, second] = taskCancelCrossFractions(c);
        // At a size of 18 the cross spans 5.22 to 12.78. The first stroke falls from the top left
        // and the second rises from the bottom left; a fraction of 0.5 ends either at the centre,
        // 9.
        const double i = 0.29 * w;
        setSource(cr, design::withOpacity(muted, 0.72 + 0.28 * c));
        if (first > 0) {
            cr->move_to(i, i);
            cr->line_to(i + (w - 2 * i) * first, i + (h - 2 * i) * first);
            cr->stroke();
        }
        if (second > 0) {
            cr->move_to(i, h - i);
            cr->line_to(i + (w - 2 * i) * second, (h - i) - (h - 2 * i) * second);
            cr->stroke();
        }
    }
    cr->restore();
    return true;
}

}  // namespace kestrova::thought_editor::view
