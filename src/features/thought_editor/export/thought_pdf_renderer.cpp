/*
 * Lays out the print model and returns the PDF as bytes. The same Renderer runs twice: countPages
 * drives it over a flow that does not draw, to learn the page count, then renderThoughtPdf drives
 * it over the PDF surface with that count. The two passes share no state, so a step skipped while
 * not drawing must not alter the cursor, or the count would no longer fit. Within a pass the
 * PageFlow holds the cursor, and the draw overloads move it down the page, reading positions only
 * after they have asked for room.
 */
#include "features/thought_editor/export/thought_pdf_renderer.h"

#include <cairo-pdf.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <stdexcept>

#include "features/thought_editor/export/pdf_page_flow.h"
#include "features/thought_editor/media/image_probe.h"

namespace kestrova::pdf {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
using ContextPtr = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

// Pixels of a pixbuf as a Cairo image (premultiplied ARGB), for drawing without GDK.
SurfacePtr surfaceOf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                       cairo_surface_destroy);
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(surface.get());
    unsigned char* dst = cairo_image_surface_get_data(surface.get());
    const int dstStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        // Rows are found through each side's own stride in bytes, since either may pad its rows
        // beyond the pixel data.
        auto* out = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        const guchar* in = src + y * stride;
        for (int x = 0; x < w; ++x, in += channels) {
            // Without an alpha channel the pixel is opaque. Colours are multiplied by alpha as
            // Cairo expects: red 200 at alpha 128 becomes 200 * 128 / 255 = 100, stored as
            // 0x80640000.
            const unsigned a = channels == 4 ? in[3] : 255;
            out[x] = (a << 24) | ((in[0] * a / 255) << 16) | ((in[1] * a / 255) << 8) |
                     (in[2] * a / 255);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Draws an image fitted in the box (never scaled up past its print size); false when the
// bytes do not decode.
bool drawImage(PageFlow& flow, const Bytes& bytes, double x, double width, double maxHeight,
               double* usedHeight) {
    // Draws at the flow's current y and does not move the cursor; the caller advances by the
    // height it reserved or got back in `usedHeight`.
    const auto dims = media::readImageDimensions(bytes);
    if (!dims) {
        return false;
    }
    // One image pixel counts as at most one page unit. An 800 x 600 image in a box 200 wide and
    // 300 high gets min(1, 0.25, 0.5) = 0.25 and prints 200 x 150.
    const double scale = std::min({1.0, width / dims->width, maxHeight / dims->height});
    const double w = dims->width * scale;
    const double h = dims->height * scale;
    *usedHeight = h;
    // The counting pass stops here: the dimensions alone give the height, so no pixels are decoded
    // for it.
    if (!flow.drawing()) {
        return true;
    }
    // Twice the printed size keeps it sharp without embedding every camera pixel.
    const auto pixbuf =
        media::decodeImageScaled(bytes, static_cast<int>(w * 2) + 1, static_cast<int>(h * 2) + 1);
    if (!pixbuf) {
        return false;
    }
    const auto surface = surfaceOf(pixbuf.get());
    cairo_t* cr = flow.cr();
    cairo_save(cr);
    // An image narrower than its box is centred across it.
    cairo_translate(cr, x + (width - w) / 2, flow.y());
    // The scale comes from the size actually decoded, not the size asked for, so the image fills w
    // x h exactly whatever the rounding above did.
    cairo_scale(cr, w / gdk_pixbuf_get_width(pixbuf.get()),
                h / gdk_pixbuf_get_height(pixbuf.get()));
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// Pango reports sizes in its own units, PANGO_SCALE to one page unit, and the result is the full
// height of all wrapped lines.
double layoutHeight(PangoLayout* layout) {
    int w = 0;
    int h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
}

// One Renderer serves one pass. It keeps references to the flow and the model, so both must
// outlive it.
class Renderer {
  public:
    Renderer(PageFlow& flow, const PdfDocModel& model) : flow_(flow), model_(model) {}

    void run() {
        header();
        for (const auto& block : model_.blocks) {
            // The visit picks the draw overload by block type, so a new alternative in PdfDocBlock
            // needs its own overload before this compiles.
            std::visit([this](const auto& b) { draw(b); }, block);
        }
        sources();
        flow_.finish();
    }

  private:
    void text(const PdfInlines& runs, const TextStyle& style, double x, double width) {
        auto layout = flow_.layout(runs, style, width);
        flow_.drawLayout(layout.get(), x);
    }

    void header() {
        TextStyle title;
        title.size = 26;
        title.weight = 700;
        title.colour = 0x111111;
        title.lineSpacing = 2;
        text({{model_.title.empty() ? "Untitled" : model_.title}}, title, kMarginX, kContentWidth);
        flow_.space(4);
        TextStyle date;
        date.size = 10;
        date.colour = 0x6B7280;
        // Whole seconds are enough for a date, which is shown in the local time zone. If the time
        // cannot be represented, `when` is null and an empty line is laid out instead.
        GDateTime* when = g_date_time_new_from_unix_local(model_.createdAt.epochMicros / 1'000'000);
        gchar* formatted = when != nullptr ? g_date_time_format(when, "%B %-d, %Y") : nullptr;
        text({{formatted != nullptr ? formatted : ""}}, date, kMarginX, kContentWidth);
        g_free(formatted);
        if (when != nullptr) {
            g_date_time_unref(when);
        }
        rule(14, 4);
    }

    // Moves the cursor by above + 0.8 + below in all, the line's own thickness included: rule(14,
    // 4) takes 18.8. Room is asked for after the upper gap, and y is read after that, because
    // ensure may change the cursor.
    void rule(double above, double below) {
        flow_.space(above);
        flow_.ensure(0.8);
        flow_.hline(kMarginX, flow_.y(), kContentWidth, 0xE4E4E7, 0.8);
        flow_.space(0.8 + below);
    }

    void draw(const PdfHeading& h) {
        static constexpr double kSizes[] = {20, 17, 15, 13.5, 12.5, 11.5};
        flow_.space(h.level <= 2 ? 16 : 12);
        TextStyle style;
        // Level 4 gives size 13.5, weight 600 and a gap of 12. A level outside 1 to 6 must not
        // index the table and gets 13.
        style.size = h.level >= 1 && h.level <= 6 ? kSizes[h.level - 1] : 13;
        style.weight = h.level <= 3 ? 700 : 600;
        style.colour = 0x111111;
        style.lineSpacing = 1.5;
        text(h.inlines, style, kMarginX, kContentWidth);
        flow_.space(2);
    }

    void draw(const PdfParagraph& p) {
        flow_.space(8);
        text(p.inlines, {}, kMarginX, kContentWidth);
    }

    void draw(const PdfListItem& item) {
        flow_.space(5);
        // The text gives up the same width that shifts it right. An ordered item at indent 1 has
        // its number at 26 and its text at 26 + 22 = 48 from the margin.
        const double indent = 18.0 * item.indent + 8;
        const double marker = item.ordered ? 22 : 16;
        // An ordered item without an ordinal is shown as 1.
        const std::string mark =
            item.ordered ? std::to_string(item.ordinal.value_or(1)) + "." : std::string("•");
        auto markLayout = flow_.plainLayout(mark, {}, marker);
        auto body = flow_.layout(item.inlines, {}, kContentWidth - indent - marker);
        // Only the smaller of the two heights is asked for, so a long item can begin near the foot
        // of a page rather than being moved as a whole.
        const double first = std::min(layoutHeight(markLayout.get()), layoutHeight(body.get()));
        flow_.ensure(first);
        // Read after ensure, which may change the cursor. Number and text both start from this y.
        const double top = flow_.y();
        flow_.drawLayout(markLayout.get(), kMarginX + indent);
        const double after = flow_.y();
        flow_.space(top - after);  // back to the first line for the text
        flow_.drawLayout(body.get(), kMarginX + indent + marker);
    }

    void draw(const PdfTask& task) {
        flow_.space(5);
        const double indent = 18.0 * task.indent + 8;
        TextStyle style;
        if (task.isComplete) {
            style.colour = 0x6B7280;
        }
        // 19 is the box of 11 and a gap of 8.
        auto body = flow_.layout(task.inlines, style, kContentWidth - indent - 19);
        // The cap of 16 leaves room for the box, which ends 12.5 below the cursor, without
        // demanding space for the whole of a long task.
        flow_.ensure(std::min(layoutHeight(body.get()), 16.0));
        const double top = flow_.y() + 1.5;
        const double x = kMarginX + indent;
        if (task.isComplete) {
            flow_.fillRect(x, top, 11, 11, 0x1A1A1A, 2.5);
            TextStyle tick;
            tick.size = 8;
            tick.weight = 700;
            tick.colour = 0xFFFFFF;
            auto mark = flow_.plainLayout("✓", tick, 11);
            pango_layout_set_alignment(mark.get(), PANGO_ALIGN_CENTER);
            // The tick goes straight to Cairo and not through drawLayout, so the cursor stays put
            // for the task's text. That also means the drawing check has to be made here.
            if (flow_.drawing()) {
                cairo_move_to(flow_.cr(), x, top + 1);
                cairo_set_source_rgb(flow_.cr(), 1, 1, 1);
                pango_cairo_show_layout(flow_.cr(), mark.get());
            }
        } else {
            flow_.fillRect(x, top, 11, 11, 0xFFFFFF, 2.5);
            // A stroke is centred on its path, so insetting by half its width of 1 keeps the
            // border's outer edge on the same 11 x 11 square as the fill.
            flow_.strokeRect(x + 0.5, top + 0.5, 10, 10, 0xD4D4D8, 1, 2.5);
        }
        flow_.drawLayout(body.get(), x + 19);
    }

    void draw(const PdfBlockquote& quote) {
        flow_.space(10 + 2);
        TextStyle style;
        style.italic = true;
        style.colour = 0x6B7280;
        auto body = flow_.layout(quote.inlines, style, kContentWidth - 17);
        // The text starts 17 in: the bar's 3 and a gap of 14. The bar takes its place from the top
        // and height drawLayout hands the callback and reaches 2 beyond at both ends, which the
        // extra 2 above and the 2 below make room for.
        flow_.drawLayout(body.get(), kMarginX + 17, [this](double top, double height) {
            flow_.fillRect(kMarginX, top - 2, 3, height + 4, 0xD4D4D8);
        });
        flow_.space(2);
    }

    void draw(const PdfCodeBlock& code) {
        flow_.space(10);
        TextStyle style;
        style.mono = true;
        style.size = 9.5;
        style.lineSpacing = 2.5;
        auto body = flow_.plainLayout(code.code, style, kContentWidth - 24);
        // 24 stands for the strips of 12 above and below the text. The cap of 40 lets a long block
        // start on the current page instead of asking for its full height.
        flow_.ensure(std::min(layoutHeight(body.get()) + 24, 40.0));
        flow_.fillRect(kMarginX, flow_.y(), kContentWidth, 12, 0xF4F4F5);
        flow_.space(12);
        // The background is built from a top strip, the backing of the text and a bottom strip.
        // The backing reaches 1.5 past the text on both sides, so it overlaps the strips and
        // leaves no gap between them.
        flow_.drawLayout(body.get(), kMarginX + 12, [this](double top, double height) {
            flow_.fillRect(kMarginX, top - 1.5, kContentWidth, height + 3, 0xF4F4F5);
        });
        flow_.fillRect(kMarginX, flow_.y(), kContentWidth, 12, 0xF4F4F5);
        flow_.space(12);
    }

    void draw(const PdfTable& table) {
        // The column count and the widths come from the first row, so a table without one has
        // nothing to lay out.
        if (table.rows.empty() || table.rows.front().empty()) {
            return;
        }
        flow_.space(12);
        const std::size_t columns = table.rows.front().size();
        // Widths follow the content, stretched to the full width.
        std::vector<double> natural(columns, 24);
        for (const auto& row : table.rows) {
            for (std::size_t c = 0; c < columns && c < row.size(); ++c) {
                auto l = flow_.layout(row[c], {}, -1);
                // A width of -1 turns wrapping off, so the size measured is that of the cell's
                // unbroken text.
                pango_layout_set_width(l.get(), -1);
                int w = 0;
                int h = 0;
                pango_layout_get_size(l.get(), &w, &h);
                // A column's natural width is its widest cell plus 16 of padding, at least 24 and,
                // per cell, at most half the page's content width, so one long cell cannot squeeze
                // out the others.
                natural[c] = std::max(
                    natural[c],
                    std::min(static_cast<double>(w) / PANGO_SCALE + 16, kContentWidth / 2));
            }
        }
        double total = 0;
        for (double n : natural) {
            total += n;
        }
        std::vector<double> widths;
        for (double n : natural) {
            // Shares are proportional: natural widths 50 and 150 become a quarter and three
            // quarters. The floor of 24 per column keeps `total` above zero.
            widths.push_back(n * kContentWidth / total);
        }
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            std::vector<LayoutPtr> cells;
            double height = 0;
            // All cells of the row are laid out before anything is drawn, because the tallest sets
            // the height needed for the reservation, the header fill and the borders. The 16 is 8
            // of padding on either side.
            for (std::size_t c = 0; c < columns; ++c) {
                const PdfInlines runs = c < table.rows[r].size() ? table.rows[r][c] : PdfInlines{};
                cells.push_back(flow_.layout(runs, {}, widths[c] - 16));
                height = std::max(height, layoutHeight(cells.back().get()));
            }
            height += 12;
            // Room is asked for the row as a whole, so its cells can share one top.
            flow_.ensure(height);
            const double top = flow_.y();
            if (r == 0 && table.hasHeader) {
                flow_.fillRect(kMarginX, top, kContentWidth, height, 0xF4F4F5);
            }
            double x = kMarginX;
            for (std::size_t c = 0; c < columns; ++c) {
                // Drawing a cell moves the cursor, so it is set back to 6 below the row's top for
                // each one; the step is negative after a tall cell.
                flow_.space(top + 6 - flow_.y());
                flow_.drawLayout(cells[c].get(), x + 8);
                flow_.strokeRect(x, top, widths[c], height, 0xE4E4E7, 0.7);
                x += widths[c];
            }
            // Ends at the row's bottom whichever cell came last: in a row 40 high, a last cell
            // with 14 of text leaves the cursor at 20, and this adds the other 20.
            flow_.space(top + height - flow_.y());
        }
    }

    void draw(const PdfDivider&) { rule(14, 14); }

    void draw(const PdfImage& image) {
        flow_.space(12);
        const auto dims = media::readImageDimensions(image.bytes);
        if (!dims) {
            draw(PdfAttachment{PdfAttachmentKind::file, "Image"});
            return;
        }
        // The same fit as in drawImage, worked out beforehand because room must be reserved before
        // drawing. The limits here and in the call below have to stay equal, or the space reserved
        // will not match the image.
        const double scale = std::min({1.0, kContentWidth / dims->width, 380.0 / dims->height});
        flow_.ensure(dims->height * scale);
        double used = 0;
        // When the bytes fail to decode, a labelled card takes the image's place.
        if (!drawImage(flow_, image.bytes, kMarginX, kContentWidth, 380, &used)) {
            draw(PdfAttachment{PdfAttachmentKind::file, "Image"});
            return;
        }
        flow_.space(used);
    }

    void draw(const PdfImageRow& row) {
        flow_.space(12);
        // Keeps either side from shrinking to a sliver: a split of 5 is treated as 20. With 500
        // available after the gap of 8, a split of 30 gives 150 and 350.
        const int split = std::clamp(row.splitPercent, 20, 80);
        const double available = kContentWidth - 8;
        const double left = available * split / 100.0;
        const double right = available - left;
        // The taller image is found first so that a single reservation covers both. Since
        // drawImage leaves the cursor alone, the two then start at the same y.
        double tallest = 0;
        for (const auto& [bytes, width] :
             {std::pair{&row.leftBytes, left}, {&row.rightBytes, right}}) {
            if (*bytes) {
                if (const auto d = media::readImageDimensions(**bytes)) {
                    tallest = std::max(
                        tallest, d->height * std::min({1.0, width / d->width, 300.0 / d->height}));
                }
            }
        }
        flow_.ensure(tallest);
        double used = 0;
        if (row.leftBytes) {
            drawImage(flow_, *row.leftBytes, kMarginX, left, 300, &used);
        }
        if (row.rightBytes) {
            drawImage(flow_, *row.rightBytes, kMarginX + left + 8, right, 300, &used);
        }
        // The row advances by the taller image, not by `used`, which holds only the height from
        // the last call. A side that is missing stays blank.
        flow_.space(tallest);
    }

    void draw(const PdfAttachment& attachment) {
        flow_.space(10);
        // Indexed by the enum's value, so the order must match PdfAttachmentKind.
        static constexpr const char* kWords[] = {"Audio", "Video", "File"};
        TextStyle kind;
        kind.weight = 600;
        kind.colour = 0x6B7280;
        PdfInlines runs;
        runs.push_back({std::string(kWords[static_cast<int>(attachment.kind)]) + " · "});
        runs.push_back({attachment.label});
        // 24 is the card's padding of 12 on each side, 28 the icon of 18 and its gap of 10; the
        // text is drawn at the matching offset below.
        auto body = flow_.layout(runs, kind, kContentWidth - 24 - 28);
        // The label keeps the base style: only the kind word is semi-bold and grey.
        PangoAttrList* attrs = pango_layout_get_attributes(body.get());
        PangoAttribute* weight = pango_attr_weight_new(PANGO_WEIGHT_NORMAL);
        // Pango counts attribute positions in UTF-8 bytes, which is what size() gives: "File · "
        // is 8, as the dot takes two.
        weight->start_index = static_cast<guint>(runs[0].text.size());
        weight->end_index = G_MAXUINT;
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attrs, weight);
        PangoAttribute* colour = pango_attr_foreground_new(0x1A1A * 1, 0x1A1A, 0x1A1A);
        colour->start_index = static_cast<guint>(runs[0].text.size());
        colour->end_index = G_MAXUINT;
        pango_attr_list_insert(attrs, colour);
        // The list was changed in place, which the layout does not notice by itself. This drops
        // its cached lines and must come before the height is measured.
        pango_layout_context_changed(body.get());
        const double textHeight = layoutHeight(body.get());
        // Text 14 high gives max(18, 14) + 18 = 36: the icon then sits 9 below the top and the
        // text (36 - 14) / 2 = 11 below it.
        const double height = std::max(18.0, textHeight) + 18;
        flow_.ensure(height);
        const double top = flow_.y();
        flow_.fillRect(kMarginX, top, kContentWidth, height, 0xF4F4F5, 6);
        flow_.strokeRect(kMarginX, top, kContentWidth, height, 0xE4E4E7, 0.7, 6);
        flow_.fillRect(kMarginX + 12, top + (height - 18) / 2, 18, 18, 0xD4D4D8, 4);
        flow_.space((height - textHeight) / 2);
        flow_.drawLayout(body.get(), kMarginX + 12 + 18 + 10);
        flow_.space(top + height - flow_.y());
    }

    void sources() {
        // Without sources the rule and the heading are left out too.
        if (model_.sources.empty()) {
            return;
        }
        rule(26, 6);
        TextStyle heading;
        heading.size = 13;
        heading.weight = 600;
        heading.colour = 0x111111;
        text({{"Sources"}}, heading, kMarginX, kContentWidth);
        for (const auto& source : model_.sources) {
            flow_.space(8);
            TextStyle marker;
            marker.weight = 600;
            marker.colour = 0x6B7280;
            auto mark = flow_.plainLayout(
                source.citationNumber ? "[" + std::to_string(*source.citationNumber) + "]" : "•",
                marker, 26);
            TextStyle titleStyle;
            titleStyle.weight = 500;
            auto title = flow_.plainLayout(source.title.empty() ? "Untitled" : source.title,
                                           titleStyle, kContentWidth - 26);
            // Room for the whole title is asked for before the marker is drawn, so that the two
            // begin together. The quote is not part of this reservation.
            flow_.ensure(layoutHeight(title.get()));
            const double top = flow_.y();
            flow_.drawLayout(mark.get(), kMarginX);
            // Drawing the marker moved the cursor down; this brings it back up for the title.
            flow_.space(top - flow_.y());
            flow_.drawLayout(title.get(), kMarginX + 26);
            if (source.quote) {
                flow_.space(2);
                TextStyle quote;
                quote.size = 10;
                quote.italic = true;
                quote.colour = 0x6B7280;
                quote.lineSpacing = 1.5;
                text({{"“" + *source.quote + "”"}}, quote, kMarginX + 26, kContentWidth - 26);
            }
        }
    }

    PageFlow& flow_;
    const PdfDocModel& model_;
};

// Cairo hands over the file in pieces, in order, so each call appends. `closure` is the vector
// given when the surface was created.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The count is read after run() has finished the flow. The flow is given a total of 0, as the real
// one is not known yet.
int countPages(const PdfDocModel& model, const PdfMathTypesetter& math) {
    // A surface that draws nothing: only the cursor moves.
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1),
                       cairo_surface_destroy);
    const ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
    PageFlow flow(cr.get(), false, 0, math);
    Renderer(flow, model).run();
    return flow.page();
}

}  // namespace

std::vector<std::uint8_t> renderThoughtPdf(const PdfDocModel& model,
                                           const PdfMathTypesetter& math) {
    const int pages = countPages(model, math);
    std::vector<std::uint8_t> out;
    // `out` is declared before the surface and so outlives it; Cairo may still write to it while
    // the surface is being destroyed.
    SurfacePtr surface(
        cairo_pdf_surface_create_for_stream(&appendBytes, &out, kPageWidth, kPageHeight),
        cairo_surface_destroy);
    // buildPdfDocModel never leaves the title empty, so this fallback serves models filled in some
    // other way.
    const std::string title = model.title.empty() ? "Note" : model.title;
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, "Kestrova");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Kestrova");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, "Note export");
    {
        // The inner scope releases the flow and the Cairo context before the surface is finished.
        const ContextPtr cr(cairo_create(surface.get()), cairo_destroy);
        PageFlow flow(cr.get(), true, pages, math);
        Renderer(flow, model).run();
    }
    // Finishing writes the rest of the file into `out`, so the bytes are complete only from here
    // on. Cairo keeps the first error on the surface, so one check afterwards is enough to throw
    // instead of returning a truncated file.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("PDF writing failed: ") +
                                 cairo_status_to_string(status));
    }
    return out;
}

}  // namespace kestrova::pdf
