#include "features/thought_editor/export/ui/pdf_math_typesetter.h"

#include <pangomm/init.h>

#include <memory>

#include "design/widgets/tex_layout.h"

namespace kestrova::pdf {

PdfMathTypesetter texPdfMathTypesetter() {
    // The layout wraps the page's Pango context; the wrappers need pangomm's types registered,
    // here on the calling thread rather than on the worker that renders.
    Pango::init();
    return [](const std::string& tex, bool display, double size,
              PangoContext* context) -> std::optional<PdfMathInk> {
        design::TexStyle style;
        style.display = display;
        style.fontSize = display ? size * 1.15 : size;
        // One layout per formula: the glyph cache is only valid with one context, and the
        // counting pass and the drawing pass each have their own.
        auto layout = design::TexLayout::make(tex, style, Glib::wrap(context, true));
        if (!layout) {
            return std::nullopt;
        }
        auto shared = std::make_shared<const design::TexLayout>(std::move(*layout));
        PdfMathInk ink;
        ink.width = shared->width();
        ink.ascent = shared->ascent();
        ink.descent = shared->descent();
        ink.draw = [shared](cairo_t* cr) {
            shared->draw(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(cr, false)), 0, 0);
        };
        return ink;
    };
}

}  // namespace kestrova::pdf
