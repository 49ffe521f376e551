#include "features/home_screen/widgets/pin_strip.h"

#include <glibmm/main.h>

#include "features/home_screen/widgets/note_drag.h"

namespace kestrova::home {

PinStrip::PinStrip(std::function<void(std::vector<std::int64_t>)> dropped)
    : dropped_(std::move(dropped)) {
    set_name(kName);
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    set_transition_duration(170);
    box_.set_size_request(-1, kHeight);
    label_.get_style_context()->add_class("dim-label");
    box_.add(label_);
    box_.get_style_context()->add_class("kv-card");
    box_.set_margin_start(8);
    box_.set_margin_end(8);
    add(box_);
    box_.drag_dest_set(noteDragTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    box_.signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
            if (!hover_) {
                hover_ = true;
                label_.set_markup("<b>Drop here to pin</b>");
            }
            return false;
        },
        false);
    box_.signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
        hover_ = false;
        label_.set_text("Drop here to pin");
    });
    box_.signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                                    const Gtk::SelectionData& data, guint, guint) {
        const auto ids = noteDragIds(data);
        if (!ids.empty() && dropped_) {
            auto drop = dropped_;
            Glib::signal_idle().connect_once([drop, ids] { drop(ids); });
        }
    });
    show_all();
    set_reveal_child(false);
}

void PinStrip::setDragging(bool dragging) {
    set_reveal_child(dragging);
}

}  // namespace kestrova::home
