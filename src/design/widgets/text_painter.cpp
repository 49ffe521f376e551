#include "design/widgets/text_painter.h"

#include <pangomm/attrlist.h>

namespace kestrova::design {

Glib::RefPtr<Pango::Layout> makeLayout(Gtk::Widget& widget, const std::string& text,
                                       const TextSpec& spec) {
    auto layout = widget.create_pango_layout(text);
    Pango::FontDescription font;
    font.set_family(spec.family);
    font.set_absolute_size(spec.size * PANGO_SCALE);
    font.set_weight(static_cast<Pango::Weight>(spec.weight));
    layout->set_font_description(font);
    if (spec.letterSpacing != 0) {
        Pango::AttrList attrs;
        auto spacing = Pango::Attribute::create_attr_letter_spacing(
            static_cast<int>(spec.letterSpacing * PANGO_SCALE));
        attrs.insert(spacing);
        layout->set_attributes(attrs);
    }
    if (spec.maxWidth > 0) {
        layout->set_width(static_cast<int>(spec.maxWidth * PANGO_SCALE));
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        layout->set_height(-spec.maxLines);
    }
    if (spec.centred) {
        layout->set_alignment(Pango::ALIGN_CENTER);
    }
    return layout;
}

TextExtent measureText(Gtk::Widget& widget, const std::string& text, const TextSpec& spec) {
    int w = 0, h = 0;
    makeLayout(widget, text, spec)->get_pixel_size(w, h);
    return {static_cast<double>(w), static_cast<double>(h)};
}

TextExtent drawText(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                    const std::string& text, const TextSpec& spec, Argb color, double x, double y,
                    TextAnchor anchor) {
    auto layout = makeLayout(widget, text, spec);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    double left = x, top = y;
    switch (anchor) {
        case TextAnchor::topLeft:
            break;
        case TextAnchor::middleLeft:
            top = y - h / 2.0;
            break;
        case TextAnchor::center:
            left = x - w / 2.0;
            top = y - h / 2.0;
            break;
        case TextAnchor::topCenter:
            left = x - (spec.maxWidth > 0 && spec.centred ? spec.maxWidth : w) / 2.0;
            break;
    }
    const Rgba c = toRgba(color);
    cr->save();
    cr->set_source_rgba(c.r, c.g, c.b, c.a);
    cr->move_to(left, top);
    layout->show_in_cairo_context(cr);
    cr->restore();
    return {static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace kestrova::design
