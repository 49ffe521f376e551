// The cell editing session: formula detection, commits guarded by what was last written,
// relocation, and cell edits undone one burst at a time.

#include <gtest/gtest.h>

#include <chrono>

#include "document/formulas/table_editing_session.h"
#include "table_block_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeTable;
using testing::texts;
using thought_editor::Attribution;
using thought_editor::Document;

AttributedText text(const char* s) {
    return AttributedText::fromUtf8(s);
}

TEST(TableEditingSession, FormulaModeFollowsTheLeadingEquals) {
    // The last three arguments before the text are column, formula flag and row, so this session
    // sits at column 0, row 1.
    TableEditingSession s("paragraph", "c1", 0, false, 1, text(""));
    s.setText(text("="), 1);
    s.syncFormulaFlag();
    EXPECT_TRUE(s.isFormula());
    s.setText(text("1+2"), 3);
    s.syncFormulaFlag();
    EXPECT_FALSE(s.isFormula());

    // "Treat as text" keeps the "=" and stops detection for the session.
    s.setText(text("=a"), 2);
    // From here the flag no longer follows the text: "=ab" still begins with "=", yet the next
    // sync leaves the session plain.
    s.setFormulaMode(false);
    s.setText(text("=ab"), 3);
    s.syncFormulaFlag();
    EXPECT_FALSE(s.isFormula());
    // A session can't be opened as a formula on text without a leading "=", so flag and text agree
    // from the start.
    EXPECT_THROW(TableEditingSession("paragraph", "c", 0, true, 1, text("x")),
                 FormulaTextArgumentError);
    // Switching an open session to formula mode has the same precondition; the error carries the
    // argument name and the offending text.
    TableEditingSession plain("paragraph", "c", 0, false, 1, text("x"));
    try {
        plain.setFormulaMode(true);
        FAIL();
    } catch (const FormulaTextArgumentError& e) {
        EXPECT_EQ(e.name(), "source");
        EXPECT_EQ(e.invalidValue(), "x");
    }
}

TEST(TableEditingSession, StoredPlainTextBeginningWithEqualsStaysPlain) {
    // The flag is false although the text starts with "=", which is how a cell stored as plain
    // text opens. Detection has to respect that while the "=" stays in place.
    TableEditingSession s("paragraph", "c1", 0, false, 1, text("=x"));
    s.setText(text("=xy"), 3);
    s.syncFormulaFlag();
    EXPECT_FALSE(s.isFormula());
    // Deleting the "=", committing, then typing it again starts a formula.
    s.setText(text("xy"), 0);
    s.syncFormulaFlag();
    // The text went from the opening "=x" to "xy", so there is a change to take.
    ASSERT_TRUE(s.takeCommit());
    s.setText(text("=xy"), 1);
    s.syncFormulaFlag();
    EXPECT_TRUE(s.isFormula());
}

TEST(TableEditingSession, CommitsCarryTheLastWrittenValuesAndRelocateChecksThem) {
    TableEditingSession s("paragraph", "c1", 2, false, 1, text("a"));
    // Pending means different from the last written text, and at opening that is the text passed
    // in.
    EXPECT_FALSE(s.hasPendingChanges());
    EXPECT_FALSE(s.takeCommit());
    s.setText(text("ab"), 2);
    auto commit = s.takeCommit();
    ASSERT_TRUE(commit);
    // The commit carries the old text next to the new one, so whoever applies it can check that
    // the cell still holds "a" before writing "ab".
    EXPECT_EQ(commit->expectedText, text("a"));
    EXPECT_EQ(commit->text, text("ab"));
    EXPECT_EQ(commit->sessionIdentity, &s);
    // Taking the commit already makes "ab" the last written text, before anyone reports that it
    // was applied. Relocation below therefore has to offer "ab", not "a".
    EXPECT_FALSE(s.hasPendingChanges());

    // Rows inserted above: the same cell with the committed values follows.
    EXPECT_TRUE(s.relocate("paragraph", "c1", 2, false, 4, text("ab")));
    EXPECT_EQ(s.rowIndex(), 4);
    // Changed elsewhere, or another cell: refused, nothing moves.
    EXPECT_FALSE(s.relocate("paragraph", "c1", 2, false, 5, text("other")));
    // These two calls offer the committed text but differ in cell id or block type, and either
    // mismatch is enough to refuse.
    EXPECT_FALSE(s.relocate("paragraph", "c2", 2, false, 5, text("ab")));
    EXPECT_FALSE(s.relocate("tableHeader", "c1", 2, false, 5, text("ab")));
    EXPECT_EQ(s.rowIndex(), 4);

    s.onInsertLink = [] {};
    s.dispose();
    EXPECT_TRUE(s.isDisposed());
    EXPECT_FALSE(s.onInsertLink);
    // A disposed session ignores edits, so a late keystroke can't produce a commit.
    s.setText(text("abc"), 3);
    EXPECT_FALSE(s.hasPendingChanges());
}

TEST(TableEditingSession, WholeTextStylesCarryOverWithoutLinks) {
    AttributedText base = text("abc");
    // Span ends are exclusive, so bold and the link cover all three characters and the italics
    // just the first. Bold alone is carried over: italics are partial, and links are left out even
    // at full cover.
    base.addAttribution(Attribution::bold(), 0, 3);
    base.addAttribution(Attribution::italics(), 0, 1);
    base.addAttribution(Attribution::link("https://x.test"), 0, 3);
    const auto out = textWithWholeTextAttributions(base, u"=");
    EXPECT_TRUE(out.hasAttributionAt(Attribution::bold(), 0));
    EXPECT_FALSE(out.hasAttributionAt(Attribution::italics(), 0));
    EXPECT_FALSE(out.hasAttributionAt(Attribution::link("https://x.test"), 0));
    EXPECT_TRUE(textWithWholeTextAttributions(text(""), u"=").spans.empty());
}

struct CellUndoFixture : ::testing::Test {
    // Time moves only when a test adds to this value, so burst merging doesn't depend on how fast
    // the test runs. Members initialise in declaration order, and ops is built from editor, so
    // editor must stay above it.
    std::chrono::steady_clock::time_point now{};
    Editor editor{Document({makeTable({{"A", "B"}, {"1", ""}})})};
    TableEditorOperations ops{editor,
                              {[](const std::string&, bool) {}, [] { return true; }, [] {}}};

    void SetUp() override {
        editor.setClock([this] { return now; });
        ops.selectTableNode("table");
    }
    // Plays one keystroke through the whole path: text, flag, commit, document. It returns false
    // when there is nothing to commit or the document refuses, and in the latter case the session
    // has still moved its last written text on.
    bool type(TableEditingSession& s, const char* t) {
        s.setText(text(t), text(t).length());
        s.syncFormulaFlag();
        auto commit = s.takeCommit();
        // The clock advances before the edit is applied, so consecutive edits land 200 ms apart.
        now += std::chrono::milliseconds(200);
        return commit && ops.commitCellEdit("table", *commit);
    }
    // Row and column count from zero, and the text comes from the document, not from the session.
    std::string cell(int r, int c) { return texts(*editor.document().byId("table"))[r][c]; }
};

TEST_F(CellUndoFixture, KeystrokesInOneCellUndoAsOneBurst) {
    const auto history = editor.historySize();
    TableEditingSession s("paragraph", "B2", 1, false, 1, text(""));
    ops.setSessionForTable("table", &s);
    for (const char* t : {"=", "=1", "=1+", "=1+2"}) {
        ASSERT_TRUE(type(s, t)) << t;
    }
    EXPECT_EQ(cell(1, 1), "=1+2");
    EXPECT_EQ(editor.historySize(), history + 1);

    // A pause ends the burst.
    now += Editor::kEditBurstWindow * 2;
    // The clock has moved on by two burst windows plus the 200 ms inside type, so this edit opens
    // a second history step.
    ASSERT_TRUE(type(s, "=1+23"));
    EXPECT_EQ(editor.historySize(), history + 2);
    editor.undo();
    EXPECT_EQ(cell(1, 1), "=1+2");
    // The second undo takes back all four keystrokes at once, from "=1+2" to the empty cell.
    editor.undo();
    EXPECT_EQ(cell(1, 1), "");

    // After an undo the next edit is a step of its own, not merged into an older one.
    TableEditingSession next("paragraph", "A2", 0, false, 1, text("1"));
    ops.setSessionForTable("table", &next);
    ASSERT_TRUE(type(next, "12"));
    ASSERT_TRUE(type(next, "123"));
    // One undo returns "12" and "123" to "1", so the two edits merged with each other, while B2
    // stays as the earlier undo left it.
    editor.undo();
    EXPECT_EQ(cell(1, 0), "1");
    EXPECT_EQ(cell(1, 1), "");
}

TEST_F(CellUndoFixture, ACellChangedElsewhereRefusesTheStaleCommit) {
    TableEditingSession s("paragraph", "A2", 0, false, 1, text("1"));
    ops.setSessionForTable("table", &s);
    ASSERT_TRUE(type(s, "12"));
    editor.undo();  // the document goes back to "1"; the session still believes "12"
    // The commit expects "12" but the document holds "1", so it is refused and the cell keeps its
    // text.
    EXPECT_FALSE(type(s, "123"));
    EXPECT_EQ(cell(1, 0), "1");
}

}  // namespace
}  // namespace kestrova::formulas
