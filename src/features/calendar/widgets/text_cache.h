// Pango layouts of a drawn calendar view kept from one frame to the next: a grid of a few
// hundred tiles draws the same titles and times on every frame, and building a layout costs
// far more than showing one. Emptied when the theme changes or it grows past its bound.
#pragma once

#include <gtkmm/widget.h>

#include <string>
#include <unordered_map>

#include "design/widgets/text_painter.h"

namespace kestrova::calendar {

class TextCache {
  public:
    explicit TextCache(Gtk::Widget& widget) : widget_(widget) {}
    design::TextExtent draw(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text,
                            const design::TextSpec& spec, design::Argb color, double x, double y,
                            design::TextAnchor anchor);
    design::TextExtent measure(const std::string& text, const design::TextSpec& spec);
    void clear() { layouts_.clear(); }

  private:
    struct Entry {
        Glib::RefPtr<Pango::Layout> layout;
        design::TextExtent extent;
    };
    const Entry& entry(const std::string& text, const design::TextSpec& spec);

    Gtk::Widget& widget_;
    std::unordered_map<std::string, Entry> layouts_;
};

}  // namespace kestrova::calendar
