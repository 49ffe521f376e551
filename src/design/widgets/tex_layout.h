// Lays a parsed TeX formula out with Pango and paints it with Cairo: glyph runs, rules (fraction
// bars, root overlines) and strokes (radical signs), in boxes measured from the baseline. Every
// view that shows math (replies, notes) draws through this one layout.
#pragma once

#include <cairomm/context.h>
#include <pangomm/context.h>
#include <pangomm/layout.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/tex/tex_parse.h"

namespace kestrova::design {

struct TexStyle {
    double fontSize = 15;  // pixels
    bool display = false;  // display style: big operators grow, limits above and below
    std::string family = "DejaVu Serif";
};

struct TexInk {
    enum class Kind { glyph, rule, stroke };
    Kind kind = Kind::glyph;
    Glib::RefPtr<Pango::Layout> layout;
    double x = 0;  // glyph: the layout's top left; rule: its rectangle; from the baseline, y down
    double y = 0;
    double width = 0;
    double height = 0;
    double scaleX = 1;
    double scaleY = 1;
    std::vector<std::pair<double, double>> points;  // stroke
    double lineWidth = 1;
};

struct TexBox {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::vector<TexInk> inks;
    // Puts `other` with its baseline origin at (dx, dy) of this box, y down.
    void place(const TexBox& other, double dx, double dy);
};

class TexLayout {
  public:
    // None when the source is outside the subset (show it as plain text then).
    static std::optional<TexLayout> make(std::string_view source, const TexStyle& style,
                                         const Glib::RefPtr<Pango::Context>& context);

    double width() const { return box_.width; }
    double ascent() const { return box_.ascent; }
    double descent() const { return box_.descent; }
    double height() const { return box_.ascent + box_.descent; }
    const TexBox& box() const { return box_; }
    // Paints with the context's current source colour, the baseline origin at (x, baseline).
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double baseline) const;

  private:
    TexBox box_;
};

}  // namespace kestrova::design
