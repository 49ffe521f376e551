// The small painted constellation that opens the star map, and the painting of the star map page
// growing out of it (the expand transition's frame).
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <optional>

#include "design/color.h"
#include "design/widgets/drawn_view.h"
#include "features/constellation_graph/logic/expand_transition.h"

namespace kestrova::constellation {

// Paints the icon into the box (0, 0, size, size) of `cr`.
void paintStarMapIcon(const Cairo::RefPtr<Cairo::Context>& cr, double size, design::Argb colour);

class StarMapIcon : public design::DrawnView {
  public:
    explicit StarMapIcon(double size, std::optional<design::Argb> colour = std::nullopt);
    void setColour(std::optional<design::Argb> colour);
    // Takes the text colour of the widgets around it (the icon theme's colour of a button or a
    // row), following it as the state or the theme changes.
    void followTextColour();
    std::optional<design::Argb> colour() const { return colour_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_style_updated() override;

  private:
    void takeTextColour();
    bool followsText_ = false;
    double size_;
    std::optional<design::Argb> colour_;
};

// Draws `page` (a picture of the star map page at full size) as the expanding window at `t`.
void paintExpandFrame(const Cairo::RefPtr<Cairo::Context>& cr,
                      const Cairo::RefPtr<Cairo::Surface>& page, Size full, Rect origin, double t);

}  // namespace kestrova::constellation
