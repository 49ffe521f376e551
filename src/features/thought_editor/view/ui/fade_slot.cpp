#include "features/thought_editor/view/ui/fade_slot.h"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

namespace kestrova::thought_editor::view {
namespace {

bool animationsEnabled() {
    const auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

FadeSlot::FadeSlot(std::chrono::milliseconds duration) : duration_(duration) {
    set_opacity(0);
}

FadeSlot::~FadeSlot() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void FadeSlot::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (!animationsEnabled() || !get_mapped() || duration_.count() <= 0) {
        if (tick_ != 0) {
            remove_tick_callback(tick_);
            tick_ = 0;
        }
        progress_ = shown_ ? 1 : 0;
        set_opacity(progress_);
        return;
    }
    if (tick_ == 0) {
        lastFrame_ = 0;
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const bool moving = step(clock->get_frame_time());
            if (!moving) {
                tick_ = 0;
            }
            return moving;
        });
    }
}

bool FadeSlot::step(gint64 frameTime) {
    // The first frame moves by one frame's worth: the fade starts at once.
    const double seconds =
        lastFrame_ == 0 ? 0.016 : static_cast<double>(frameTime - lastFrame_) / 1e6;
    lastFrame_ = frameTime;
    const double by = seconds * 1000.0 / static_cast<double>(duration_.count());
    const double target = shown_ ? 1.0 : 0.0;
    progress_ =
        progress_ < target ? std::min(target, progress_ + by) : std::max(target, progress_ - by);
    // In quarter steps: each step repaints what lies beneath the slot (the note's text for the
    // saving badge), and a fade of four steps reads as one while costing a sixth of the frames.
    const double stepped = std::round(progress_ * kSteps) / kSteps;
    if (stepped != get_opacity()) {
        set_opacity(stepped);
    }
    return progress_ != target;
}

}  // namespace kestrova::thought_editor::view
