// A top-to-bottom flow of content over A4 pages on a Cairo context: a cursor, page breaks, text
// laid out with Pango line by line (so paragraphs break across pages), clickable web links and
// the "n / total" footer. Run twice: once to count pages, once to draw.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/thought_editor/export/pdf_math.h"
#include "features/thought_editor/export/thought_pdf_model.h"

namespace kestrova::pdf {

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kMarginX = 52;
inline constexpr double kMarginY = 54;
inline constexpr double kContentWidth = kPageWidth - 2 * kMarginX;

struct Rgb {
    double r, g, b;
};
Rgb rgb(unsigned hex);

// The text style of a block; runs change face, decoration and colour on top of it.
struct TextStyle {
    double size = 11;
    int weight = 400;  // 400 regular, 500 medium, 600 semi-bold, 700 bold
    bool italic = false;
    unsigned colour = 0x1A1A1A;
    double lineSpacing = 3;
    bool mono = false;
};

using LayoutPtr = std::unique_ptr<PangoLayout, void (*)(gpointer)>;

class PageFlow {
  public:
    // `totalPages` is 0 in the counting pass.
    PageFlow(cairo_t* cr, bool draw, int totalPages, PdfMathTypesetter math = {});
    ~PageFlow();

    double y() const { return y_; }
    int page() const { return page_; }
    bool drawing() const { return draw_; }
    cairo_t* cr() { return cr_; }
    double bottom() const;

    void space(double points);
    // Starts a new page unless `height` fits below the cursor (or the page is still empty).
    void ensure(double height);
    void newPage();
    // Finishes the last page (footer).
    void finish();

    LayoutPtr layout(const PdfInlines& runs, const TextStyle& style, double width);
    LayoutPtr plainLayout(const std::string& text, const TextStyle& style, double width);
    // Draws a layout at x, breaking between its lines where the page ends; `lineBackground`
    // (when given) paints behind each line first.
    void drawLayout(PangoLayout* layout, double x,
                    const std::function<void(double top, double height)>& lineBackground = {});
    // A web link of a layout, in its byte range.
    struct LinkRange {
        int start;
        int end;
        std::string url;
    };

    void fillRect(double x, double y, double w, double h, unsigned colour, double radius = 0);
    void strokeRect(double x, double y, double w, double h, unsigned colour, double width,
                    double radius = 0);
    void hline(double x, double y, double w, unsigned colour, double width);

  private:
    void footer();
    void linksOfLine(PangoLayout* layout, PangoLayoutLine* line, double x, double baseline,
                     double top, double height);

    cairo_t* cr_;
    bool draw_;
    int totalPages_;
    int page_ = 1;
    double y_ = kMarginY;
    PangoContext* context_;
    PdfMathTypesetter math_;
    std::vector<LinkRange> pendingLinks_;
};

}  // namespace kestrova::pdf
