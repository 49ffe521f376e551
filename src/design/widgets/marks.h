// Small marks: the sensitive dot, and the glass-filled ruror icon.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "design/aurora/aurora_tokens.h"
#include "design/icons/app_icon.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

class SensitiveDot : public DrawnView {
  public:
    SensitiveDot(std::optional<double> size = {}, std::optional<double> lineHeight = {},
                 std::optional<std::string> label = {});
    SensitiveDotBox box() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    std::optional<double> size_;
    std::optional<double> lineHeight_;
};

// An icon whose glyph is filled with a glass gradient (the AI chat button's icon).
class RurorIcon : public DrawnView {
  public:
    RurorIcon(AppIcon icon, double size);
    // The glyph drawn at `scale` times its size about the middle (a pulse); 1 at rest.
    void setScale(double scale);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    AppIcon icon_;
    double size_;
    double scale_ = 1;
};

// Draws an AppIcon at `size` in `color` (a symbolic icon recoloured, or our own SVG).
void paintAppIcon(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, AppIcon icon,
                  double x, double y, double size, Argb color);

}  // namespace kestrova::design
