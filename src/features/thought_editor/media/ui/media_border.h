// The 2 px rounded border a picture (or a row's cell) wears over its image: the accent while it
// is the one the controls act on, another colour while a dragged picture hovers it, none
// otherwise. Colour changes ease over 140 ms. It lies over the picture in its overlay and lets
// the pointer through.
#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>

#include "design/color.h"
#include "features/thought_editor/media/image_controls.h"

namespace kestrova::media {

class MediaBorder : public Gtk::DrawingArea {
  public:
    // Drawn around `target`'s area (a widget inside the same overlay) with corner `radius`.
    MediaBorder(Gtk::Widget& target, double radius);
    ~MediaBorder() override;
    // None: transparent.
    void setColor(std::optional<design::Argb> color);
    std::optional<design::Argb> color() const { return to_; }
    // The colour drawn now, fading between the old and the new one.
    design::Argb shownColor() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    Gtk::Widget& target_;
    double radius_;
    std::optional<design::Argb> from_;
    std::optional<design::Argb> to_;
    EasedValue progress_{1, 140};
    guint tick_ = 0;
};

}  // namespace kestrova::media
