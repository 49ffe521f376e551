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

// Makes a shown layer step aside while something is dragged over it. GTK finds a drag's target
// by the widgets' places, not their windows, so a layer on top would keep every drop site under
// it from a drag (a file from another program included). The layer hides at the drag's first
// motion, so the next one reaches what lies beneath, and comes back once the buttons are up.
void stepAsideFromDrags(Gtk::Widget& layer);

}  // namespace kestrova::design
