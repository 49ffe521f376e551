/*
 * Runs table edits against the editor's current document: each operation looks the table up by
 * node id, builds a changed copy with the table commands and hands it to the editor as a
 * replacement. Cell commits pass further checks first, on the selection, the registered session
 * and the values the session expects in the cell. Shape changes go through runGuardedTableChange,
 * so a refused one leaves the document as it was. The wiki-link helpers at either end stand apart
 * from the table operations and keep no state.
 */
#include "document/formulas/table_editor_operations.h"

#include <cstdint>

#include "core/text/whitespace.h"

namespace kestrova::formulas {

namespace {

using thought_editor::BlockKind;
using thought_editor::ChangeSelectionRequest;
using thought_editor::RequestPtr;

// Offsets 0 and 1 are the two sides of a node selected as one unit, as a table is here.
DocumentSelection wholeNode(const std::string& nodeId) {
    return {{nodeId, 0}, {nodeId, 1}};
}

RequestPtr selectionRequest(DocumentSelection selection) {
    auto r = std::make_shared<ChangeSelectionRequest>();
    r->selection = std::move(selection);
    return r;
}

RequestPtr replaceRequest(BlockPtr block) {
    auto r = std::make_shared<thought_editor::ReplaceNodeRequest>();
    r->block = std::move(block);
    return r;
}

}  // namespace

// A title of only spaces, no sync id and id 42 give "Untitled" and a link whose path ends in 42. A
// blank sync id falls back to the id in the same way.
TableEditorLinkInsertion tableLinkInsertion(const std::optional<std::string>& title,
                                            const std::optional<std::string>& syncId,
                                            long long id) {
    std::string shown = title ? std::string(text::trim(*title)) : std::string();
    if (shown.empty()) {
        shown = "Untitled";
    }
    std::string path = syncId ? std::string(text::trim(*syncId)) : std::string();
    if (path.empty()) {
        path = std::to_string(id);
    }
    return {std::move(shown), thought_editor::Attribution::link("kestrova://thought/" + path)};
}

// Null for an unknown id and for a node of another kind, so callers need a single test before they
// touch rows.
BlockPtr TableEditorOperations::tableNode(const std::string& nodeId) const {
    auto node = editor_.document().byId(nodeId);
    return node && node->kind == BlockKind::Table ? node : nullptr;
}

void TableEditorOperations::showMessage(const std::string& message, bool isError) const {
    if (ports_.showMessage) {
        ports_.showMessage(message, isError);
    }
}

const void* TableEditorOperations::sessionForTable(const std::string& identity) const {
    auto it = editingSessions_.find(identity);
    return it == editingSessions_.end() ? nullptr : it->second;
}

// A null session removes the entry, so a null from sessionForTable means that no session is
// registered.
void TableEditorOperations::setSessionForTable(const std::string& identity, const void* session) {
    if (session) {
        editingSessions_[identity] = session;
    } else {
        editingSessions_.erase(identity);
    }
}

std::optional<std::string> TableEditorOperations::selectedTableIdentity() const {
    const auto& selection = editor_.selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId) {
        return std::nullopt;
    }
    auto node = tableNode(selection->base.nodeId);
    return node ? std::optional(tableIdentity(*node)) : std::nullopt;
}

// Prefers the start of the following node, then the end of the preceding one. In a document of
// three nodes, removing index 2 puts the caret at the end of node 1; removing the sole node gives
// nothing. Neighbours that aren't text blocks are selected whole.
std::optional<DocumentSelection> TableEditorOperations::selectionAfterNode(
    std::size_t index) const {
    const auto& document = editor_.document();
    auto place = [](const Block& block, bool atStart) {
        if (block.isTextBlock()) {
            return DocumentSelection::collapsed({block.id, atStart ? 0 : block.text.length()});
        }
        return wholeNode(block.id);
    };
    if (index + 1 < document.size()) {
        return place(*document.at(index + 1), true);
    }
    // Tests index > 0 before subtracting, because an unsigned 0 - 1 would wrap to a huge value.
    if (index > 0 && index - 1 < document.size()) {
        return place(*document.at(index - 1), false);
    }
    return std::nullopt;
}

// Checks run from cheap to specific: active editor, existing cell, selected table, registered
// session, expected contents. A failure at any of them returns false before the document is
// changed.
bool TableEditorOperations::commitCellEdit(const std::string& nodeId,
                                           const TableCellCommit& commit) {
    if (!ports_.isActive()) {
        return false;
    }
    auto table = tableNode(nodeId);
    const int row = commit.rowIndex;
    const int column = commit.columnIndex;
    // The row must be proved in range before its cell count is read. The column is checked against
    // that row's own length.
    if (!table || row < 0 || row >= tableRowCount(*table) || column < 0 ||
        column >= static_cast<int>(table->rows[row].size())) {
        return false;
    }
    const std::string identity = tableIdentity(*table);
    // Without a selection inside one table the optional is empty, which differs from any identity,
    // so the commit is refused. The null test keeps a commit without a session identity from
    // matching a table that has no session.
    if (selectedTableIdentity() != identity || sessionForTable(identity) == nullptr ||
        sessionForTable(identity) != commit.sessionIdentity) {
        return false;
    }
    const Block& cell = *table->rows[row][column];
    // The effective block type depends on the row as well as the cell, so it is computed for the
    // row being committed.
    const std::string blockType = effectiveCellBlockType(cell, row);
    const bool hasFormula = tableCellFormulaOf(cell).has_value();
    // The cell must still hold what the session last wrote; otherwise a change made elsewhere
    // would be overwritten. A formula commit must also carry text that begins with "=".
    if (cell.id != commit.cellId || !(cell.text == commit.expectedText) ||
        blockType != commit.expectedBlockType || hasFormula != commit.expectedIsFormula ||
        (commit.isFormula && !commit.text.text.starts_with(u"="))) {
        return false;
    }
    // Nothing differs, so the commit succeeds without executing a request.
    if (commit.text == cell.text && hasFormula == commit.isFormula &&
        blockType == commit.blockType) {
        return true;
    }
    BlockPtr updated;
    try {
        // Text goes in first and the formula state follows. Replacing text keeps a formula cell a
        // formula cell, so a plain commit over one needs the formula dropped afterwards, and a
        // formula commit over a text cell needs it made.
        updated = tableWithCellText(*table, commit.blockType, column, row, commit.text);
        if (commit.isFormula) {
            updated = tableWithCellFormula(*updated, column, row, commit.text);
        } else if (tableCellFormulaOf(*updated->rows[row][column])) {
            updated = tableWithoutCellFormula(*updated, column, row);
        }
    } catch (const TableSchemaUnsupported&) {
        showMessage(kFormulaSchemaUpdateMessage, true);
        return false;
    }
    // One undo step per editing burst of a session in one cell, not one per keystroke.
    const std::string burstKey =
        "cell:" + std::to_string(reinterpret_cast<std::uintptr_t>(commit.sessionIdentity)) + ":" +
        commit.cellId;
    editor_.executeInBurst({replaceRequest(std::move(updated))}, burstKey);
    return true;
}

std::optional<TableMoveResult> TableEditorOperations::applyMove(const TableMoveResult& result) {
    auto current = tableNode(result.node->id);
    // Compares node pointers: a move that changes nothing returns the table it was given. The
    // result still goes back to the caller, which gets its range, but no request is executed.
    if (current == result.node) {
        return result;
    }
    editor_.execute(replaceRequest(result.node));
    selectTableNode(result.node->id);
    return result;
}

std::optional<TableMoveResult> TableEditorOperations::moveTableRows(const std::string& nodeId,
                                                                    const TableCellRange& range,
                                                                    int target) {
    auto table = tableNode(nodeId);
    if (!table) {
        return std::nullopt;
    }
    // An empty result means that the table was not found or that a formula could not follow the
    // move.
    auto result = runGuardedTableChange([&] { return tableWithRowsMoved(table, range, target); });
    return result ? applyMove(*result) : std::nullopt;
}

std::optional<TableMoveResult> TableEditorOperations::moveTableColumns(const std::string& nodeId,
                                                                       const TableCellRange& range,
                                                                       int target) {
    auto table = tableNode(nodeId);
    if (!table) {
        return std::nullopt;
    }
    auto result =
        runGuardedTableChange([&] { return tableWithColumnsMoved(table, range, target); });
    return result ? applyMove(*result) : std::nullopt;
}

std::optional<TableSelectionDeletionResult> TableEditorOperations::deleteTableSelection(
    const std::string& nodeId, const TableCellRange& range) {
    auto table = tableNode(nodeId);
    if (!table) {
        return std::nullopt;
    }
    // Ranges are inclusive: in a table of 3 rows and 2 columns, rows 0 to 2 with columns 0 to 1
    // cover everything, and the node itself is removed. Any smaller range is left to
    // tableWithSelectionDeleted.
    const bool allRows = range.minRow() == 0 && range.maxRow() == tableRowCount(*table) - 1;
    const bool allColumns =
        range.minColumn() == 0 && range.maxColumn() == tableColumnCount(*table) - 1;
    if (allRows && allColumns) {
        const auto index = editor_.document().indexOf(nodeId);
        if (!index) {
            return std::nullopt;
        }
        std::vector<RequestPtr> requests;
        auto remove = std::make_shared<thought_editor::DeleteNodeRequest>();
        remove->nodeId = nodeId;
        requests.push_back(std::move(remove));
        // The new selection is worked out while the table is still in the document, since the
        // index counts nodes before the removal. Deletion and selection then go to the editor in
        // one call.
        if (auto after = selectionAfterNode(*index)) {
            requests.push_back(selectionRequest(*after));
        }
        editor_.execute(requests);
        return TableSelectionDeletionResult{table, TableSelectionDeletionKind::deletedTable};
    }
    auto result = runGuardedTableChange([&] { return tableWithSelectionDeleted(table, range); });
    if (!result) {
        return std::nullopt;
    }
    editor_.execute(replaceRequest(result->node));
    selectTableNode(nodeId);
    return result;
}

void TableEditorOperations::selectTableNode(const std::string& nodeId) {
    const auto selection = wholeNode(nodeId);
    // Skips the request when the table is already selected as a whole.
    if (editor_.selection() == selection) {
        return;
    }
    editor_.execute(selectionRequest(selection));
}

void TableEditorOperations::addRowAtBottom(const std::string& nodeId) {
    auto table = tableNode(nodeId);
    if (!table) {
        return;
    }
    // The row count serves as the insertion index: with 3 rows, index 3 lies past the last row and
    // appends.
    auto updated =
        runGuardedTableChange([&] { return tableWithRowInserted(*table, tableRowCount(*table)); });
    if (updated) {
        // Focus moves only after the change has succeeded, so a refused insertion leaves it where
        // it was.
        ports_.focusEditor();
        editor_.execute({replaceRequest(*updated), selectionRequest(wholeNode(nodeId))});
    }
}

void TableEditorOperations::addColumnAtRight(const std::string& nodeId) {
    auto table = tableNode(nodeId);
    if (!table) {
        return;
    }
    auto updated = runGuardedTableChange(
        [&] { return tableWithColumnInserted(*table, tableColumnCount(*table)); });
    if (updated) {
        ports_.focusEditor();
        editor_.execute({replaceRequest(*updated), selectionRequest(wholeNode(nodeId))});
    }
}

void TableEditorOperations::setRangeAlignment(const std::string& nodeId,
                                              const TableCellRange& range,
                                              TableCellAlignment alignment) {
    auto table = tableNode(nodeId);
    if (!table) {
        return;
    }
    // Runs without the guard because alignment doesn't change the table's shape, and so rewrites
    // no formulas. The selection is left alone.
    editor_.execute(replaceRequest(tableWithCellAlignment(
        *table, alignment, range.minRow(), range.maxRow(), range.minColumn(), range.maxColumn())));
}

bool handleWikiLinkKey(const EditorKeyEvent& event, WikiLinkPanelControl& panel) {
    // Key repeats, releases and combinations with a modifier are left to the editor.
    if (!panel.isOpen() || !event.isPress || event.alt || event.control || event.meta ||
        event.shift) {
        return false;
    }
    switch (event.key) {
        case EditorKey::arrowDown:
        case EditorKey::arrowUp: {
            const int rows = panel.rowCount();
            if (rows > 0) {
                const int step = event.key == EditorKey::arrowDown ? 1 : -1;
                // Wraps at both ends. With 3 rows, up from 0 gives -1 % 3 = -1, then (-1 + 3) % 3
                // = 2; down from 2 gives 0. Adding rows is needed because % keeps the sign of a
                // negative left operand.
                panel.setHighlight(((panel.highlight() + step) % rows + rows) % rows);
            }
            // An arrow counts as handled even when the open panel has no rows, so the editor's own
            // arrow action doesn't run.
            return true;
        }
        case EditorKey::enter:
        case EditorKey::numpadEnter:
            panel.acceptHighlighted();
            return true;
        case EditorKey::escape:
            panel.closeKeepingFocus();
            return true;
        case EditorKey::other:
            return false;
    }
    return false;
}

}  // namespace kestrova::formulas
