/*
 * Turns new settings and pointer events into runs of five controllers that the box is drawn from.
 * A tap only calls onChanged; the mark moves when the owner answers through update, which compares
 * the old and new settings to choose between checking, retracting and starting the held-back
 * effects. While retractFrom_ is above zero, checkProgress takes the mark from the retraction,
 * otherwise from check_, so code that switches between the two has to leave both in a matching
 * state.
 */
#include "design/widgets/sleek_task_checkbox.h"

#include <gdkmm/cursor.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/task_checkbox_geometry.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

// A box created checked starts with the whole mark and no animation. settings_ is declared before
// the controllers, so it is filled by the time check_ reads it.
SleekTaskCheckbox::SleekTaskCheckbox(SleekTaskCheckboxSettings settings)
    : settings_(std::move(settings)),
      check_(kCheckSeconds, settings_.value ? 1.0 : 0.0),
      pulse_(kPulseSeconds),
      sweep_(kSweepSeconds),
      press_(kPressSeconds),
      retract_(kRetractSeconds) {
    addController(check_);
    addController(pulse_);
    addController(sweep_);
    addController(press_);
    addController(retract_);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    const int side = static_cast<int>(std::ceil(settings_.size + 2 * settings_.overflow));
    set_size_request(side, side);
    get_accessible()->set_role(Atk::ROLE_CHECK_BOX);
    applyTooltip();
    // check_ was parked at the retraction's starting value, so it must drop to 0 as checkProgress
    // goes back to reading it, or the mark would reappear.
    retract_.onComplete = [this] {
        retractFrom_ = 0;
        check_.setValue(0);
    };
}

SleekTaskCheckbox::~SleekTaskCheckbox() = default;

void SleekTaskCheckbox::update(SleekTaskCheckboxSettings next) {
    const bool wasChecked = settings_.value;
    const bool wasDeferred = settings_.deferCheckEffects;
    settings_ = std::move(next);
    applyTooltip();
    if (settings_.value && !wasChecked) {
        // Checking again in mid-retraction hands the mark back to check_ and stops the retraction,
        // whose completion would otherwise zero the new run.
        retractFrom_ = 0;
        retract_.stop();
        check_.setDuration(kCheckSeconds);
        check_.forward(0.0);
        if (!settings_.deferCheckEffects) {
            startFlourishes();
        }
    } else if (!settings_.value && wasChecked) {
        pulse_.stop();
        pulse_.setValue(0);
        sweep_.stop();
        sweep_.setValue(0);
        // The retraction always takes 180 ms, from wherever the mark stands.
        retractFrom_ = checkProgress();
        check_.setValue(retractFrom_);
        // A box unchecked before any of the mark was drawn has nothing to retract.
        if (retractFrom_ > 0) {
            retract_.forward(0.0);
        }
    } else if (settings_.value && wasDeferred && !settings_.deferCheckEffects) {
        // The mark is already drawn or being drawn, so only the held-back effects start.
        startFlourishes();
    }
    ensureTicking();
    queue_draw();
}

double SleekTaskCheckbox::checkProgress() const {
    if (retractFrom_ > 0) {
        // Scales the retraction to where the mark stood: from 0.6, an eased value of 0.5 gives 0.3
        // and 1 gives 0.
        return retractFrom_ * (1 - design::curves::easeInCubic(retract_.value()));
    }
    return check_.value();
}

void SleekTaskCheckbox::startFlourishes() {
    pulse_.forward(0.0);
    sweep_.forward(0.0);
}

void SleekTaskCheckbox::tap() {
    if (settings_.onChanged) {
        settings_.onChanged(!settings_.value);
    }
}

Argb sleekCheckboxMarkColor(const SleekTaskCheckboxSettings& settings) {
    if (settings.checkColor) {
        return *settings.checkColor;
    }
    const auto& scheme = ThemeRuntime::instance().drawn().scheme;
    // The contrast is judged against the box colour at 0.28 over the surface: channels of 200 and
    // 100 blend to about 128.
    const Argb background =
        design::alphaBlend(design::withOpacity(settings.color, 0.28), scheme.surface);
    return mostReadableOf(
        background, {scheme.onPrimary, scheme.onSurface, scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
}

Argb SleekTaskCheckbox::markColor() const {
    return sleekCheckboxMarkColor(settings_);
}

void SleekTaskCheckbox::advance(double seconds) {
    check_.tick(seconds);
    pulse_.tick(seconds);
    sweep_.tick(seconds);
    press_.tick(seconds);
    retract_.tick(seconds);
    queue_draw();
}

void SleekTaskCheckbox::applyTooltip() {
    if (settings_.tooltip) {
        set_tooltip_text(*settings_.tooltip);
    } else {
        set_has_tooltip(false);
    }
    get_accessible()->set_name(settings_.value ? "Task, done" : "Task, not done");
}

void SleekTaskCheckbox::setPressed(bool pressed) {
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    if (pressed) {
        press_.forward();
    } else {
        press_.reverse();
    }
    ensureTicking();
}

void SleekTaskCheckbox::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    queue_draw();
}

void SleekTaskCheckbox::on_realize() {
    // The base class goes first, as the window exists only once the widget is realized.
    DrawnView::on_realize();
    // The clickable cursor shows with or without hover tracking.
    get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

bool SleekTaskCheckbox::on_button_press_event(GdkEventButton* event) {
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
        setPressed(true);
    }
    return true;
}

bool SleekTaskCheckbox::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !pressed_) {
        return true;
    }
    setPressed(false);
    const double o = settings_.overflow;
    // With size 18 and overflow 8 the square runs from 8 to 26, edges included; a release outside
    // it ends the press without a tap.
    const bool inside = event->x >= o && event->y >= o && event->x <= o + settings_.size &&
                        event->y <= o + settings_.size;
    if (inside) {
        tap();
    }
    return true;
}

bool SleekTaskCheckbox::on_enter_notify_event(GdkEventCrossing*) {
    if (settings_.enableHover) {
        setHovered(true);
    }
    return false;
}

bool SleekTaskCheckbox::on_leave_notify_event(GdkEventCrossing*) {
    if (settings_.enableHover) {
        setHovered(false);
    }
    return false;
}

void SleekTaskCheckbox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(settings_.size + 2 * settings_.overflow));
}

void SleekTaskCheckbox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

}  // namespace kestrova::design
