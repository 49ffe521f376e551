/*
 * Turns theme roles and colours into what GTK widgets draw: a text role becomes a size, weight and
 * colour, set on a label as Pango attributes, and an icon name becomes a tinted image. lookOf
 * builds the value that applyLook consumes. Nothing is kept between calls, so a label holds its
 * old look until it is styled again.
 */
#include "design/widgets/view_styling.h"

#include <gtkmm/icontheme.h>

#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

LabelLook lookOf(design::TextRole role, design::Argb color) {
    // The theme may have no style for the role; the weight then comes from the type scale, as the
    // size does in both cases.
    const auto& style = design::ThemeRuntime::instance().drawn().text[role];
    const design::TypeScaleRole& scale = design::appTypeScaleRole(role);
    return {scale.size, style ? style->weight : scale.weight, color};
}

void applyLook(Gtk::Label& label, const LabelLook& look) {
    Pango::AttrList attrs;
    const design::Rgba c = design::toRgba(look.color);
    auto fg = Pango::Attribute::create_attr_foreground(static_cast<guint16>(c.r * 65535),
                                                       static_cast<guint16>(c.g * 65535),
                                                       static_cast<guint16>(c.b * 65535));
    attrs.insert(fg);
    auto alpha = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(c.a * 65535));
    attrs.insert(alpha);
    // Absolute sizes are in Pango units and ignore the font DPI: 14 becomes 14 * 1024 = 14336.
    auto size =
        Pango::Attribute::create_attr_size_absolute(static_cast<int>(look.size * PANGO_SCALE));
    attrs.insert(size);
    auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(look.weight));
    attrs.insert(weight);
    label.set_attributes(attrs);
}

void setTintedIcon(Gtk::Image& image, const std::string& iconName, int size, design::Argb color) {
    auto theme = Gtk::IconTheme::get_default();
    Gtk::IconInfo info =
        theme ? theme->lookup_icon(iconName, size, Gtk::ICON_LOOKUP_FORCE_SIZE) : Gtk::IconInfo();
    if (!info) {
        image.clear();
        // The space stays reserved without an icon, so the layout around it does not shift.
        image.set_size_request(size, size);
        return;
    }
    const design::Rgba c = design::toRgba(color);
    Gdk::RGBA rgba;
    rgba.set_rgba(c.r, c.g, c.b, c.a);
    bool wasSymbolic = false;
    try {
        // One colour fills the foreground, success, warning and error slots, so a symbolic icon
        // gets a single tint.
        image.set(info.load_symbolic(rgba, rgba, rgba, rgba, wasSymbolic));
    } catch (const Glib::Error&) {
        image.clear();
    }
    image.set_size_request(size, size);
}

}  // namespace kestrova::design
