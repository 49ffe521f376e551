// Math on the PDF pages: the page flow asks a typesetter for each formula of the note and keeps
// its box inline in the text line; the typesetter itself lives with the drawing code (it lays TeX
// out with the design system's TeX layout), so this module needs only Pango and Cairo.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrova::pdf {

// A typeset formula: its box around the baseline and a painter that draws it with the context's
// source colour, the baseline's left end at the context's origin.
struct PdfMathInk {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::function<void(cairo_t*)> draw;
};

// Typesets TeX (no delimiters) at `size` points with the page's Pango context; none when the
// TeX is outside what it lays out, and the page then prints the formula's source.
using PdfMathTypesetter = std::function<std::optional<PdfMathInk>(
    const std::string& tex, bool display, double size, PangoContext* context)>;

}  // namespace kestrova::pdf
