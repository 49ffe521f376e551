#include "features/thought_editor/view/ui/fade_slot.h"

#include <gtkmm/settings.h>

#include <algorithm>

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
    stepping_.disconnect();
}

void FadeSlot::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (!animationsEnabled() || !get_mapped() || duration_.count() <= 0) {
        stepping_.disconnect();
        level_ = shown_ ? kSteps : 0;
        set_opacity(shown_ ? 1.0 : 0.0);
        return;
    }
    // Each step repaints what lies beneath the slot (the note's text for the saving badge), so
    // the fade takes a few steps on a timer rather than one per frame: the first goes out with
    // the frame that is coming anyway (the key's, the save's), and no frame runs between steps.
    if (!stepping_.connected() && step()) {
        stepping_ = Glib::signal_timeout().connect(
            sigc::mem_fun(*this, &FadeSlot::step),
            static_cast<unsigned>(std::max<long>(1, duration_.count() / (kSteps - 1))));
    }
}

bool FadeSlot::step() {
    const int target = shown_ ? kSteps : 0;
    level_ += level_ < target ? 1 : (level_ > target ? -1 : 0);
    set_opacity(static_cast<double>(level_) / kSteps);
    return level_ != target;
}

}  // namespace kestrova::thought_editor::view
