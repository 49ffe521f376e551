/*
 * Builds the display form of a table cell. The block type gives the base style, the formula
 * decides between the stored text and the calculated result, and the chosen text is cut into runs
 * that the stylesheet styles. Attributed text is indexed in UTF-16 units but the result in UTF-8
 * bytes, so a run is converted before its bounds are noted. The result holds its own copy of the
 * text and must be built again after a recalculation.
 */
#include "features/thought_editor/logic/style/table_cell_look.h"

#include "design/theme/type_scale.h"
#include "document/formulas/table_calculation.h"
#include "document/formulas/table_editing_session.h"
#include "document/formulas/table_model.h"
#include "features/thought_editor/logic/style/inline_styler.h"

namespace kestrova::thought_editor {

namespace {

struct CellChange {
    std::string_view blockType;
    double size;  // 0: unchanged
    int weight;
    int headingLevel;  // 0: no heading colour
};

// Types not listed here pass through the loop in tableCellTextStyle; a tableHeader changes the
// weight alone and stays at size 16 in the on-surface colour.
constexpr CellChange kChanges[] = {
    {"tableHeader", 0, 700, 0}, {"header1", 20, 700, 1},   {"header2", 18, 700, 2},
    {"header3", 16.5, 700, 3},  {"header4", 15.5, 600, 4}, {"header5", 15, 600, 5},
    {"header6", 14, 600, 6},
};

std::string utf8Of(std::u16string_view chars) {
    return AttributedText(std::u16string(chars)).toUtf8();
}

}  // namespace

// Font family and letter spacing come from the sheet, but size, line height, weight and colour
// start from fixed values, so the theme's body size doesn't reach table cells.
EditorTextStyle tableCellTextStyle(const EditorStylesheet& sheet, std::string_view blockType) {
    EditorTextStyle style = sheet.baseTextStyle();
    style.fontSize = 16;
    style.lineHeight = 1.25;
    style.fontWeight = 400;
    style.color = sheet.key().scheme.onSurface;
    for (const CellChange& change : kChanges) {
        if (change.blockType == blockType) {
            if (change.size > 0) {
                style.fontSize = change.size;
            }
            style.fontWeight = change.weight;
            if (change.headingLevel > 0) {
                style.color = sheet.headingColor(change.headingLevel);
            }
            return style;
        }
    }
    if (blockType == "blockquote") {
        const auto* palette = sheet.palette();
        style.italic = true;
        style.color = palette && palette->quoteTextColor
                          ? *palette->quoteTextColor
                          : design::withOpacity(sheet.key().scheme.onSurface, 0.75);
    } else if (blockType == "code") {
        // The editor's own monospace family: the one installed with the app on every desktop.
        style.fontFamily = design::kMonospaceFontFamily;
        style.fontSize = 14;
        style.lineHeight = 1.3;
    }
    return style;
}

TableCellLook tableCellLook(const EditorStylesheet& sheet, const Block& cell, int row,
                            const formulas::TableCalculationSession* session) {
    TableCellLook look;
    look.blockType = formulas::effectiveCellBlockType(cell, row);
    look.base = tableCellTextStyle(sheet, look.blockType);
    const auto formula = formulas::tableCellFormulaOf(cell);
    look.formula = formula.has_value();

    AttributedText shown = cell.text;
    // The engine is asked for the cell once it is known to hold it. If its record has no formula,
    // the stored text stays and there is no tooltip.
    if (formula && session && session->engine().containsCell(cell.id)) {
        const auto& record = session->engine().cellFor(cell.id);
        if (record.formula) {
            const auto value = session->engine().valueFor(cell.id);
            const auto display = AttributedText::fromUtf8(value.displayText());
            shown = formulas::textWithWholeTextAttributions(cell.text, display.text);
            // An error explains itself in the tooltip in place of the formula's source.
            look.tooltip = value.isError() ? value.asError().message : record.formula->source;
        }
    } else if (formula) {
        look.tooltip = formula->source;
    }
    // The first link span in the list becomes the cell's link; later ones are ignored.
    if (!formula) {
        for (const auto& span : cell.text.spans) {
            if (span.attribution.kind == Attribution::Kind::Link) {
                look.link = TableCellLink{span.attribution.value,
                                          isNoteLinkAddress(span.attribution.value)};
                break;
            }
        }
    }

    ResolvedBlockStyle block;
    block.blockType = look.blockType;
    block.text = look.base;
    // Counts the bytes already in look.text. A run "é" followed by a run "a" gives the ranges 0 to
    // 2 and 2 to 3.
    std::size_t bytes = 0;
    for (const auto& run : shown.runs()) {
        std::string chars =
            utf8Of(std::u16string_view(shown.text).substr(run.start, run.end - run.start));
        TableCellStyledRun styled;
        styled.begin = bytes;
        styled.end = bytes + chars.size();
        styled.style = sheet.inlineStyle(run.attributions, block);
        bytes = styled.end;
        look.text += chars;
        look.runs.push_back(std::move(styled));
    }
    return look;
}

}  // namespace kestrova::thought_editor
