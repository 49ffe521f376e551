// How a table cell is drawn when it is not edited: the text style of each cell block type, a
// formula's result carrying the whole cell's styles but never its link, the tooltip of an error
// or a formula, and the link mark of note and web links.
#include <gtest/gtest.h>

#include "document/formulas/table_calculation.h"
#include "document/formulas/table_model.h"
#include "features/thought_editor/logic/style/table_cell_look.h"

namespace kestrova::thought_editor {
namespace {

// Checks what a table cell shows while it is not being edited. A stylesheet, the cell, its row
// index and an optional calculation session go in; text, styled runs, a tooltip and a link mark
// come out. The helpers build cells and tables by hand, and a session is then built over the
// finished table to work out its formulas, so looks are taken from cells of that same table.
EditorStylesheet sheet() {
    EditorStylesheetKey key;
    key.scheme.onSurface = 0xFF101010;
    key.baseTextStyle = {16, 0, 1.47, 400, 0xFF101010};
    design::MarkdownPalette palette;
    palette.headingColors = {{2, 0xFF00AA00}};
    palette.quoteTextColor = 0xFF445566;
    key.palette = palette;
    return EditorStylesheet(key);
}

BlockPtr cell(const std::string& id, AttributedText text, const std::string& blockType) {
    auto c = std::make_shared<Block>();
    c->id = id;
    c->metadata["blockType"] = blockType;
    // Copied out first, because the text is moved into the cell further down.
    const std::string plain = text.toUtf8();
    // A leading '=' makes the cell a formula: its source is kept under the formula key as well as
    // in the text. Other cells get no such key.
    if (!plain.empty() && plain.front() == '=') {
        c->metadata[formulas::kCellFormulaKey] = plain;
    }
    c->text = std::move(text);
    return c;
}

BlockPtr tableOf(std::vector<std::vector<BlockPtr>> rows) {
    auto table = std::make_shared<Block>();
    table->id = "t";
    table->kind = BlockKind::Table;
    for (auto& row : rows) {
        table->rows.push_back(std::move(row));
    }
    return table;
}

AttributedText plain(const std::string& s) {
    return AttributedText::fromUtf8(s);
}

TEST(TableCellLook, EachBlockTypeHasItsTextStyle) {
    const auto s = sheet();
    struct Case {
        const char* type;
        double size;
        int weight;
        bool italic;
        bool mono;
        // No value means the colour is not checked for that type.
        std::optional<Argb> colour;
    };
    // Cells have their own, tighter sizes: header1 is 20 here. The palette maps level 2 alone,
    // which is why header2 is the heading with a fixed expected colour.
    const Case cases[] = {
        {"paragraph", 16, 400, false, false, 0xFF101010},
        {"tableHeader", 16, 700, false, false, 0xFF101010},
        {"header1", 20, 700, false, false, std::nullopt},
        {"header2", 18, 700, false, false, 0xFF00AA00},
        {"header4", 15.5, 600, false, false, std::nullopt},
        {"header6", 14, 600, false, false, std::nullopt},
        {"blockquote", 16, 400, true, false, 0xFF445566},
        {"code", 14, 400, false, true, 0xFF101010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto style = tableCellTextStyle(s, c.type);
        EXPECT_DOUBLE_EQ(style.fontSize, c.size);
        EXPECT_EQ(style.fontWeight, c.weight);
        EXPECT_EQ(style.italic, c.italic);
        EXPECT_EQ(style.fontFamily == design::kMonospaceFontFamily, c.mono);
        if (c.colour) {
            EXPECT_EQ(style.color, c.colour);
        }
    }
}

TEST(TableCellLook, InlineStylesBecomeRunsInUtf8Bytes) {
    auto text = plain("né bold");
    // The range counts characters: "n", "é" and the space put bold at 3 to 7. The runs count
    // bytes, and "é" takes two, so bold covers 4 to 8 there.
    text.addAttribution(Attribution::bold(), 3, 7);
    const auto table =
        tableOf({{cell("a", plain("H"), "tableHeader")}, {cell("b", text, "paragraph")}});
    const auto look = tableCellLook(sheet(), *table->rows[1][0], 1, nullptr);
    EXPECT_EQ(look.text, "né bold");
    // Checked before indexing. The two runs meet at 4 and the second ends with the text, so no
    // byte is left without a style.
    ASSERT_EQ(look.runs.size(), 2u);
    EXPECT_EQ(look.runs[0].end, 4u);  // "né " is four bytes
    EXPECT_EQ(look.runs[1].begin, 4u);
    EXPECT_EQ(look.runs[1].end, look.text.size());
    EXPECT_EQ(look.runs[0].style.text.fontWeight, 400);
    EXPECT_GE(look.runs[1].style.text.fontWeight, 700);
    // Row 0 defaults to the header style.
    EXPECT_EQ(tableCellLook(sheet(), *table->rows[0][0], 0, nullptr).blockType, "tableHeader");
}

TEST(TableCellLook, FormulaResultsTooltipsAndLinks) {
    // Bold and the link cover the whole source of five characters. The result is just "1", so
    // these ranges can't be carried over as they are.
    auto boldSum = plain("=A2+1");
    boldSum.addAttribution(Attribution::bold(), 0, 5);
    boldSum.addAttribution(Attribution::link("https://example.org"), 0, 5);
    auto web = plain("site");
    web.addAttribution(Attribution::link("https://example.org"), 0, 4);
    auto note = plain("see plans");
    note.addAttribution(Attribution::link("kestrova://thought/42"), 4, 9);
    // Formula addresses count from one and include the header row, so A2 is row index 1, column 0,
    // holding 0. The formula in the row below gives 0 + 1 = 1.
    const auto table = tableOf({
        {cell("h1", plain("A"), "tableHeader"), cell("h2", plain("B"), "tableHeader"),
         cell("h3", plain("C"), "tableHeader")},
        {cell("a2", plain("0"), "paragraph"), cell("b2", plain("=1/0"), "paragraph"),
         cell("c2", plain("=A2"), "paragraph")},
        {cell("a3", boldSum, "paragraph"), cell("b3", web, "paragraph"),
         cell("c3", note, "paragraph")},
    });
    formulas::TableCalculationSession session(table);
    const auto s = sheet();
    auto look = [&](int r, int c) { return tableCellLook(s, *table->rows[r][c], r, &session); };

    const auto error = look(1, 1);
    EXPECT_EQ(error.text, "#DIV/0!");
    EXPECT_TRUE(error.formula);
    EXPECT_FALSE(error.tooltip.empty());
    EXPECT_NE(error.tooltip, "=1/0");  // the error's message, not the source

    const auto zero = look(1, 2);
    // A result of zero is shown as "0" and not as an empty cell. When a formula works, the tooltip
    // gives its source.
    EXPECT_EQ(zero.text, "0");
    EXPECT_EQ(zero.tooltip, "=A2");

    const auto sum = look(2, 0);
    EXPECT_EQ(sum.text, "1");
    // One run spans the whole result, whatever the length of the source.
    ASSERT_EQ(sum.runs.size(), 1u);
    EXPECT_GE(sum.runs[0].style.text.fontWeight, 700);  // bold carried to the result
    EXPECT_FALSE(sum.link);                             // a formula shows no link mark

    // Checked first, since the link is optional and is read on the next line.
    ASSERT_TRUE(look(2, 1).link);
    EXPECT_FALSE(look(2, 1).link->noteLink);
    EXPECT_TRUE(look(2, 1).tooltip.empty());
    ASSERT_TRUE(look(2, 2).link);
    // The link covers just "plans", characters 4 to 9, yet the cell as a whole gets the mark.
    EXPECT_TRUE(look(2, 2).link->noteLink);
    EXPECT_EQ(look(2, 2).link->url, "kestrova://thought/42");

    // Without a session a formula cell shows its stored source.
    EXPECT_EQ(tableCellLook(s, *table->rows[1][1], 1, nullptr).text, "=1/0");
}

}  // namespace
}  // namespace kestrova::thought_editor
