/*
 * Keeps one button pressed in a row of independent toggle buttons. A press and a call to select()
 * both end in select(), which sets each button anew, while `updating_` keeps those changes from
 * counting as presses. Only a real press on another segment reaches `onChoose_`.
 */
#include "features/settings_screen/ui/shell/segmented_choice.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace kestrova::settings {

SegmentedChoice::SegmentedChoice(std::vector<Segment> segments, int selected,
                                 std::function<void(int)> onChoose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), onChoose_(std::move(onChoose)) {
    get_style_context()->add_class("linked");
    get_style_context()->add_class("kv-segmented");
    set_name("segmented-choice");
    set_halign(Gtk::ALIGN_START);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        auto* button = Gtk::make_managed<Gtk::ToggleButton>();
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        // The lock takes the place of the segment's own icon. With neither, only the label is
        // shown.
        const std::string icon = s.locked ? "changes-prevent-symbolic" : s.iconName;
        if (!icon.empty()) {
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
            inner->pack_start(*image, Gtk::PACK_SHRINK);
        }
        inner->pack_start(*Gtk::make_managed<Gtk::Label>(s.label), Gtk::PACK_SHRINK);
        inner->set_halign(Gtk::ALIGN_CENTER);
        button->add(*inner);
        button->set_sensitive(s.enabled);
        button->set_tooltip_text(s.label);
        const int index = static_cast<int>(i);
        button->signal_toggled().connect([this, index] {
            // set_active emits "toggled" for each button it changes, and select() would otherwise
            // call itself through here.
            if (updating_) {
                return;
            }
            if (index == selected_) {
                // A single choice cannot be unselected: put the press back.
                select(index);
                return;
            }
            // Selected first, so selected() already gives the new index inside the callback.
            select(index);
            if (onChoose_) {
                onChoose_(index);
            }
        });
        pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        buttons_.push_back(button);
    }
    select(selected);
    show_all();
}

// An index that matches no button, such as -1, leaves them all unpressed.
void SegmentedChoice::select(int index) {
    updating_ = true;
    selected_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->set_active(static_cast<int>(i) == index);
    }
    updating_ = false;
}

}  // namespace kestrova::settings
