/*
 * Pins down with literal examples how text becomes blocks and how blocks become chunks. Scanner
 * tests check the kind, text, heading path and offsets of each block, and the estimate test fixes
 * the token counts on which chunk sizes depend. Chunker tests then run a whole document through
 * StructuredDocument and AiChunker and check text, prefix, overlap and offsets. Expected offsets
 * are UTF-16 units in the source, so changing a sample string means counting them again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/structured_document.h"

namespace kestrova::retrieval {
namespace {

using Strings = std::vector<std::string>;

// Keeps just what the pattern table compares; offsets and heading paths have their own test. The
// defaulted equality lets whole vectors be compared at once.
struct Summary {
    BlockKind kind;
    std::string text;
    friend bool operator==(const Summary&, const Summary&) = default;
};

std::vector<Summary> scan(const std::string& source) {
    std::vector<Summary> out;
    for (const auto& b : StructuredDocument::fromMarkdown(source).blocks) {
        out.push_back({b.kind, b.text});
    }
    return out;
}

using K = BlockKind;

TEST(MarkdownScanner, LinePatterns) {
    struct Case {
        const char* source;
        std::vector<Summary> blocks;
    };
    // Near misses matter as much as matches: seven hashes or a missing space leave a paragraph,
    // and dashes under a word are a rule, not a heading. An indented line joins its list item with
    // a space, while an unindented one starts a paragraph. A fence closes only on the same mark,
    // at least as long as the opening one, with nothing after it.
    const Case cases[] = {
        {"####### x", {{K::paragraph, "####### x"}}},
        {"#word", {{K::paragraph, "#word"}}},
        {"word\n---", {{K::paragraph, "word"}, {K::rule, "---"}}},
        {"word\n===", {{K::paragraph, "word\n==="}}},
        {"* * *\n***\n___\n-- -",
         {{K::rule, "* * *"}, {K::rule, "***"}, {K::rule, "___"}, {K::rule, "-- -"}}},
        {"- [x] done", {{K::task, "done"}}},
        {"- [ ]", {}},
        {"1) one\n2. two", {{K::listItem, "one"}, {K::listItem, "two"}}},
        {"- A\n  B", {{K::listItem, "A B"}}},
        {"- A\nB", {{K::listItem, "A"}, {K::paragraph, "B"}}},
        {"- A\n  - B", {{K::listItem, "A"}, {K::listItem, "B"}}},
        {"| a | b |\n|---|---|\n| 1 | 2 |", {{K::tableRow, "| a | b |\n|---|---|\n| 1 | 2 |"}}},
        {"> one\n> two", {{K::quote, "one\ntwo"}}},
        {"```js\nlet a;\n  b\n```", {{K::codeBlock, "let a;\n  b"}}},
        {"```\nx\n~~~", {{K::codeBlock, "x\n~~~"}}},
        {"````\nx\n```", {{K::codeBlock, "x\n```"}}},
        {"```\nx\n``` y", {{K::codeBlock, "x\n``` y"}}},
        {"```\n```", {{K::codeBlock, ""}}},
        {"# Title #", {{K::heading, "Title #"}}},
        {"    code", {{K::paragraph, "code"}}},
        // CRLF: the carriage return stays, so text after a marker no longer matches.
        {"# A\r\n- b\r\n---\r\n", {{K::paragraph, "# A\n- b"}, {K::rule, "---"}}},
        {"```\r\nx\r\n```\r\n", {{K::codeBlock, "x\r"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan(c.source), c.blocks) << c.source;
    }
}

TEST(MarkdownScanner, HeadingPathsAndOffsets) {
    // Lines start at offsets 0, 4, 10 and 15. The last one ends at 20, so a block's end includes
    // its newline.
    const auto doc = StructuredDocument::fromMarkdown("# A\n### C\n## B\ntext\n");
    ASSERT_EQ(doc.blocks.size(), 4u);
    // A heading's path lists those above it and not itself. B, at level two, then pushes out C at
    // level three, so the text sits under A and B.
    EXPECT_EQ(doc.blocks[1].headingPath, Strings{"A"});
    EXPECT_EQ(doc.blocks[2].headingPath, Strings{"A"});
    EXPECT_EQ(doc.blocks[3].headingPath, (Strings{"A", "B"}));
    EXPECT_EQ(doc.blocks[3].start, 15u);
    EXPECT_EQ(doc.blocks[3].end, 20u);
    // A heading without text makes no block but still replaces A, leaving an empty name in the
    // path.
    const auto empty = StructuredDocument::fromMarkdown("# A\n# \nword");
    ASSERT_EQ(empty.blocks.size(), 2u);
    EXPECT_EQ(empty.blocks[1].headingPath, Strings{""});
    // Offsets count UTF-16 code units.
    const auto wide = StructuredDocument::fromMarkdown("\xF0\x9F\x98\x80 a\n\nb");
    // The first character takes two units, so with space, letter and newline the line ends at 5;
    // the blank line puts the next block at 6.
    EXPECT_EQ(wide.blocks[0].end, 5u);
    EXPECT_EQ(wide.blocks[1].start, 6u);
}

TEST(PlainText, Paragraphs) {
    auto texts = [](const std::string& s) {
        Strings out;
        for (const auto& b : StructuredDocument::fromPlainText(s).blocks) {
            out.push_back(b.text);
        }
        return out;
    };
    // A line of nothing but white space separates paragraphs, and single newlines inside them
    // stay. When the text has no such line, as in the next check, every line becomes its own
    // paragraph.
    EXPECT_EQ(texts("one\ntwo\n \t\nthree"), (Strings{"one\ntwo", "three"}));
    EXPECT_EQ(texts("one\ntwo"), (Strings{"one", "two"}));
    EXPECT_TRUE(texts(" \n\t ").empty());
}

TEST(TokenEstimate, Examples) {
    EXPECT_EQ(EstimatedTokenBudget::estimate(""), 0);
    EXPECT_EQ(EstimatedTokenBudget::estimate("hello world"), 2);
    // Two punctuation marks lift the estimate from 2 to 6, so text full of marks fills a chunk
    // much sooner than its length suggests.
    EXPECT_EQ(EstimatedTokenBudget::estimate("hello, world!"), 6);
    EXPECT_EQ(EstimatedTokenBudget::estimate("2024-01-15"), 12);
    EXPECT_EQ(EstimatedTokenBudget::estimate(std::string(20, 'a')), 6);
    EXPECT_EQ(EstimatedTokenBudget::estimate("caf\xC3\xA9s na\xC3\xAF"
                                             "f"),
              2);
    EXPECT_EQ(EstimatedTokenBudget::estimate("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6"
                                             "\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99"),
              2);
}

std::vector<AiChunk> chunkMarkdown(const std::string& source,
                                   std::optional<std::string> title = std::nullopt) {
    return AiChunker().chunk(StructuredDocument::fromMarkdown(source), title);
}

TEST(Chunker, SmallDocuments) {
    EXPECT_TRUE(chunkMarkdown("").empty());
    // A title gives a blank document one chunk, whose range still covers the two spaces of the
    // source.
    auto titled = chunkMarkdown("  ", "Word");
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0].text, "Word");
    EXPECT_EQ(titled[0].endOffset, 2u);

    // Small paragraphs under one heading are packed together, joined by a newline. The heading
    // moves to the prefix, yet the range starts at 0 and so covers its line.
    auto packed = chunkMarkdown("# A\n\nP\n\nQ\n");
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].text, "P\nQ");
    EXPECT_EQ(packed[0].prefix, "A");
    EXPECT_EQ(packed[0].headingPath, Strings{"A"});
    EXPECT_EQ(packed[0].startOffset, 0u);

    // With no body text, the deepest heading becomes the chunk and its parent the prefix. The
    // range 4 to 9 is the second line with its newline.
    auto headingsOnly = chunkMarkdown("# A\n## B\n");
    ASSERT_EQ(headingsOnly.size(), 1u);
    EXPECT_TRUE(headingsOnly[0].isHeadingOnly);
    EXPECT_EQ(headingsOnly[0].text, "B");
    EXPECT_EQ(headingsOnly[0].prefix, "A");
    EXPECT_EQ(headingsOnly[0].headingPath, (Strings{"A", "B"}));
    EXPECT_EQ(headingsOnly[0].startOffset, 4u);
    EXPECT_EQ(headingsOnly[0].endOffset, 9u);

    // The body repeats its heading, so the prefix is left out and the heading gets a chunk of its
    // own, placed after the body although it starts at 0.
    auto redundant = chunkMarkdown("# W\nW\n");
    ASSERT_EQ(redundant.size(), 2u);
    EXPECT_EQ(redundant[0].prefix, "");
    EXPECT_FALSE(redundant[0].isHeadingOnly);
    EXPECT_TRUE(redundant[1].isHeadingOnly);
    EXPECT_EQ(redundant[1].startOffset, 0u);

    auto table =
        chunkMarkdown("para one\n\n| a |\n| b |\n\npara two\n\n```\nx\n```\n```\ny\n```\n");
    // Two paragraphs, one table and two code blocks. The table keeps its rows together, and
    // neither it nor the code is packed with a neighbour.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[1].text, "| a |\n| b |");
    EXPECT_EQ(table[2].text, "para two");

    auto twice = chunkMarkdown("# Same\n# Same\n");
    ASSERT_EQ(twice.size(), 1u);
    // Equal headings collapse into one chunk that keeps the position of the second, since the
    // first line is 7 units long.
    EXPECT_EQ(twice[0].startOffset, 7u);
}

TEST(Chunker, LongWordSplitsWithOverlap) {
    const std::string word(5000, 'a');
    auto chunks = AiChunker().chunk(StructuredDocument::fromPlainText(word));
    ASSERT_EQ(chunks.size(), 5u);
    // Own text without overlap: 1212 + 3 × 1213 + 149 makes 5000, so no letter is lost or counted
    // twice. Each start is the sum of the lengths before it.
    const std::size_t own[] = {1212, 1213, 1213, 1213, 149};
    const std::size_t starts[] = {0, 1212, 2425, 3638, 4851};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(chunks[i].text.size() - chunks[i].overlapCharacters, own[i]) << i;
        EXPECT_EQ(chunks[i].startOffset, starts[i]) << i;
    }
    EXPECT_EQ(chunks[4].endOffset, 5000u);
    // Full pieces have no room for an overlap, and a tail without spaces cannot be trimmed word by
    // word, so it is dropped. The short last piece has room for 208 letters and the newline, 209
    // in all.
    EXPECT_EQ(chunks[1].overlapCharacters, 0u);
    EXPECT_EQ(chunks[3].overlapCharacters, 0u);
    EXPECT_EQ(chunks[4].overlapCharacters, 209u);
    EXPECT_EQ(chunks[4].text.substr(208, 1), "\n");
}

TEST(Chunker, LongParagraphCutsAtSentences) {
    std::string paragraph;
    for (int i = 0; paragraph.size() < 3000; ++i) {
        paragraph +=
            "Sentence number " + std::to_string(i) + " talks about budgets, plans and more. ";
    }
    // Trims the text to a known length, possibly in mid-sentence, which is why the check for a
    // sentence end leaves out the last chunk.
    paragraph.resize(3000);
    auto chunks = AiChunker().chunk(StructuredDocument::fromPlainText(paragraph));
    ASSERT_GT(chunks.size(), 1u);
    std::size_t expectedStart = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(EstimatedTokenBudget::fits(chunks[i].embeddingText())) << i;
        // Each chunk starts where the one before ended, and the last ends at 3000, so the ranges
        // cover the text with no gap; overlaps do not move them.
        EXPECT_EQ(chunks[i].startOffset, expectedStart) << i;
        expectedStart = chunks[i].endOffset;
        if (i > 0) {
            EXPECT_GT(chunks[i].overlapCharacters, 0u);
            EXPECT_LE(chunks[i].overlapCharacters, 209u);
        }
        if (i + 1 < chunks.size()) {
            // Skips the overlap to look at the chunk's own text. The space after the full stop
            // belongs to the piece before the cut.
            const std::string own = chunks[i].text.substr(chunks[i].overlapCharacters);
            EXPECT_EQ(own.substr(own.size() - 2), ". ") << i;
        }
    }
    EXPECT_EQ(expectedStart, 3000u);
}

TEST(Chunker, LongTrailPrefix) {
    // Sixty words are more than a prefix may hold. The far heading is then dropped and the near
    // one stays; with no other heading, the prefix is empty.
    std::string longTitle;
    for (int i = 0; i < 60; ++i) {
        longTitle += "word" + std::to_string(i) + " ";
    }
    auto chunks = chunkMarkdown("# " + longTitle + "\n## Near\nbody\n");
    // Finds the chunk by its text, because the headings may add chunks and shift its position.
    auto body = [](const std::vector<AiChunk>& chunks) {
        return *std::find_if(chunks.begin(), chunks.end(),
                             [](const AiChunk& c) { return c.text == "body"; });
    };
    EXPECT_EQ(body(chunks).prefix, "Near");
    EXPECT_EQ(body(chunkMarkdown("# " + longTitle + "\nbody\n")).prefix, "");
}

}  // namespace
}  // namespace kestrova::retrieval
