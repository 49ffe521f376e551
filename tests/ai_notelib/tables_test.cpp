// Markdown tables as the editor reads them and the checks of proposed tables.
#include <gtest/gtest.h>

#include "features/ai/harness/tables/ai_markdown_tables.h"

namespace kestrova::ai::testing {
namespace {

namespace T = AiMarkdownTables;

// Checks how Markdown tables are read and how proposed ones are judged. The first test covers
// splitting a row into cells, finding tables in a text and locating the table around a note line.
// The second gives whole texts to checkTables, whose problems become the refusal built by
// tableCheckError, while its notes report computed values and skipped cells.
TEST(MarkdownTablesTest, ReadsTablesAndCells) {
    // A pipe inside [[x|y]] or after a backslash does not split. Emphasis is removed, even the
    // unclosed ** before =B1, so a formula begins with its equals sign.
    EXPECT_EQ(T::cells("| a | [[x|y]] | b\\|c | **=A1** | **=B1 | _it_ |"),
              (std::vector<std::string>{"a", "[[x|y]]", "b|c", "=A1", "=B1", "it"}));
    EXPECT_EQ(T::cells("plain"), (std::vector<std::string>{"plain"}));
    // The separator is not kept as a row, which leaves 2. The lines after "text" have no separator
    // and form no table.
    const auto tables = T::tables("| a | b |\n|---|:-:|\n| 1 | 2 |\ntext\n| no | sep |\n| x |");
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].size(), 2u);
    EXPECT_EQ(T::columnLetters(0), "A");
    EXPECT_EQ(T::columnLetters(25), "Z");
    EXPECT_EQ(T::columnLetters(27), "AB");

    const auto lines =
        AiNoteLines::fromText("intro\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n| x |\n| y |");
    const auto span = T::spanAt(lines, 3);
    ASSERT_TRUE(span);
    EXPECT_EQ(std::make_pair(span->firstLine, span->lastLine), std::make_pair(2, 4));
    EXPECT_FALSE(T::spanAt(lines, 6));  // no separator below its first line
    EXPECT_FALSE(T::spanAt(lines, 1));
}

TEST(MarkdownTablesTest, ChecksWidthsAndFormulas) {
    const auto widths = checkTables("| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |\n| 1 | 2 |\n");
    ASSERT_EQ(widths.problems.size(), 1u);
    // Rows count from the header as 1 and skip the separator, so | 1 | 2 | is row 3.
    EXPECT_EQ(widths.problems[0],
              "The table's header has 3 cells (a, b, c), but row 3 (| 1 | 2 |) has 2. Give every "
              "row 3 cells, an empty one as \"|  |\". Header is row 1.");
    // Of the seven short rows, five are listed and the other 2 are only counted.
    std::string seven = "| a | b |\n|---|---|\n";
    for (int i = 0; i < 7; ++i)
        seven += "| 1 |\n";
    EXPECT_NE(checkTables(seven).problems[0].find("; … and 2 more. Give every"), std::string::npos);

    // In table 1, B3 is the one number in B2:B4, so the sum is 5. Division by zero is reported as
    // a note, whereas an unknown function and a cell that refers to itself are problems.
    const auto calc = checkTables(
        "| item | cost |\n|---|---|\n| a | 10 kr |\n| b | 5 |\n| c | n/a |\n| sum | =SUM(B2:B4) |\n"
        "| div | =B3/0 |\n\n| x |\n|---|\n| =FOO(1) |\n| =A3 |");
    ASSERT_EQ(calc.problems.size(), 2u);
    EXPECT_EQ(calc.problems[0].rfind("Table 2, A2 =FOO(1): #NAME? ", 0), 0u) << calc.problems[0];
    EXPECT_EQ(calc.problems[1].rfind("Table 2, A3 =A3: #CYCLE! ", 0), 0u) << calc.problems[1];
    EXPECT_NE(calc.notes.find("Table 1 calculates:\nB5 =SUM(B2:B4) → 5\nB6 =B3/0 → #DIV/0! "),
              std::string::npos)
        << calc.notes;
    EXPECT_NE(calc.notes.find("Read as text, not numbers, so the formulas skip them: B2 \"10 "
                              "kr\". Write a plain number"),
              std::string::npos)
        << calc.notes;
    const auto error = tableCheckError(calc);
    EXPECT_EQ(error["code"], "invalid_table");
    EXPECT_EQ(
        error["result"].get<std::string>().rfind(
            "Nothing was shown to the user. Fix these formulas and call again:\nTable 2, ", 0),
        0u);
}

}  // namespace
}  // namespace kestrova::ai::testing
