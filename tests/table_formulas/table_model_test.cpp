// The table block model and its stored form: payload versions, formula cells, kept fields,
// alignment and the escaping of formula sources.
#include <gtest/gtest.h>

#include "document/body_json.h"
#include "document/formulas/table_commands.h"
#include "document/formulas/table_model.h"
#include "table_block_support.h"

namespace kestrova::formulas {
namespace {

using json = nlohmann::ordered_json;
using thought_editor::tableFromJson;
using thought_editor::TableIdSets;
using thought_editor::tableToJson;

// Each read starts with its own TableIdSets, so tables read in one test don't influence each
// other. A null result is reported with EXPECT because the ASSERT macros need a function returning
// void.
BlockPtr read(const std::string& table) {
    TableIdSets used;
    auto block = tableFromJson(json::parse(table), "node", used);
    EXPECT_TRUE(block);
    return block;
}

TEST(TableModel, PayloadVersion) {
    const std::vector<std::pair<std::string, int>> cases = {
        {R"({"version":2.0})", 2}, {R"({"version":"2"})", 2}, {R"({"version":1})", 2}, {R"({})", 2},
        {R"({"version":3})", 3},   {R"({"version":3.0})", 2},
    };
    // Only the integer 3 counts as a newer version here. A missing version, 1, the string "2" and
    // even 3.0 all come out as 2.
    for (const auto& [payload, version] : cases) {
        auto table = testing::makeTable({{"a"}});
        // Blocks are held by shared pointer, so the test changes the metadata of a copy and leaves
        // the table it came from alone.
        auto copy = std::make_shared<Block>(*table);
        copy->metadata[kTablePayloadKey] = json::parse(payload);
        EXPECT_EQ(tablePayloadVersion(*copy), version) << payload;
        EXPECT_EQ(tableSupportsFormulaSchema(*copy), version < 3) << payload;
    }
}

TEST(TableModel, CreatedTablesAndCells) {
    // The arguments are columns, then rows. Zero for both still gives one column with a header and
    // one body row, so a created table is never without cells.
    auto table = createTableNode(0, 0);
    ASSERT_EQ(testing::texts(*table), (std::vector<std::vector<std::string>>{{"Column 1"}, {""}}));
    EXPECT_EQ(table->rows[0][0]->blockType(), "tableHeader");
    EXPECT_EQ(table->rows[1][0]->blockType(), "paragraph");
    EXPECT_TRUE(table->metadata.empty());
    // Without stored metadata the identity falls back to the node id; a stored "id", like "T" in a
    // later test, takes precedence.
    EXPECT_EQ(tableIdentity(*table), table->id);
    auto three = createTableNode(3, 2);
    EXPECT_EQ(testing::texts(*three)[0],
              (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
    EXPECT_NE(three->rows[1][0]->id, three->rows[1][1]->id);

    // A formula counts only while its source equals the cell text.
    auto cell = testing::makeTableCell("c", "=1+2");
    EXPECT_TRUE(tableCellFormulaOf(*cell));
    // The new text is paired with the old metadata, so the stored source is still "=1+2" while the
    // cell shows "=1+3". That mismatch alone ends its life as a formula.
    auto edited = cellWith(*cell, AttributedText::fromUtf8("=1+3"), cell->metadata);
    EXPECT_FALSE(tableCellFormulaOf(*edited));
    try {
        TableCellFormula::create("1+2");
        FAIL();
    } catch (const FormulaInvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Must begin with =");
        EXPECT_EQ(e.argument(), "source");
    }
}

TEST(TableEmbed, CellsOfVersionTwo) {
    // The stored text is inline markdown, so "*" is escaped there, while the inline run and the
    // formula source hold the plain characters. The first cell counts as a formula because its
    // unescaped text equals the source.
    auto table = read(R"({"version":2,"id":"T","rows":[[
        {"id":"f","text":"=A2\\*2","inline":[{"insert":"=A2*2"}],"formula":{"source":"=A2*2"}},
        {"id":"g","text":"=9","inline":[{"insert":"=8"}],"formula":{"source":"=9"}},
        {"id":"h","text":"=7","inline":[{"insert":"=7"}],"formula":{"source":"=8"}},
        "plain *x*"]]})");
    const auto& row = table->rows[0];
    EXPECT_EQ(tableCellFormulaOf(*row[0])->source, "=A2*2");
    // The text wins over inline runs that disagree; the formula holds when it equals the text.
    EXPECT_EQ(row[1]->text.toUtf8(), "=9");
    // The inline run said "=8", but the comparison is between text and source, and both are "=9".
    EXPECT_TRUE(tableCellFormulaOf(*row[1]));
    EXPECT_EQ(row[2]->text.toUtf8(), "=7");
    // Here text and inline agree on "=7" and the source says "=8", so the cell is plain text.
    EXPECT_FALSE(tableCellFormulaOf(*row[2]));
    // A bare string is a cell of inline markdown with a fresh id and its row's block type.
    EXPECT_EQ(row[3]->text.toUtf8(), "plain x");
    EXPECT_EQ(row[3]->blockType(), "tableHeader");
    EXPECT_EQ(row[3]->id.size(), 36u);
    EXPECT_EQ(tableIdentity(*table), "T");
}

TEST(TableEmbed, WritingEscapesFormulasAndAlignsLeftByDefault) {
    auto table = testing::makeTable({{"=A2*B_1", "x"}, {"y", "z"}});
    auto rows = table->rows;
    auto justify = std::make_shared<Block>(*rows[0][1]);
    justify->metadata["textAlign"] = "justify";
    rows[0][1] = justify;
    auto center = std::make_shared<Block>(*rows[1][0]);
    center->metadata["textAlign"] = "center";
    rows[1][0] = center;
    const json written = tableToJson(*tableWithRows(*table, rows));
    const json& formula = written["rows"][0][0];
    // Without the escapes, "*" and "_" could be taken for markdown emphasis on reading. The source
    // next to it isn't markdown and is written as it is.
    EXPECT_EQ(formula["text"], "=A2\\*B\\_1");
    EXPECT_EQ(formula["formula"]["source"], "=A2*B_1");
    // This cell has no alignment of its own and is written as "left". "justify" below isn't turned
    // into that default: its cell has no "align" entry at all.
    EXPECT_EQ(formula["align"], "left");
    EXPECT_FALSE(written["rows"][0][1].contains("align"));
    EXPECT_EQ(written["rows"][1][0]["align"], "center");
    EXPECT_EQ(written["version"], 2);
    // Read back, the formula cell is a formula cell again.
    TableIdSets used;
    // The round trip shows that unescaping the text gives the source exactly; any difference would
    // leave a plain cell.
    auto back = tableFromJson(written, "n", used);
    EXPECT_EQ(tableCellFormulaOf(*back->rows[0][0])->source, "=A2*B_1");
}

TEST(TableEmbed, TablesBelowVersionTwoDropTheirInlineAndFormulaEntries) {
    // A cell stored by an older writer shows "=1+1" as text; one save and reload must not
    // make it a live formula, nor bring back the colour of an "inline" entry nobody read.
    const std::string cell =
        R"([[{"id":"a","text":"=1+1","inline":[{"insert":"=1+1","attributes":{"color":"#ff0000"}}],"formula":{"source":"=1+1"},"note":5}]])";
    // The string "2" belongs with the older tables here, although tablePayloadVersion reports 2
    // for it. When a table is read, its version must be a number to unlock the inline and formula
    // entries.
    for (const std::string version : {"", R"("version":1,)", R"("version":"2",)"}) {
        SCOPED_TRACE(version);
        auto table = read("{" + version + R"("id":"L","rows":)" + cell + "}");
        EXPECT_EQ(table->rows[0][0]->text.toUtf8(), "=1+1");
        EXPECT_FALSE(tableCellFormulaOf(*table->rows[0][0]));

        const json written = tableToJson(*table);
        // Saving raises the table to version 2, and the next load will believe its inline and
        // formula entries. Anything ignored on this read must therefore be gone from the output.
        EXPECT_EQ(written["version"], 2);
        const json& c = written["rows"][0][0];
        EXPECT_FALSE(c.contains("formula"));
        // The inline entry is built anew from the text that was shown, so it has no colour.
        EXPECT_EQ(c["inline"], json::parse(R"([{"insert":"=1+1","attributes":{}}])"));
        // Fields the model doesn't interpret pass through unchanged.
        EXPECT_EQ(c["note"], 5);

        TableIdSets used;
        auto back = tableFromJson(written, "n", used);
        EXPECT_EQ(back->rows[0][0]->text.toUtf8(), "=1+1");
        EXPECT_FALSE(tableCellFormulaOf(*back->rows[0][0]));
        // One run without attributions: the colour didn't return by way of the saved file either.
        EXPECT_TRUE(back->rows[0][0]->text.runs().size() == 1 &&
                    back->rows[0][0]->text.runs()[0].attributions.empty());
    }
}

TEST(TableEmbed, NewerTablesKeepEverythingUntilATextChanges) {
    auto table = read(
        R"({"version":3,"id":"N","extra":true,"rows":[[{"id":"a","text":"=1","inline":["?"],"formula":{"source":"=1"},"note":5}]]})");
    EXPECT_FALSE(tableSupportsFormulaSchema(*table));
    // Text and source agree, yet the cell isn't a formula, because the table's version is above
    // what the formula schema supports.
    EXPECT_FALSE(tableCellFormulaOf(*table->rows[0][0]));
    const json kept = tableToJson(*table);
    EXPECT_EQ(kept["extra"], true);
    // The inline entry isn't in the form version 2 uses, and it is written back verbatim instead
    // of being rebuilt from the text.
    EXPECT_EQ(kept["rows"][0][0]["inline"], json::parse(R"(["?"])"));
    EXPECT_EQ(kept["rows"][0][0]["note"], 5);

    // Once the text changes, the old inline and formula entries would describe content that is
    // gone, so both are dropped. The note doesn't depend on the text and stays.
    auto changed = tableWithCellText(*table, "tableHeader", 0, 0, AttributedText::fromUtf8("t"));
    const json after = tableToJson(*changed)["rows"][0][0];
    EXPECT_FALSE(after.contains("inline"));
    EXPECT_FALSE(after.contains("formula"));
    EXPECT_EQ(after["note"], 5);
    EXPECT_EQ(after["text"], "t");
}

TEST(TableEmbed, VersionTwoPointZeroReadsInFull) {
    auto table = read(
        R"({"version":2.0,"rows":[[{"id":"a","text":"=1","inline":[{"insert":"=1"}],"formula":{"source":"=1"}}]]})");
    // A floating-point 2.0 is a number equal to 2, so its formula entry is honoured, unlike that
    // of the string "2".
    EXPECT_TRUE(tableCellFormulaOf(*table->rows[0][0]));
}

}  // namespace
}  // namespace kestrova::formulas
