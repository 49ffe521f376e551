#include "design/widgets/drawing_layer.h"

#include <gdkmm/window.h>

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

}  // namespace kestrova::design
