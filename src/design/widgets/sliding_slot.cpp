#include "design/widgets/sliding_slot.h"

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

}  // namespace kestrova::design
