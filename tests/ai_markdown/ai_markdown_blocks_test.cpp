/*
 * Prepares an assistant's Markdown for display while it may still be streaming in. Raw text is
 * first cleaned of evidence markers, control characters and unfinished marker fragments, then
 * split into paragraphs, tables and display math; inline math and table cells are split by
 * functions of their own. `AiMarkdownModel` ties the steps together and compares cleaned texts, so
 * that a new fragment causes a new parse only if it changes what is shown.
 */
#include "features/ai/chat/markdown/ai_markdown_blocks.h"

#include <gtest/gtest.h>

#include "features/ai/chat/markdown/ai_markdown_document.h"

namespace kestrova::ai {
namespace {

using Kind = AiInlinePiece::Kind;

AiInlinePiece txt(std::string s) {
    return {Kind::text, std::move(s), false};
}
AiInlinePiece inl(std::string s) {
    return {Kind::math, std::move(s), false};
}
// The last field separates display math from inline math; the text is stored without its
// delimiters in both.
AiInlinePiece disp(std::string s) {
    return {Kind::math, std::move(s), true};
}

TEST(AiMarkdownClean, StripsEvidenceMarkersAndEmailLinks) {
    // A removed marker takes one neighbouring blank with it, so "Done [source:12] here" keeps a
    // single space. An unfinished marker is cut from its first bracket on, so it doesn't flash up
    // during streaming. A mail link is reduced to its address only if the label is that same
    // address; "[me]" stays a link.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Done [source:12] here", "Done here"},
        {"Streaming [sour", "Streaming"},
        {"Streaming [source:", "Streaming"},
        {"Streaming [", "Streaming"},
        // Only at the very end: a bracket in the middle is the writer's.
        {"[so] stays", "[so] stays"},
        {"Mail [a@b.no](mailto:a@b.no) now", "Mail a@b.no now"},
        {"Mail <mailto:a@b.no>", "Mail a@b.no"},
        {"Other [me](mailto:x@y.no)", "Other [me](mailto:x@y.no)"},
        {"text  \n\n ", "text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanAiMarkdown(c.in), c.out) << c.in;
    }
}

TEST(AiMarkdownClean, ControlCharactersAreLeftOut) {
    using namespace std::string_literals;
    // The `s` suffix keeps the zero byte inside the string; a plain literal would end there when
    // converted. Only the escape byte itself goes, so the "[0m" after it remains as text. Tabs and
    // line feeds stay, and both "\r\n" and a lone "\r" become one "\n". The two-byte control
    // characters are removed whole, while the no-break space, which starts with the same byte, is
    // kept.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"before\0after"s, "beforeafter"},
        {"**bold\0** and more"s, "**bold** and more"},
        {"a\x01\x07\x1b[0mb\x7f", "a[0mb"},
        {"tab\tstays\nline", "tab\tstays\nline"},
        {"one\r\ntwo\rthree", "one\ntwo\nthree"},
        {"c1\xc2\x85\xc2\x9f end, \xc2\xa0kept", "c1 end, \xc2\xa0kept"},
        {"é ✓", "é ✓"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanAiMarkdown(c.in), c.out) << c.in;
    }
}

TEST(AiMarkdownInline, MathTokensFollowTheirRules) {
    // Prices have to stay text, so a single dollar opens math under strict rules: no blank right
    // after it and no line break before its partner. The longer delimiters are looser, and blanks
    // at their edges are trimmed, as in "\\( a+b \\)". Code is left alone, including a fence that
    // hasn't been closed yet. Empty input gives one empty text piece, not an empty list.
    const struct {
        const char* in;
        std::vector<AiInlinePiece> pieces;
    } cases[] = {
        {"It costs $5 and $6 today", {txt("It costs $5 and $6 today")}},
        {"A letter $x$ here", {txt("A letter "), inl("x"), txt(" here")}},
        {"No \\$x$ escape", {txt("No \\$x$ escape")}},
        {"Code `$x$` stays", {txt("Code `$x$` stays")}},
        {"```\n$x$\n```", {txt("```\n$x$\n```")}},
        {"```\n$x$ never closed", {txt("```\n$x$ never closed")}},
        {"Paren \\( a+b \\) and \\[c\\]", {txt("Paren "), inl("a+b"), txt(" and "), disp("c")}},
        {"$$ \\frac{1}{2} $$", {disp("\\frac{1}{2}")}},
        {"$ x$ has a blank inside", {txt("$ x$ has a blank inside")}},
        {"$a\nb$ breaks", {txt("$a\nb$ breaks")}},
        {"", {txt("")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitAiInlineMath(c.in), c.pieces) << c.in;
    }
}

TEST(AiMarkdownBlocks, ParagraphsTablesAndDisplayMath) {
    // Display math on its own line ends the paragraph above it without a blank line, and a line
    // without pipes ends the table. Inside a cell, "$$x$$" stays part of the cell's text.
    const std::string text =
        "Intro line\n  indented kept\n\nSecond\n$$E=mc^2$$\nAfter\n"
        "| a | b |\n|---|:---:|\n| 1 | $$x$$ |\n|2|\nTail";
    const auto blocks = parseAiMarkdownBlocks(text);
    const std::vector<AiMarkdownBlock> expected{
        AiMarkdownParagraph{"Intro line\n  indented kept"},
        AiMarkdownParagraph{"Second"},
        AiMarkdownMath{"E=mc^2"},
        AiMarkdownParagraph{"After"},
        AiMarkdownTable{{"a", "b"}, {{"1", "$$x$$"}, {"2"}}},
        AiMarkdownParagraph{"Tail"},
    };
    EXPECT_EQ(blocks, expected);
    const auto& table = std::get<AiMarkdownTable>(blocks[4]);
    // Parsing keeps the short row "|2|" as it was written; `paddedRows` puts the header first and
    // fills the gap with an empty cell.
    EXPECT_EQ(table.paddedRows(),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"1", "$$x$$"}, {"2", ""}}));
}

TEST(AiMarkdownBlocks, TableEdges) {
    // A one-column separator makes no table.
    EXPECT_EQ(parseAiMarkdownBlocks("| a |\n|---|\n| b |"),
              (std::vector<AiMarkdownBlock>{AiMarkdownParagraph{"| a |\n|---|\n| b |"}}));
    // A header alone is the only row.
    const auto headerOnly = parseAiMarkdownBlocks("| a | b |\n| --- | --- |");
    ASSERT_EQ(headerOnly.size(), 1u);
    const auto& t = std::get<AiMarkdownTable>(headerOnly[0]);
    EXPECT_TRUE(t.body.empty());
    EXPECT_EQ(t.paddedRows().size(), 1u);
    // The separator needs three dashes per column.
    EXPECT_FALSE(isAiMarkdownTableSeparator("|--|--|"));
    // The outer pipes are optional, and colons for alignment don't count as dashes.
    EXPECT_TRUE(isAiMarkdownTableSeparator(":---|---:"));
}

TEST(AiMarkdownBlocks, CellsKeepWikiLinksAndEscapedPipes) {
    // A pipe divides cells unless it is escaped or sits inside a closed wiki link. The escape
    // stays in the cell text, and an escaped pipe at the end of a line isn't taken for the closing
    // border. A lone "|" still makes one empty cell.
    const struct {
        const char* line;
        std::vector<std::string> cells;
    } cases[] = {
        {"| [[Plan|42]] | b |", {"[[Plan|42]]", "b"}},
        {"| one \\| two | b |", {"one \\| two", "b"}},
        {"| ends escaped \\|", {"ends escaped \\|"}},
        {"|", {""}},
        {"a | b", {"a", "b"}},
        // "[[" without a closing "]]" later is no wiki link.
        {"| [[open | b |", {"[[open", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitAiMarkdownTableCells(c.line), c.cells) << c.line;
    }
}

TEST(AiMarkdownModel, ReparsesOnlyWhenTheCleanedTextChanges) {
    AiMarkdownModel model;
    // `update` returns true when the cleaned text differs from the last one, which is the caller's
    // sign to draw again.
    EXPECT_TRUE(model.update("Hello [thought:7]"));
    // A streaming fragment that cleans away changes nothing.
    EXPECT_FALSE(model.update("Hello [thought:7] [sou"));
    EXPECT_TRUE(model.update("Hello [thought:7] and [thought:9]"));
    // Citation keys are gathered in the order they appear in the text, without the "thought:"
    // prefix.
    EXPECT_EQ(model.document().citations.keys, (std::vector<std::string>{"7", "9"}));
    // Blank text cleans to nothing, which differs from the previous text, so it counts as a change
    // and clears the old blocks.
    EXPECT_TRUE(model.update("  "));
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(model.document().blocks.empty());
}

}  // namespace
}  // namespace kestrova::ai
