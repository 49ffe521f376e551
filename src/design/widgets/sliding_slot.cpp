/*
 * Ties the child's visibility to the revealer's state and puts a floor under the width it asks
 * for. Property changes, adding a child and show_all all end in followReveal, which works from the
 * current state alone.
 */
#include "design/widgets/sliding_slot.h"

#include <algorithm>

namespace kestrova::design {

SlidingSlot::SlidingSlot() {
    property_reveal_child().signal_changed().connect([this] { followReveal(); });
    property_child_revealed().signal_changed().connect([this] { followReveal(); });
}

void SlidingSlot::on_add(Gtk::Widget* child) {
    Gtk::Revealer::on_add(child);
    child->set_no_show_all(true);
    followReveal();
}

void SlidingSlot::show_all_vfunc() {
    if (Gtk::Widget* child = get_child()) {
        // The flag is lifted for a moment because show_all skips a widget that has it set.
        child->set_no_show_all(false);
        child->show_all();
        child->set_no_show_all(true);
    }
    show();
    followReveal();
}

void SlidingSlot::followReveal() {
    Gtk::Widget* child = get_child();
    if (child == nullptr)
        return;
    // Visible while revealing, revealed, or still sliding shut.
    child->set_visible(get_reveal_child() || get_child_revealed());
}

void SlidingSlot::holdWidth(int minimum, int natural) {
    heldMinimum_ = minimum;
    heldNatural_ = std::max(minimum, natural);
    queue_resize();
}

void SlidingSlot::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Revealer::get_preferred_width_vfunc(minimum, natural);
    minimum = std::max(minimum, heldMinimum_);
    // The minimum is already raised here, so natural cannot fall below it.
    natural = std::max({natural, minimum, heldNatural_});
}

}  // namespace kestrova::design
