/*
 * Carries a change of rows or columns into the formula cells of a table. The transformer turns
 * each formula into a new source plus a list of edits; the source goes into the cell's metadata
 * and the edits into its styled text, so the two stay in step. Cells whose formula needs no edit
 * keep their block.
 */
#include "document/formulas/table_formula_rewrite.h"

#include <algorithm>

#include "core/text/utf.h"

namespace kestrova::formulas {

namespace {

using thought_editor::Attribution;

// Tables share one transformer with the default limits.
const FormulaReferenceTransformer& tableTransformer() {
    static const FormulaReferenceTransformer transformer;
    return transformer;
}

// The attributions present on every character of [start, end).
std::vector<Attribution> attributionsCovering(const AttributedText& text, std::size_t start,
                                              std::size_t end) {
    // Only an attribution on the first character can cover the whole run, so later characters just
    // strike out candidates. The run must not be empty.
    std::vector<Attribution> common = text.attributionsAt(start);
    for (std::size_t i = start + 1; i < end && !common.empty(); ++i) {
        std::erase_if(common, [&](const Attribution& a) { return !text.hasAttributionAt(a, i); });
    }
    return common;
}

}  // namespace

AttributedText applyFormulaSourceEdits(const AttributedText& text,
                                       const std::vector<FormulaSourceEdit>& edits) {
    AttributedText out = text;
    // Goes from the last edit to the first, so a change of length never shifts the offsets still
    // to be used. This relies on the edits being in ascending order without overlaps.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        // Offsets count UTF-16 units and are clamped into the text; an end before the start gives
        // an empty stretch.
        const std::size_t start = std::min<std::size_t>(std::max(it->start, 0), out.length());
        const std::size_t end = std::clamp<std::size_t>(
            static_cast<std::size_t>(std::max(it->end, 0)), start, out.length());
        const std::u16string_view old = std::u16string_view(out.text).substr(start, end - start);
        const std::u16string replacement = text::toUtf16(it->replacement);
        std::size_t lead = 0;
        while (lead < old.size() && lead < replacement.size() && old[lead] == replacement[lead]) {
            ++lead;
        }
        std::size_t trail = 0;
        // The suffix may not reuse units already matched as prefix. For "B10" becoming "B110" the
        // prefix is "B1" and the suffix "0", leaving a pure insertion of "1".
        while (trail < old.size() - lead && trail < replacement.size() - lead &&
               old[old.size() - 1 - trail] == replacement[replacement.size() - 1 - trail]) {
            ++trail;
        }
        const std::size_t from = start + lead;
        const std::size_t to = end - trail;
        const std::u16string_view inserted =
            std::u16string_view(replacement).substr(lead, replacement.size() - lead - trail);
        std::vector<Attribution> style;
        // Replaced text passes on the style its characters share. An insertion has none to share,
        // so it takes the style of the kept character before it, or of the one after it when no
        // prefix matched.
        if (from < to) {
            style = attributionsCovering(out, from, to);
        } else if (lead > 0) {
            style = out.attributionsAt(from - 1);
        } else {
            style = out.attributionsAt(from);
        }
        AttributedText middle;
        middle.appendPlain(inserted, style);
        AttributedText rebuilt = out.slice(0, from);
        rebuilt.append(middle);
        rebuilt.append(out.slice(to, out.length()));
        out = std::move(rebuilt);
    }
    return out;
}

// Works on its own copy of the rows and builds the table last, so an exception from the
// transformer leaves no half-changed table behind.
BlockPtr tableWithFormulasTransformed(const Block& table, TableRows rows,
                                      const FormulaTableTransform& change) {
    const auto& transformer = tableTransformer();
    for (auto& row : rows) {
        for (auto& cell : row) {
            const auto formula = tableCellFormulaOf(*cell);
            if (!formula) {
                continue;
            }
            const auto result = transformer.transformForTable(formula->source, change);
            if (result.edits.empty()) {
                continue;
            }
            // The edits are offsets into the formula source, so the cell's text has to be that
            // same source for them to land correctly.
            Metadata metadata = tableCellMetadataWithoutFormula(*cell);
            metadata[kCellFormulaKey] = TableCellFormula::create(result.source).source;
            cell = cellWith(*cell, applyFormulaSourceEdits(cell->text, result.edits),
                            std::move(metadata));
        }
    }
    return tableWithRows(table, std::move(rows));
}

}  // namespace kestrova::formulas
