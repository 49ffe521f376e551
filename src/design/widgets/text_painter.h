// Text drawn by drawn views through Pango: a size, weight, letter spacing and family, measured
// and painted with an anchor.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <string>

#include "design/color.h"

namespace kestrova::design {

struct TextSpec {
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    const char* family = "Inter";
    int maxLines = 1;     // ellipsised past this
    double maxWidth = 0;  // 0: unbounded
    bool centred = false;
};

enum class TextAnchor { topLeft, middleLeft, center, topCenter };

struct TextExtent {
    double width = 0, height = 0;
};

Glib::RefPtr<Pango::Layout> makeLayout(Gtk::Widget& widget, const std::string& text,
                                       const TextSpec& spec);
TextExtent measureText(Gtk::Widget& widget, const std::string& text, const TextSpec& spec);
TextExtent drawText(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                    const std::string& text, const TextSpec& spec, Argb color, double x, double y,
                    TextAnchor anchor);

}  // namespace kestrova::design
