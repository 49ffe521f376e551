// Whole-table changes: cell commits, inserts, moves and deletions keep formulas pointing at
// the same cells, refuse safely, and go through the editor so undo restores them.
#include <gtest/gtest.h>

#include <random>

#include "document/formulas/table_calculation.h"
#include "document/formulas/table_editor_operations.h"
#include "table_block_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeTable;
using testing::texts;
using thought_editor::Document;
using Grid = std::vector<std::vector<std::string>>;

// The formula column B reads column A; rows 1..4.
BlockPtr ledger() {
    // Covers a plain reference, a range and an absolute reference. Column B shows 3, 6, 3 and 1
    // from top to bottom.
    return makeTable({{"h", "=A2+A3"}, {"1", "=SUM(A2:A4)"}, {"2", "=A4"}, {"3", "=$A$2"}});
}

TEST(TableCommands, InsertingRowsAndColumnsKeepsFormulasRight) {
    auto table = ledger();
    // Indexes count from zero while addresses count from one: row 3 is inserted above address row
    // 4, so A4 becomes A5 and the end of the range A2:A4 follows it.
    auto row = tableWithRowInserted(*table, 3);
    EXPECT_EQ(
        texts(*row),
        (Grid{{"h", "=A2+A3"}, {"1", "=SUM(A2:A5)"}, {"2", "=A5"}, {"", ""}, {"3", "=$A$2"}}));
    // New cells copy the second row's block type and carry an alignment.
    EXPECT_EQ(row->rows[3][0]->blockType(), "paragraph");
    EXPECT_EQ(row->rows[3][0]->metadata["textAlign"], "left");
    // The id must survive, since the editor and the calculation sessions find the table by it.
    EXPECT_EQ(row->id, table->id);

    auto column = tableWithColumnInserted(*table, 0);
    EXPECT_EQ(texts(*column)[0], (std::vector<std::string>{"Column 1", "h", "=B2+B3"}));
    // The dollar signs do not hold an address still here: the cell itself moved from A2 to B2, and
    // the reference follows it.
    EXPECT_EQ(texts(*column)[3][2], "=$B$2");
    EXPECT_EQ(column->rows[0][0]->blockType(), "tableHeader");
    EXPECT_FALSE(column->rows[0][0]->metadata.contains("textAlign"));

    // With only the header row, a new row takes header style.
    auto single = makeTable({{"a", "b"}});
    EXPECT_EQ(tableWithRowInserted(*single, 1)->rows[1][0]->blockType(), "tableHeader");
    // The title of a new column uses its position counted from one, so index 3 gives "Column 4".
    EXPECT_EQ(texts(*tableWithColumnInserted(*makeTable({{"x", "y", "z"}}), 3))[0][3], "Column 4");
}

TEST(TableCommands, MovingRowsAndColumns) {
    auto table = makeTable({{"a", "=A3"}, {"b", "=SUM(A1:A2)"}, {"c", ""}, {"d", ""}});
    // An insertion point inside the block or at either edge moves nothing.
    for (int target : {0, 1, 2}) {
        auto same = tableWithRowsMoved(table, {0, 0, 1, 1}, target);
        // The very same node comes back, which lets callers detect that nothing moved by comparing
        // pointers.
        EXPECT_EQ(same.node, table);
        EXPECT_EQ(same.range, (TableCellRange{0, 0, 1, 1}));
    }
    // The corners may come in any order. The target is a gap counted before the block is lifted
    // out, so 4 is the end of the table. Rows "a" and "b" land in rows 2 and 3, and the returned
    // range has its corners in ascending order.
    auto moved = tableWithRowsMoved(table, {1, 1, 0, 0}, 4);
    EXPECT_EQ(texts(*moved.node), (Grid{{"c", ""}, {"d", ""}, {"a", "=A1"}, {"b", "=SUM(A3:A4)"}}));
    EXPECT_EQ(moved.range, (TableCellRange{2, 0, 3, 1}));

    // The formula moves itself: column C goes to the front, so the old A1 and B1 become B1 and C1.
    auto columns = tableWithColumnsMoved(makeTable({{"1", "2", "=A1+B1"}}), {0, 2, 0, 2}, 0);
    EXPECT_EQ(texts(*columns.node), (Grid{{"=B1+C1", "1", "2"}}));
    EXPECT_EQ(columns.range, (TableCellRange{0, 0, 0, 0}));
}

TEST(TableCommands, DeletingASelection) {
    auto table = ledger();
    // The selection spans the full width, so the row is removed. A3 is gone and becomes #REF!,
    // while the range A2:A4 just shrinks to A2:A3.
    auto rows = tableWithSelectionDeleted(table, {2, 0, 2, 1});
    EXPECT_EQ(rows.kind, TableSelectionDeletionKind::deletedRows);
    EXPECT_EQ(texts(*rows.node), (Grid{{"h", "=A2+#REF!"}, {"1", "=SUM(A2:A3)"}, {"3", "=$A$2"}}));

    auto columns = tableWithSelectionDeleted(table, {0, 0, 3, 0});
    EXPECT_EQ(columns.kind, TableSelectionDeletionKind::deletedColumns);
    EXPECT_EQ(texts(*columns.node)[0][0], "=#REF!+#REF!");

    // A selection that covers neither full rows nor full columns empties its cells and leaves the
    // references as they are.
    auto cleared = tableWithSelectionDeleted(table, {1, 0, 2, 0});
    EXPECT_EQ(cleared.kind, TableSelectionDeletionKind::clearedCells);
    EXPECT_EQ(texts(*cleared.node)[1], (std::vector<std::string>{"", "=SUM(A2:A4)"}));

    // Deleting the header row leaves a first row in body style.
    auto headless = tableWithSelectionDeleted(table, {0, 0, 0, 1});
    EXPECT_EQ(headless.node->rows[0][0]->blockType(), "paragraph");
}

TEST(TableCommands, CellTextFormulaAndAlignment) {
    auto table = ledger();
    const auto text = [](const char* t) { return AttributedText::fromUtf8(t); };
    // Editing a formula's source keeps it a formula; "=" typed into a text cell stays text.
    auto edited = tableWithCellText(*table, "paragraph", 1, 2, text("=A2*3"));
    EXPECT_EQ(tableCellFormulaOf(*edited->rows[2][1])->source, "=A2*3");
    auto typed = tableWithCellText(*table, "paragraph", 0, 1, text("=5"));
    EXPECT_FALSE(tableCellFormulaOf(*typed->rows[1][0]));
    auto made = tableWithCellFormula(*typed, 0, 1, text("=5"));
    EXPECT_TRUE(tableCellFormulaOf(*made->rows[1][0]));

    // The numbers are first row, last row, first column, last column, unlike the corner order of
    // TableCellRange. Ends beyond the table are cut off at its edge.
    auto aligned = tableWithCellAlignment(*table, TableCellAlignment::right, 2, 9, 1, 9);
    EXPECT_EQ(aligned->rows[3][1]->metadata["textAlign"], "right");
    EXPECT_FALSE(aligned->rows[1][1]->metadata.contains("textAlign"));
    auto left = tableWithCellAlignment(*aligned, TableCellAlignment::left, 0, 3, 0, 1);
    // Left alignment removes the key instead of storing "left".
    EXPECT_FALSE(left->rows[3][1]->metadata.contains("textAlign"));
}

TEST(TableCommands, ARowMoveAndItsInverseLeaveReferencesAlone) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(20261217);
    constexpr int kRows = 9;
    Grid cells;
    for (int r = 0; r < kRows; ++r) {
        std::uniform_int_distribution<int> pick(0, kRows - 1);
        cells.push_back({std::to_string(r), "=A" + std::to_string(pick(random) + 1) + "+$A$" +
                                                std::to_string(pick(random) + 1)});
    }
    const auto original = makeTable(cells);
    for (int i = 0; i < 200; ++i) {
        std::uniform_int_distribution<int> startPick(0, kRows - 1);
        const int first = startPick(random);
        const int last = std::uniform_int_distribution<int>(first, kRows - 1)(random);
        // Nine rows have ten gaps, so the target may equal kRows.
        const int target = std::uniform_int_distribution<int>(0, kRows)(random);
        auto there = tableWithRowsMoved(original, {first, 0, last, 1}, target);
        if (there.node == original) {
            continue;
        }
        const int count = last - first + 1;
        // The way back is again a gap in the table as it now stands. Rows 1 to 2 moved to 5 land
        // at 3 to 4, and gap 1 returns them. Rows 5 to 6 moved to 2 land at 2 to 3, so the gap has
        // to count the block lying above it: 5 + 2 = 7.
        const int back = first < there.range.minRow() ? first : first + count;
        auto again = tableWithRowsMoved(there.node, there.range, back);
        ASSERT_EQ(texts(*again.node), cells) << first << ".." << last << " -> " << target;
    }
}

// --- through the editor ---

void replaceNode(Editor& editor, BlockPtr block) {
    // The request carries nothing but the block, so callers pass a copy that kept the id of the
    // table.
    auto r = std::make_shared<thought_editor::ReplaceNodeRequest>();
    r->block = std::move(block);
    editor.execute(r);
}

void select(Editor& editor, std::optional<DocumentSelection> selection) {
    auto r = std::make_shared<thought_editor::ChangeSelectionRequest>();
    r->selection = std::move(selection);
    editor.execute(r);
}

// A note with a paragraph on each side of the table. Members are initialised in the order they are
// declared, so the blocks must stay above the editor that takes them, and the editor above the
// operations that refer to it.
struct EditorFixture : ::testing::Test {
    BlockPtr before = thought_editor::makeParagraph(AttributedText::fromUtf8("before"));
    BlockPtr table = ledger();
    BlockPtr after = thought_editor::makeParagraph(AttributedText::fromUtf8("after"));
    Editor editor{Document({before, table, after})};
    std::vector<std::pair<std::string, bool>> messages;
    TableEditorOperations ops{
        editor,
        {[this](const std::string& m, bool error) { messages.emplace_back(m, error); },
         [] { return true; }, [] {}}};
    // Only the address matters; it serves as the token that identifies an edit session.
    int session = 0;

    // Looked up anew on each call, because an edit puts a new node in place of the old one.
    BlockPtr current() const { return editor.document().byId("table"); }
    void selectInside() { ops.selectTableNode("table"); }
    // Describes the cell as it is now, followed by the wanted text and kind. Tests make a commit
    // stale by changing the expected part afterwards. The values are positional and must match the
    // field order of TableCellCommit.
    TableCellCommit commitOf(int row, int column, const std::string& text, bool isFormula) {
        const Block& cell = *current()->rows[row][column];
        return {row,
                column,
                cell.id,
                &session,
                cell.text,
                effectiveCellBlockType(cell, row),
                tableCellFormulaOf(cell).has_value(),
                AttributedText::fromUtf8(text),
                effectiveCellBlockType(cell, row),
                isFormula};
    }
};

TEST_F(EditorFixture, CommitsAreCheckedAgainstTheCellAndSession) {
    selectInside();
    // No session registered for the table yet.
    EXPECT_FALSE(ops.commitCellEdit("table", commitOf(1, 0, "10", false)));
    ops.setSessionForTable("table", &session);
    auto stale = commitOf(1, 0, "10", false);
    stale.expectedText = AttributedText::fromUtf8("changed by sync");
    EXPECT_FALSE(ops.commitCellEdit("table", stale));
    // The same pointer as at the start proves that the refused commits made no edit.
    EXPECT_EQ(current(), table);
    // A formula commit needs text that starts with "=".
    EXPECT_FALSE(ops.commitCellEdit("table", commitOf(1, 0, "no equals", true)));

    EXPECT_TRUE(ops.commitCellEdit("table", commitOf(1, 0, "10", false)));
    EXPECT_EQ(texts(*current())[1][0], "10");
    // Formula to text keeps the source as text; text to formula adds the formula.
    EXPECT_TRUE(ops.commitCellEdit("table", commitOf(2, 1, "=A4", false)));
    EXPECT_FALSE(tableCellFormulaOf(*current()->rows[2][1]));
    // A fresh commitOf is needed here, since the cell is now plain text and a commit built earlier
    // would still expect a formula.
    EXPECT_TRUE(ops.commitCellEdit("table", commitOf(2, 1, "=A4", true)));
    EXPECT_TRUE(tableCellFormulaOf(*current()->rows[2][1]));

    // A selection outside the table refuses.
    select(editor, std::nullopt);
    EXPECT_FALSE(ops.commitCellEdit("table", commitOf(1, 0, "11", false)));
}

TEST_F(EditorFixture, NewerTablesRefuseFormulaCommits) {
    auto newer = std::make_shared<Block>(*table);
    newer->metadata[kTablePayloadKey] = {{"version", 3}};
    replaceNode(editor, newer);
    selectInside();
    ops.setSessionForTable("table", &session);
    // Selection, session and text would all be accepted, so the payload version is the one ground
    // left for refusing.
    auto commit = commitOf(1, 0, "=1", true);
    EXPECT_FALSE(ops.commitCellEdit("table", commit));
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, bool>>{
                            {"Update Kestrova to edit formulas in this table.", true}}));
    EXPECT_EQ(current(), newer);
}

TEST_F(EditorFixture, UndoRestoresFormulasAndRefusalsChangeNothing) {
    // The controller does not listen to the editor, so it has to be synced after each change
    // before values are read.
    TableCalculationController values;
    values.syncDocument(editor.document());
    const auto b1 = [&] {
        return values.sessionFor("table")->engine().valueFor("B1").displayText();
    };
    EXPECT_EQ(b1(), "3");
    // The row with "1" goes to the bottom, so A2 becomes A4 and A3 becomes A2. The formula in B1
    // still adds 1 and 2.
    auto moved = ops.moveTableRows("table", {1, 0, 1, 1}, 4);
    ASSERT_TRUE(moved);
    EXPECT_EQ(texts(*current())[0][1], "=A4+A2");
    EXPECT_EQ(editor.selection(), (DocumentSelection{{"table", 0}, {"table", 1}}));
    values.syncDocument(editor.document());
    EXPECT_EQ(b1(), "3");
    editor.undo();
    editor.undo();
    // Undo brings back the original node itself, not an equal copy.
    EXPECT_EQ(current(), table);
    EXPECT_FALSE(values.syncDocument(editor.document()).empty());
    EXPECT_EQ(b1(), "3");
    EXPECT_EQ(values.sessionFor("table")->engine().valueFor("B2").displayText(), "6");

    // Moving to where the block already is makes no edit.
    const bool couldUndo = editor.canRedo();
    EXPECT_EQ(ops.moveTableRows("table", {1, 0, 1, 1}, 2)->node, table);
    EXPECT_EQ(editor.canRedo(), couldUndo);

    // A formula that cannot follow: the message, and the table stays.
    auto huge = testing::withCellText(*table, 3, 1, "=A1&\"" + std::string(8182, 'x') + "\"&A2");
    replaceNode(editor, huge);
    EXPECT_FALSE(ops.deleteTableSelection("table", {0, 0, 0, 1}));
    EXPECT_EQ(messages.at(0).first,
              "This table change would make a formula too complex. Simplify the formula first.");
    EXPECT_EQ(current(), huge);
}

TEST_F(EditorFixture, DeletingTheWholeTableMovesTheCaret) {
    // The corners are given in reverse and still cover the whole table.
    auto result = ops.deleteTableSelection("table", {3, 1, 0, 0});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, TableSelectionDeletionKind::deletedTable);
    EXPECT_EQ(result->node, table);
    EXPECT_FALSE(current());
    // The caret goes to the start of the block after the table.
    EXPECT_EQ(editor.selection(), DocumentSelection::collapsed({after->id, 0}));

    // A table that is last puts the caret at the end of the block before it; alone, nowhere.
    Editor last{Document({before, table})};
    TableEditorOperations lastOps{last, {}};
    lastOps.deleteTableSelection("table", {0, 0, 3, 1});
    // Offset 6 is the length of "before".
    EXPECT_EQ(last.selection(), DocumentSelection::collapsed({before->id, 6}));
    Editor alone{Document({table})};
    TableEditorOperations aloneOps{alone, {}};
    aloneOps.deleteTableSelection("table", {0, 0, 3, 1});
    EXPECT_FALSE(alone.selection());
}

TEST_F(EditorFixture, AddingAndInsertingTables) {
    ops.addRowAtBottom("table");
    ops.addColumnAtRight("table");
    EXPECT_EQ(texts(*current()).size(), 5u);
    EXPECT_EQ(texts(*current())[0][2], "Column 3");
    // One undo takes back the column, the later of the two changes.
    editor.undo();
    EXPECT_EQ(texts(*current())[0].size(), 2u);
    ops.setRangeAlignment("table", {0, 0, 0, 0}, TableCellAlignment::center);
    EXPECT_EQ(current()->rows[0][0]->metadata["textAlign"], "center");
}

// Records what the key handler asks for, so the tests can read the highlight and the last action
// directly.
struct Panel : WikiLinkPanelControl {
    bool open = true;
    int rows = 3;
    int row = 0;
    std::string last;
    bool isOpen() const override { return open; }
    int rowCount() const override { return rows; }
    int highlight() const override { return row; }
    void setHighlight(int r) override { row = r; }
    void acceptHighlighted() override { last = "accept"; }
    void closeKeepingFocus() override { last = "close"; }
};

TEST(WikiLinkKeys, ArrowsWrapAndModifiersPassThrough) {
    Panel panel;
    // With three rows, up from row 0 wraps to row 2, and down from there returns to 0.
    EXPECT_TRUE(handleWikiLinkKey({EditorKey::arrowUp}, panel));
    EXPECT_EQ(panel.row, 2);
    EXPECT_TRUE(handleWikiLinkKey({EditorKey::arrowDown}, panel));
    EXPECT_EQ(panel.row, 0);
    {
        EditorKeyEvent shifted{EditorKey::arrowDown};
        shifted.shift = true;
        // False tells the caller that the key was not used, so it can act elsewhere.
        EXPECT_FALSE(handleWikiLinkKey(shifted, panel));
    }
    EXPECT_FALSE(handleWikiLinkKey({EditorKey::arrowDown, false}, panel));
    EXPECT_TRUE(handleWikiLinkKey({EditorKey::numpadEnter}, panel));
    EXPECT_EQ(panel.last, "accept");
    EXPECT_TRUE(handleWikiLinkKey({EditorKey::escape}, panel));
    EXPECT_EQ(panel.last, "close");
    EXPECT_FALSE(handleWikiLinkKey({EditorKey::other}, panel));
    // A closed panel leaves even escape alone.
    panel.open = false;
    EXPECT_FALSE(handleWikiLinkKey({EditorKey::escape}, panel));
}

TEST(TableLinks, TitleAndAddress) {
    // Both title and id are trimmed, and the number is not used while an id is present.
    auto named = tableLinkInsertion("  Plan  ", " abc ", 7);
    EXPECT_EQ(named.title, "Plan");
    EXPECT_EQ(named.link.value, "kestrova://thought/abc");
    // A blank id counts as missing, so the number 42 takes its place in the address.
    auto bare = tableLinkInsertion(std::nullopt, "  ", 42);
    EXPECT_EQ(bare.title, "Untitled");
    EXPECT_EQ(bare.link.value, "kestrova://thought/42");
}

}  // namespace
}  // namespace kestrova::formulas
