// Lays a parsed TeX formula out with Pango and paints it with Cairo: glyph runs, rules (fraction
// bars, root overlines) and strokes (radical signs), in boxes measured from the baseline. Every
// view that shows math (replies, notes) draws through this one layout.
#pragma once

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/rgba.h>
#include <pangomm/context.h>
#include <pangomm/layout.h>

#include <map>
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

// Glyph runs already shaped, shared by the formulas of one view (a reply repeats its letters and
// digits); owned by that view and only valid with the Pango context they were made with.
class TexGlyphCache {
  public:
    const TexBox* find(const std::string& key) const;
    const TexBox& add(std::string key, TexBox box);

  private:
    std::map<std::string, TexBox, std::less<>> boxes_;
};

class TexLayout {
  public:
    // None when the source is outside the subset (show it as plain text then).
    static std::optional<TexLayout> make(std::string_view source, const TexStyle& style,
                                         const Glib::RefPtr<Pango::Context>& context,
                                         TexGlyphCache* cache = nullptr);

    double width() const { return box_.width; }
    double ascent() const { return box_.ascent; }
    double descent() const { return box_.descent; }
    double height() const { return box_.ascent + box_.descent; }
    const TexBox& box() const { return box_; }
    // Paints with the context's current source colour, the baseline origin at (x, baseline).
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, double x, double baseline) const;

    // The formula painted in `colour` on a transparent image, `pad` pixels around it, for text
    // views that embed it as an image (cheaper than a child widget per formula). Its baseline
    // lies `pad + ceil(ascent)` pixels below the top.
    Glib::RefPtr<Gdk::Pixbuf> toPixbuf(const Gdk::RGBA& colour, int pad = 2) const;

  private:
    TexBox box_;
};

}  // namespace kestrova::design
