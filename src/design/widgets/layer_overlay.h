// An overlay whose layers keep their windows through a relayout that does not move them.
// GtkOverlay shows every layer's window again at each allocation (to keep their stacking), and
// showing a shown window raises it and repaints all of it: under a window-sized layer, any label
// that changes anywhere in the window (a saved note's row, a badge) had the whole window drawn
// again. Here an allocation that leaves the overlay where it is allocates the children in place,
// and a layer that moved or grew has only its own window moved.
#pragma once

#include <gtkmm/overlay.h>

namespace kestrova::design {

class LayerOverlay : public Gtk::Overlay {
  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    // Whether the overlay stays where it is and every layer's window is shown as its widget is.
    bool layersInPlace(const Gtk::Allocation& allocation);
};

}  // namespace kestrova::design
