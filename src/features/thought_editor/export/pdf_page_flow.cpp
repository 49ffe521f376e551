/*
 * Moves a cursor down fixed-size pages: text becomes Pango layouts, and each line of a layout is
 * measured, given a new page if it no longer fits, then painted at its baseline. The cursor and
 * page number advance the same way whether or not drawing is on, so a pass without drawing ends on
 * the page number that the drawing pass needs as its total. Byte ranges of web links are kept with
 * their layout and become clickable rectangles as its lines are painted. A run has to end with
 * finish(), because a footer is painted only when its page is closed.
 */
#include "features/thought_editor/export/pdf_page_flow.h"

#include <fmt/format.h>

#include <cmath>

namespace kestrova::pdf {
namespace {

constexpr double kFooterSpace = 12 + 10;  // space above the footer and its line

std::string family(bool mono) {
    return mono ? "DejaVu Sans Mono" : "Inter";
}

void setColour(cairo_t* cr, unsigned hex) {
    const Rgb c = rgb(hex);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void addAttr(PangoAttrList* list, PangoAttribute* attr, int start, int end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

// Widens one 8-bit channel to Pango's 16 bits. Multiplying by 257 repeats the byte, so 0x25
// becomes 0x2525 and 0xFF becomes 0xFFFF, full intensity.
guint16 channel(unsigned hex, int shift) {
    return static_cast<guint16>(((hex >> shift) & 0xFF) * 257);
}

// A formula's box as a Pango shape: the line makes room for it and the renderer paints it.
gpointer copyInk(gconstpointer data) {
    // Pango copies and frees attributes on its own schedule, so each attribute owns a separate ink
    // on the heap; sharing one pointer would free it twice.
    return new PdfMathInk(*static_cast<const PdfMathInk*>(data));
}
void freeInk(gpointer data) {
    delete static_cast<PdfMathInk*>(data);
}
void drawInk(cairo_t* cr, PangoAttrShape* attr, gboolean doPath, gpointer) {
    // Nothing is painted when Pango only wants the outline added to the current path, since a
    // formula's painter draws directly.
    if (doPath || attr->data == nullptr) {
        return;
    }
    const auto* ink = static_cast<const PdfMathInk*>(attr->data);
    if (!ink->draw) {
        return;
    }
    double x = 0;
    double y = 0;
    cairo_get_current_point(cr, &x, &y);  // the shape's left end on the baseline
    cairo_save(cr);
    // Clearing the path also drops the current point, so this has to come after the point was
    // read. The translation then puts the origin where the painter expects it, and save and
    // restore keep it from shifting the rest of the line.
    cairo_new_path(cr);
    cairo_translate(cr, x, y);
    ink->draw(cr);
    cairo_restore(cr);
}

// The URL sits between single quotes in Cairo's tag attributes, where a bare quote would end the
// value early: it's becomes it\'s.
std::string escapeForTag(const std::string& url) {
    std::string out;
    for (const char c : url) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

Rgb rgb(unsigned hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

PageFlow::PageFlow(cairo_t* cr, bool draw, int totalPages, PdfMathTypesetter math)
    : cr_(cr),
      draw_(draw),
      totalPages_(totalPages),
      context_(pango_cairo_create_context(cr)),
      math_(std::move(math)) {
    // Set on the context, so it applies to every layout made from it, and formulas are painted as
    // part of their text line.
    pango_cairo_context_set_shape_renderer(context_, &drawInk, nullptr, nullptr);
    // The surface's unit is the point: one point per Pango "pixel".
    pango_cairo_context_set_resolution(context_, 72);
    // Unhinted metrics, so the counting pass breaks lines exactly where the drawing pass does.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
}

// Only the Pango context is owned here; the Cairo context still belongs to the caller.
PageFlow::~PageFlow() {
    g_object_unref(context_);
}

// The lowest y that content may reach: 841.89 - 54 - 22 = 765.89. The footer is placed below it.
double PageFlow::bottom() const {
    return kPageHeight - kMarginY - kFooterSpace;
}

void PageFlow::space(double points) {
    y_ += points;
}

void PageFlow::ensure(double height) {
    // The second test keeps content taller than a page from breaking again on a fresh page and
    // leaving blank ones behind; it overflows instead. Half a point of tolerance still counts as
    // the top.
    if (y_ + height > bottom() && y_ > kMarginY + 0.5) {
        newPage();
    }
}

// The footer comes first because it belongs to the page being closed and prints its number.
// Without drawing, only the number and cursor change, which is all that counting needs.
void PageFlow::newPage() {
    footer();
    if (draw_) {
        cairo_show_page(cr_);
    }
    ++page_;
    y_ = kMarginY;
}

// Leaves the page number alone, so page() still gives the number of the last page afterwards,
// which is the total.
void PageFlow::finish() {
    footer();
    if (draw_) {
        cairo_show_page(cr_);
    }
}

void PageFlow::footer() {
    if (!draw_) {
        return;
    }
    TextStyle style;
    style.size = 8;
    style.colour = 0xB6B6B6;
    // Shown directly at a fixed place rather than through drawLayout, which would move the cursor
    // and could start a page, and so call the footer again.
    auto line = plainLayout(fmt::format("{} / {}", page_, totalPages_), style, kContentWidth);
    cairo_move_to(cr_, kMarginX, kPageHeight - kMarginY - 10);
    setColour(cr_, style.colour);
    pango_cairo_show_layout(cr_, line.get());
}

LayoutPtr PageFlow::plainLayout(const std::string& text, const TextStyle& style, double width) {
    PdfInline run;
    run.text = text;
    return layout({run}, style, width);
}

// Gathers the text of all runs into one string while recording attributes over byte ranges of it,
// then hands both to the layout. Pango can thus wrap across run borders. The block's style is the
// base font, and the runs override parts of it.
LayoutPtr PageFlow::layout(const PdfInlines& runs, const TextStyle& style, double width) {
    LayoutPtr layout(pango_layout_new(context_), g_object_unref);
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_spacing(layout.get(), static_cast<int>(style.lineSpacing * PANGO_SCALE));
    PangoFontDescription* base = pango_font_description_new();
    pango_font_description_set_family(base, family(style.mono).c_str());
    // An absolute size is in device units and ignores the resolution: 11 points become 11 * 1024 =
    // 11264 Pango units.
    pango_font_description_set_absolute_size(base, style.size * PANGO_SCALE);
    pango_font_description_set_weight(base, static_cast<PangoWeight>(style.weight));
    pango_font_description_set_style(base, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), base);
    pango_font_description_free(base);

    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    // Handed to the layout at the end, which deletes it when the layout itself is destroyed.
    auto* links = new std::vector<LinkRange>();
    for (const PdfInline& run : runs) {
        // Offsets count UTF-8 bytes, as Pango expects, not characters: a formula's placeholder
        // alone takes three.
        const int start = static_cast<int>(text.size());
        std::optional<PdfMathInk> ink;
        // Without a typesetter, or when it returns none, the run falls back to its own text.
        if (run.math && math_) {
            ink = math_(run.math->tex, run.math->display, style.size, context_);
        }
        text += ink ? "\xEF\xBF\xBC" : run.text;  // U+FFFC holds a typeset formula's place
        const int end = static_cast<int>(text.size());
        if (ink) {
            // The box is relative to the baseline with y pointing down, so its top is negative.
            // Width 20, ascent 8 and descent 2 give y = -8192, width 20480 and height 10240.
            PangoRectangle box{
                0, static_cast<int>(std::lround(-ink->ascent * PANGO_SCALE)),
                static_cast<int>(std::lround(ink->width * PANGO_SCALE)),
                static_cast<int>(std::lround((ink->ascent + ink->descent) * PANGO_SCALE))};
            addAttr(attrs,
                    pango_attr_shape_new_with_data(&box, &box, new PdfMathInk(std::move(*ink)),
                                                   &copyInk, &freeInk),
                    start, end);
        }
        // Code sets its weight and slant even when they are normal, so that code in a bold or
        // italic block doesn't inherit them. Bold wins over italic here, while other runs only
        // ever add to the block's style.
        if (run.code) {
            addAttr(attrs, pango_attr_family_new(family(true).c_str()), start, end);
            addAttr(attrs,
                    pango_attr_weight_new(run.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
                    start, end);
            addAttr(attrs,
                    pango_attr_style_new(!run.bold && run.italic ? PANGO_STYLE_ITALIC
                                                                 : PANGO_STYLE_NORMAL),
                    start, end);
        } else {
            if (run.bold) {
                addAttr(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD), start, end);
            }
            if (run.italic) {
                addAttr(attrs, pango_attr_style_new(PANGO_STYLE_ITALIC), start, end);
            }
        }
        // One colour per run, by precedence: web link, wiki link, code, then the block's colour.
        // Code inside a web link is therefore blue, though still monospaced.
        unsigned colour = style.colour;
        bool underline = run.underline;
        if (const auto* web = std::get_if<PdfWebLink>(&run.link)) {
            colour = 0x2563EB;
            underline = true;
            // A link without a URL keeps its look but gets no clickable area.
            if (!web->url.empty()) {
                links->push_back({start, end, web->url});
            }
        } else if (std::holds_alternative<PdfWikiLink>(run.link)) {
            colour = 0x7C3AED;
        } else if (run.code) {
            colour = 0x9333EA;
        }
        addAttr(
            attrs,
            pango_attr_foreground_new(channel(colour, 16), channel(colour, 8), channel(colour, 0)),
            start, end);
        if (underline) {
            addAttr(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
        }
        if (run.strikethrough) {
            addAttr(attrs, pango_attr_strikethrough_new(TRUE), start, end);
        }
    }
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout.get(), attrs);
    // The layout holds its own reference to the list, so this one can go.
    pango_attr_list_unref(attrs);
    // The links travel with their layout, which may be drawn after others were made.
    g_object_set_data_full(G_OBJECT(layout.get()), "kv-links", links, [](gpointer data) {
        delete static_cast<std::vector<LinkRange>*>(data);
    });
    return layout;
}

// Works line by line instead of showing the whole layout, so that a page break can fall between
// any two lines. The cursor ends right below the last line.
void PageFlow::drawLayout(PangoLayout* layout, double x,
                          const std::function<void(double, double)>& lineBackground) {
    const auto* links =
        static_cast<std::vector<LinkRange>*>(g_object_get_data(G_OBJECT(layout), "kv-links"));
    // Replaced for each layout, since the byte ranges only make sense against that layout's text.
    pendingLinks_ = links != nullptr ? *links : std::vector<LinkRange>{};
    const int spacing = pango_layout_get_spacing(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double height = static_cast<double>(logical.height) / PANGO_SCALE;
        // Pango measures from the baseline, so the top of the line is a negative y and its
        // negation is the ascent.
        const double ascent = static_cast<double>(-logical.y) / PANGO_SCALE;
        // May reset the cursor to the top of a new page, so it has to run before the cursor is
        // used to place the background, text or links.
        ensure(height);
        if (draw_) {
            if (lineBackground) {
                lineBackground(y_, height);
            }
            cairo_move_to(cr_, x, y_ + ascent);
            pango_cairo_show_layout_line(cr_, line);
            linksOfLine(layout, line, x, y_ + ascent, y_, height);
        }
        y_ += height + static_cast<double>(spacing) / PANGO_SCALE;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // Takes back the gap added after the last line: three lines of 14 points with spacing 3
    // advance 48 points, not 51.
    y_ -= static_cast<double>(spacing) / PANGO_SCALE;
}

void PageFlow::linksOfLine(PangoLayout*, PangoLayoutLine* line, double x, double, double top,
                           double height) {
    for (const LinkRange& link : pendingLinks_) {
        const int lineStart = line->start_index;
        const int lineEnd = line->start_index + line->length;
        const int start = std::max(link.start, lineStart);
        const int end = std::min(link.end, lineEnd);
        if (end <= start) {
            continue;
        }
        int* ranges = nullptr;
        int count = 0;
        // One byte range can cover several separate stretches when text directions mix, so the
        // result is a list of start and end pairs, which has to be freed here.
        pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
        for (int i = 0; i < count; ++i) {
            const double x0 = x + static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
            const double x1 = x + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
            const std::string attributes =
                fmt::format("rect=[{:.2f} {:.2f} {:.2f} {:.2f}] uri='{}'", x0, top, x1 - x0, height,
                            escapeForTag(link.url));
            // The rectangle is given explicitly, so the tag can close at once with nothing drawn
            // inside it.
            cairo_tag_begin(cr_, CAIRO_TAG_LINK, attributes.c_str());
            cairo_tag_end(cr_, CAIRO_TAG_LINK);
        }
        g_free(ranges);
    }
}

void PageFlow::fillRect(double x, double y, double w, double h, unsigned colour, double radius) {
    if (!draw_) {
        return;
    }
    cairo_new_path(cr_);
    if (radius > 0) {
        // Capped at half the shorter side so that opposite corners can't overlap: a box of 20 by 6
        // with radius 8 gets 3.
        const double r = std::min({radius, w / 2, h / 2});
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr_);
    } else {
        cairo_rectangle(cr_, x, y, w, h);
    }
    setColour(cr_, colour);
    cairo_fill(cr_);
}

// The line is centred on the rectangle's edge, so a width of 2 reaches one point outside it and
// covers one point inside.
void PageFlow::strokeRect(double x, double y, double w, double h, unsigned colour, double width,
                          double radius) {
    if (!draw_) {
        return;
    }
    cairo_new_path(cr_);
    const double r = std::min({radius, w / 2, h / 2});
    if (r > 0) {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr_);
    } else {
        cairo_rectangle(cr_, x, y, w, h);
    }
    setColour(cr_, colour);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void PageFlow::hline(double x, double y, double w, unsigned colour, double width) {
    if (!draw_) {
        return;
    }
    setColour(cr_, colour);
    cairo_set_line_width(cr_, width);
    // Shifted by half the width so that y is the line's top edge: at y 100 a width of 1 covers 100
    // to 101.
    cairo_move_to(cr_, x, y + width / 2);
    cairo_line_to(cr_, x + w, y + width / 2);
    cairo_stroke(cr_);
}

}  // namespace kestrova::pdf
