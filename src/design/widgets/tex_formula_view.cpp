/*
 * Measures and paints a formula from one lazily built `TexLayout`. Size requests, `baseline` and
 * drawing go through `layout()`, so whichever comes first builds it and the rest reuse it. A
 * screen change drops the cached result and asks for a new size.
 */
#include "design/widgets/tex_formula_view.h"

#include <gtkmm/label.h>

#include <cmath>

namespace kestrova::design {

TexFormulaView::TexFormulaView(std::string source, TexStyle style, std::optional<Gdk::RGBA> colour)
    : source_(std::move(source)), style_(std::move(style)), colour_(colour) {
    set_name("tex-formula");
    // Many formulas sit in one reply: none needs a window system surface of its own.
    set_has_window(false);
    set_tooltip_text(source_);
    get_accessible()->set_name(source_);
}

const TexLayout* TexFormulaView::layout() const {
    // `tried_` remembers failure too, so a source without a layout is not parsed again on later
    // calls. The cast is needed because `get_pango_context` is not const.
    if (!tried_) {
        tried_ = true;
        auto* self = const_cast<TexFormulaView*>(this);
        layout_ = TexLayout::make(source_, style_, self->get_pango_context());
    }
    return layout_ ? &*layout_ : nullptr;
}

double TexFormulaView::baseline() const {
    const TexLayout* l = layout();
    return l ? std::ceil(l->ascent()) + kPad : 0;
}

void TexFormulaView::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    Gtk::DrawingArea::on_screen_changed(previous);
    if (!previous) {
        return;  // the first screen is the default one the layout was made for
    }
    // Font resolution follows the screen: lay out again.
    tried_ = false;
    // Clearing the layout alone would leave `tried_` set, and `layout()` would then keep returning
    // null.
    layout_.reset();
    queue_resize();
}

void TexFormulaView::get_preferred_width_vfunc(int& minimum, int& natural) const {
    const TexLayout* l = layout();
    minimum = natural = l ? static_cast<int>(std::ceil(l->width() + 2 * kPad)) : 0;
}

void TexFormulaView::get_preferred_height_vfunc(int& minimum, int& natural) const {
    const TexLayout* l = layout();
    // Ascent and descent are rounded up separately to match `baseline()`: 10.2 and 3.3 give 11 + 4
    // + 4 = 19 pixels, with the baseline at 13.
    minimum = natural =
        l ? static_cast<int>(std::ceil(l->ascent()) + std::ceil(l->descent()) + 2 * kPad) : 0;
}

bool TexFormulaView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const TexLayout* l = layout();
    if (l == nullptr) {
        return true;
    }
    const Gdk::RGBA c = colour_ ? *colour_ : get_style_context()->get_color(get_state_flags());
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
    l->draw(cr, kPad, baseline());
    return true;
}

Gtk::Widget* makeTexFormula(const std::string& source, const TexStyle& style,
                            std::optional<Gdk::RGBA> colour) {
    // The parse result is only a test here; the view parses the source again when it builds its
    // layout.
    if (parseTex(source)) {
        return Gtk::manage(new TexFormulaView(source, style, colour));
    }
    auto* label = Gtk::manage(new Gtk::Label(source));
    label->set_name("tex-formula-source");
    label->set_selectable(true);
    if (colour) {
        label->override_color(*colour);
    }
    return label;
}

}  // namespace kestrova::design
