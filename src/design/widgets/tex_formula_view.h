// One laid-out formula as a widget, in the colour given or the widget's own text colour. Sources
// outside the TeX subset come back from `makeTexFormula` as a plain label of the raw source.
#pragma once

#include <gdkmm/rgba.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "design/widgets/tex_layout.h"

namespace kestrova::design {

class TexFormulaView : public Gtk::DrawingArea {
  public:
    TexFormulaView(std::string source, TexStyle style, std::optional<Gdk::RGBA> colour = {});

    const std::string& source() const { return source_; }
    // The laid-out formula (made on first use with the widget's Pango context).
    const TexLayout* layout() const;
    // Pixels from the widget's top to the formula's baseline.
    double baseline() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

  private:
    static constexpr double kPad = 2;
    std::string source_;
    TexStyle style_;
    std::optional<Gdk::RGBA> colour_;
    mutable std::optional<TexLayout> layout_;
    mutable bool tried_ = false;
};

// A TexFormulaView, or a label of the raw source when it cannot be laid out.
Gtk::Widget* makeTexFormula(const std::string& source, const TexStyle& style,
                            std::optional<Gdk::RGBA> colour = {});

}  // namespace kestrova::design
