#include "design/widgets/drawing_layer.h"

#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <gdkmm/window.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <memory>

namespace kestrova::design {

void addDrawingLayer(Gtk::Overlay& overlay, Gtk::Widget& layer) {
    const auto passThrough = [&layer] {
        if (layer.get_has_window() && layer.get_window()) {
            gdk_window_set_pass_through(layer.get_window()->gobj(), TRUE);
        }
    };
    layer.signal_realize().connect(passThrough);
    overlay.add_overlay(layer);
    overlay.set_overlay_pass_through(layer, true);
    if (layer.get_realized()) {
        passThrough();  // made before the connection above (an overlay already on screen)
    }
}

namespace {

bool pointerButtonsDown(Gtk::Widget& widget) {
    auto* top = widget.get_toplevel();
    auto window = top != nullptr ? top->get_window() : Glib::RefPtr<Gdk::Window>();
    auto display = widget.get_display();
    if (!window || !display || !display->get_default_seat())
        return false;
    int x = 0;
    int y = 0;
    Gdk::ModifierType mask{};
    window->get_device_position(display->get_default_seat()->get_pointer(), x, y, mask);
    return (mask & (Gdk::BUTTON1_MASK | Gdk::BUTTON2_MASK | Gdk::BUTTON3_MASK)) !=
           Gdk::ModifierType(0);
}

}  // namespace

void stepAsideFromDrags(Gtk::Widget& layer) {
    // A destination of no kind: it accepts nothing and only hears the drag arrive.
    layer.drag_dest_set({}, Gtk::DestDefaults(0), Gdk::DragAction(0));
    layer.signal_drag_motion().connect(
        [&layer](const Glib::RefPtr<Gdk::DragContext>&, int, int, guint) {
            layer.hide();
            // The drop follows the release at once; back once it has surely been taken.
            auto upChecks = std::make_shared<int>(0);
            Glib::signal_timeout().connect(
                sigc::track_obj(
                    [&layer, upChecks] {
                        *upChecks = pointerButtonsDown(layer) ? 0 : *upChecks + 1;
                        if (*upChecks < 3)
                            return true;
                        layer.show();
                        return false;
                    },
                    layer),
                100);
            return false;  // not a drop site: what lies beneath answers the next motion
        },
        false);
}

}  // namespace kestrova::design
