// The view shown while the application is still being built up: a dark surface with the
// product name centred.
#pragma once

#include <gtkmm/drawingarea.h>

namespace kestrova::app {

class PlaceholderView : public Gtk::DrawingArea {
  public:
    PlaceholderView();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace kestrova::app
