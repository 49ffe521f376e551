// Table changes carry formulas along: references follow their cells, deleted ones become
// #REF!, and the styling of the formula text survives the rewrite.
#include <gtest/gtest.h>

#include "document/formulas/table_formula_rewrite.h"
#include "table_block_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeTable;
using thought_editor::Attribution;

TEST(ApplyFormulaSourceEdits, OnlyTheDifferingMiddleIsReplaced) {
    // "=A9+B2" with "A9" bold: rewriting A9 -> A10 keeps "A" and "9"... styled, the new "1"
    // takes the style of the character before it.
    auto text = AttributedText::fromUtf8("=A9+B2");
    text.addAttribution(Attribution::bold(), 1, 3);
    auto out = applyFormulaSourceEdits(text, {{1, 3, "A10"}, {4, 6, "C2"}});
    EXPECT_EQ(out.toUtf8(), "=A10+C2");
    ASSERT_EQ(out.spans.size(), 1u);
    EXPECT_EQ(out.spans[0].start, 1u);
    EXPECT_EQ(out.spans[0].end, 4u);

    // Replacing a whole italic reference by #REF! keeps the italics on the replacement.
    auto italic = AttributedText::fromUtf8("=1+B2");
    italic.addAttribution(Attribution::italics(), 3, 5);
    auto ref = applyFormulaSourceEdits(italic, {{3, 5, "#REF!"}});
    EXPECT_EQ(ref.toUtf8(), "=1+#REF!");
    ASSERT_EQ(ref.spans.size(), 1u);
    EXPECT_EQ(ref.spans[0].start, 3u);
    EXPECT_EQ(ref.spans[0].end, 8u);
}

TEST(TableWithFormulasTransformed, FormulaCellsFollowTheChange) {
    const auto before = makeTable({{"1", "=A2+A3+A4"},
                                   {"2", "=SUM(A1:A5)"},
                                   {"3", "text =A1"},
                                   {"4", "=$A$3"},
                                   {"5", "=B5:A1"}});
    // Delete row 3 (index 2).
    auto rows = before->rows;
    rows.erase(rows.begin() + 2);
    auto deleted = tableWithFormulasTransformed(
        *before, rows,
        {FormulaAxisTransform::deletion(5, 1, 2), FormulaAxisTransform::identity(2)});
    EXPECT_EQ(deleted->rows[0][1]->text.toUtf8(), "=A2+#REF!+A3");
    EXPECT_EQ(deleted->rows[1][1]->text.toUtf8(), "=SUM(A1:A4)");
    EXPECT_EQ(deleted->rows[2][1]->text.toUtf8(), "=#REF!");
    EXPECT_EQ(deleted->rows[3][1]->text.toUtf8(), "=B4:A1");
    // The formula entry follows the text; the node keeps its id and metadata.
    EXPECT_EQ(deleted->rows[0][1]->metadata[kCellFormulaKey], "=A2+#REF!+A3");
    EXPECT_EQ(deleted->id, before->id);

    // Insert a row at index 2: anchors survive, the reversed range keeps its orientation, and
    // a text cell that merely looks like a formula is left alone.
    rows = before->rows;
    rows.insert(rows.begin() + 2,
                {testing::makeTableCell("n1", ""), testing::makeTableCell("n2", "")});
    auto inserted = tableWithFormulasTransformed(
        *before, rows, {FormulaAxisTransform::insertion(5, 2), FormulaAxisTransform::identity(2)});
    EXPECT_EQ(inserted->rows[0][1]->text.toUtf8(), "=A2+A4+A5");
    EXPECT_EQ(inserted->rows[1][1]->text.toUtf8(), "=SUM(A1:A6)");
    EXPECT_EQ(inserted->rows[4][1]->text.toUtf8(), "=$A$4");
    EXPECT_EQ(inserted->rows[5][1]->text.toUtf8(), "=B6:A1");
    auto plain = std::make_shared<Block>(*before->rows[2][1]);
    plain->metadata.erase(kCellFormulaKey);
    rows[3][1] = plain;
    auto again = tableWithFormulasTransformed(
        *before, rows, {FormulaAxisTransform::insertion(5, 2), FormulaAxisTransform::identity(2)});
    EXPECT_EQ(again->rows[3][1], plain);
}

TEST(TableWithFormulasTransformed, UnchangedFormulasKeepTheirCells) {
    const auto before = makeTable({{"=B1", "2"}, {"3", "=A2"}});
    auto rows = before->rows;
    rows.push_back({testing::makeTableCell("n1", ""), testing::makeTableCell("n2", "")});
    auto out = tableWithFormulasTransformed(
        *before, rows, {FormulaAxisTransform::insertion(2, 2), FormulaAxisTransform::identity(2)});
    EXPECT_EQ(out->rows[0][0], before->rows[0][0]);
    EXPECT_EQ(out->rows[1][1], before->rows[1][1]);
}

TEST(TableWithFormulasTransformed, RefusalChangesNothing) {
    // A formula near the length limit that would grow past it.
    // A formula near the length limit (one long text) that would grow past it.
    std::string source = "=A1&\"" + std::string(8184, 'x') + "\"";
    // Deleting row 1 turns A1 into #REF!, three characters longer.
    const auto before = makeTable({{"1", "x"}, {"2", source}});
    ASSERT_EQ(source.size(), 8190u);
    TableRows rows{before->rows[1]};
    try {
        tableWithFormulasTransformed(
            *before, rows,
            {FormulaAxisTransform::deletion(2, 1, 0), FormulaAxisTransform::identity(2)});
        FAIL();
    } catch (const FormulaReferenceTransformException& e) {
        EXPECT_EQ(e.error().message, "This change would make a formula too long");
    }
}

}  // namespace
}  // namespace kestrova::formulas
