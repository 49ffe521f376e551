// Small helpers the shell views share: label text in a theme colour, size and weight, and
// symbolic icons tinted with a theme colour.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>

#include "design/color.h"
#include "design/theme/type_scale.h"

namespace kestrova::design {

struct LabelLook {
    double size = 14;
    int weight = 400;
    design::Argb color = design::kBlack;
};

// The look of a text role of the theme in force, in `color`.
LabelLook lookOf(design::TextRole role, design::Argb color);
void applyLook(Gtk::Label& label, const LabelLook& look);

// A symbolic icon of the icon theme at `size` pixels, tinted; a missing icon gives an empty image.
void setTintedIcon(Gtk::Image& image, const std::string& iconName, int size, design::Argb color);

}  // namespace kestrova::design
