// A layer over an overlay's child that only draws (a highlight, an outline, a hint): the pointer
// goes through it to what lies beneath.
#pragma once

#include <gtkmm/overlay.h>

namespace kestrova::design {

// Adds `layer` to `overlay` as a drawing layer. GTK lets the pointer through the overlay's own
// window for the layer, but a layer with a window of its own (a drawing area) would still take
// every press, hover and wheel turn meant for the widgets beneath it; that window lets the
// pointer through too, each time it is made.
void addDrawingLayer(Gtk::Overlay& overlay, Gtk::Widget& layer);

}  // namespace kestrova::design
