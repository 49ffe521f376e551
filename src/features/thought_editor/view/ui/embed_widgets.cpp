/*
 * Draws tables and rules across the text area and keeps wide formulas within their line. Both
 * widgets ask a callback for the width when GTK measures them, so a resized view needs a new
 * measurement, not new widgets. FullWidthEmbed prepares its cell text once, on construction, and
 * its measuring and drawing must agree on the row height.
 */
#include "features/thought_editor/view/ui/embed_widgets.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/tex_formula_view.h"
#include "document/conversions.h"

namespace kestrova::thought_editor::view {

namespace {
// The odd height puts the rule on the middle pixel row: floor(17 / 2) + 0.5 is 8.5, with 8 pixels
// free above and below.
constexpr int kRuleHeight = 17;
constexpr int kRowHeight = 30;
}  // namespace

FullWidthEmbed::FullWidthEmbed(BlockPtr block, std::function<int()> width)
    : block_(std::move(block)), width_(std::move(width)) {
    // A null cell becomes an empty string instead of being skipped, so the cells after it keep
    // their column. Text without a line feed stays whole, since find() then gives npos.
    for (const auto& row : block_->rows) {
        std::vector<std::string> cells;
        for (const auto& cell : row) {
            std::string text = cell ? blockPlainText(*cell) : std::string();
            text = text.substr(0, text.find('\n'));
            cells.push_back(std::move(text));
        }
        cells_.push_back(std::move(cells));
    }
}

// Never under 40 pixels, which also covers a width that is missing or still 0: 0 gives 40, 700
// gives 700.
void FullWidthEmbed::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // The text view gives anchored children their minimum width.
    minimum = natural = std::max(40, width_ ? width_() : 0);
}

// The extra pixel holds the closing grid line: three rows take 3 * 30 + 1 = 91, and the last line
// lies at 90.5. A table without rows keeps the height of one row, 31.
void FullWidthEmbed::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = block_->kind == BlockKind::Table
                            ? std::max<int>(1, static_cast<int>(cells_.size())) * kRowHeight + 1
                            : kRuleHeight;
}

bool FullWidthEmbed::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const auto colour = get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.25);
    cr->set_line_width(1);
    if (block_->kind != BlockKind::Table) {
        cr->move_to(0, std::floor(h / 2) + 0.5);
        cr->line_to(w, std::floor(h / 2) + 0.5);
        cr->stroke();
        return true;
    }
    // The widest row sets the grid, and shorter rows leave their last cells blank. Starting at 1
    // keeps the division below from dividing by zero.
    std::size_t columns = 1;
    for (const auto& row : cells_) {
        columns = std::max(columns, row.size());
    }
    // One pixel is held back for the right border: a width of 601 with 3 columns gives cells of
    // 200 and lines at 0.5, 200.5, 400.5 and 600.5.
    const double cw = (w - 1) / static_cast<double>(columns);
    for (std::size_t r = 0; r <= cells_.size(); ++r) {
        cr->move_to(0, r * kRowHeight + 0.5);
        cr->line_to(w, r * kRowHeight + 0.5);
    }
    for (std::size_t c = 0; c <= columns; ++c) {
        cr->move_to(std::floor(c * cw) + 0.5, 0);
        cr->line_to(std::floor(c * cw) + 0.5, cells_.size() * kRowHeight);
    }
    // The grid goes out as one stroke, so the translucent colour does not build up where lines
    // cross.
    cr->stroke();
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.9);
    auto layout = create_pango_layout("");
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    // Leaves 6 pixels on either side of the text, 188 in a cell of 200, converted to Pango's
    // units.
    layout->set_width(static_cast<int>((cw - 12) * PANGO_SCALE));
    for (std::size_t r = 0; r < cells_.size(); ++r) {
        for (std::size_t c = 0; c < cells_[r].size(); ++c) {
            layout->set_text(cells_[r][c]);
            int lw = 0;
            int lh = 0;
            layout->get_pixel_size(lw, lh);
            cr->move_to(c * cw + 6, r * kRowHeight + (kRowHeight - lh) / 2.0);
            layout->show_in_cairo_context(cr);
        }
    }
    return true;
}

FormulaScroller::FormulaScroller(Gtk::Widget& formula, std::function<int()> lineWidth)
    : formula_(formula), lineWidth_(std::move(lineWidth)) {
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_shadow_type(Gtk::SHADOW_NONE);
    set_propagate_natural_height(true);
    get_style_context()->add_class("kv-math-scroller");
    add(formula_);
}

// A formula measuring 350 in a line of 200 asks for 200 and scrolls; one of 80 asks for 80. A line
// width of 0 means it is not known, and the formula gets its whole width.
void FormulaScroller::get_preferred_width_vfunc(int& minimum, int& natural) const {
    int formulaMinimum = 0;
    int formulaNatural = 0;
    formula_.get_preferred_width(formulaMinimum, formulaNatural);
    formulaNatural += formula_.get_margin_start() + formula_.get_margin_end();
    const int line = lineWidth_ ? lineWidth_() : 0;
    // The text view gives anchored children their minimum width.
    minimum = natural = line > 0 ? std::max(1, std::min(formulaNatural, line)) : formulaNatural;
}

void FormulaScroller::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int formulaMinimum = 0;
    int formulaNatural = 0;
    formula_.get_preferred_height(formulaMinimum, formulaNatural);
    minimum = natural = formulaNatural + formula_.get_margin_top() + formula_.get_margin_bottom();
}

// The offered width is ignored, because a narrower line makes the formula scroll, not wrap.
void FormulaScroller::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

// Subtracts the baseline's distance from the top from the height, then rounds: a height of 30 with
// the baseline at 21.4 gives 9. A formula widget of another type gives 0.
int FormulaScroller::depthBelowBaseline() const {
    int height = 0;
    int natural = 0;
    get_preferred_height_vfunc(height, natural);
    double baseline = formula_.get_margin_top();
    if (const auto* tex = dynamic_cast<const design::TexFormulaView*>(&formula_)) {
        baseline += tex->baseline();
    } else if (const auto* label = dynamic_cast<const Gtk::Label*>(&formula_)) {
        // A source the layout could not read, shown as text.
        baseline += const_cast<Gtk::Label*>(label)->get_layout()->get_baseline() /
                    static_cast<double>(PANGO_SCALE);
    } else {
        return 0;
    }
    return std::max(0, static_cast<int>(std::lround(height - baseline)));
}

}  // namespace kestrova::thought_editor::view
