/*
 * Converts a reply's markdown into note blocks and then upgrades table cells starting with "=" to
 * formula cells. Escaping has to happen before parsing, so that characters such as "*" in a
 * formula are not taken for formatting. Tables are rebuilt as new blocks rather than edited in
 * place, and the document receives a table again only if it changed. A separate check tells
 * callers whether a document holds formulas.
 */
#include "features/ai/chat/services/ai_markdown_to_document.h"

#include <stdexcept>
#include <string>

#include "document/conversions.h"
#include "document/formulas/table_commands.h"
#include "document/formulas/table_model.h"
#include "features/ai/chat/services/ai_thought_edit_anchors.h"

namespace kestrova::ai {
namespace {

using thought_editor::Block;
using thought_editor::BlockKind;
using thought_editor::BlockPtr;

// Every "=" cell without a formula becomes one, rows outer; tables of a newer payload version
// stay as they are (their formulas are shown as text).
BlockPtr withFormulaCells(BlockPtr table) {
    if (!formulas::tableSupportsFormulaSchema(*table)) {
        return table;
    }
    // Each conversion yields a new table that replaces the local pointer, so rows and cells are
    // looked up afresh at every step. A cell reference must not be used after that assignment.
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
        for (std::size_t c = 0; c < table->rows[r].size(); ++c) {
            const Block& cell = *table->rows[r][c];
            // Cells that already have a formula are left alone. "=A1+B1" is converted; "a=b" is
            // not, as the sign must come first.
            if (formulas::tableCellFormulaOf(cell) || !cell.text.text.starts_with(u"=")) {
                continue;
            }
            // The column goes before the row in this call, the reverse of the loop order.
            table = formulas::tableWithCellFormula(*table, static_cast<int>(c), static_cast<int>(r),
                                                   cell.text);
        }
    }
    return table;
}

}  // namespace

thought_editor::Document aiMarkdownToDocument(std::string_view markdown) {
    thought_editor::Document document =
        thought_editor::markdownToDocument(escapeFormulaCells(markdown));
    for (std::size_t i = 0; i < document.size(); ++i) {
        const BlockPtr& block = document.at(i);
        if (block->kind != BlockKind::Table) {
            continue;
        }
        BlockPtr converted = withFormulaCells(block);
        // The same pointer coming back means that no cell was converted, so the document is left
        // untouched.
        if (converted == block) {
            continue;
        }
        const auto index = document.indexOf(block->id);
        if (!index) {
            throw std::runtime_error("Could not find node with ID: " + block->id);
        }
        document.replace(*index, std::move(converted));
    }
    return document;
}

// Looks at the formula attached to a cell, not at its text, so a plain cell that merely starts
// with "=" does not count. The search stops at the first hit.
bool documentHasFormulaCells(const thought_editor::Document& document) {
    for (const BlockPtr& block : document.blocks()) {
        if (block->kind != BlockKind::Table) {
            continue;
        }
        for (const auto& row : block->rows) {
            for (const BlockPtr& cell : row) {
                if (formulas::tableCellFormulaOf(*cell)) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace kestrova::ai
