// The stored forms written from per-block pieces: the same bytes as the whole-document writers,
// and only the blocks that changed are written again.
#include "document/block_forms_cache.h"

#include <gtest/gtest.h>

#include "document/body_json.h"
#include "document/conversions.h"

namespace kestrova::thought_editor {
namespace {

constexpr const char* kMixed =
    "# Title\n\n"
    "Intro with **bold**, *slanted* and [a note](kestrova://thought/42) link.\n\n"
    "> quoted line\n\n"
    "* first\n* second\n\n"
    "1. one\n1. two\n\n"
    "- [ ] open task\n- [x] done task\n\n"
    "```\ncode line\n```\n\n"
    "---\n\n"
    "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
    "Closing paragraph.";

void expectSameAsWholeWriters(const DocumentForms& forms, const Document& document) {
    EXPECT_EQ(forms.markdown, documentToMarkdown(document));
    EXPECT_EQ(forms.bodyJson, documentToJson(document));
    EXPECT_EQ(forms.plaintext, documentToPlaintext(document));
}

TEST(BlockFormsCache, WritesWhatTheWholeDocumentWritersWrite) {
    const Document mixed = markdownToDocument(kMixed);
    ASSERT_GT(mixed.size(), 10U);
    // Edge shapes: empty, one empty paragraph, and a trailing empty paragraph (left out of the
    // JSON only), plus the same block object twice.
    std::vector<BlockPtr> trailing = mixed.blocks();
    trailing.push_back(makeParagraph(AttributedText()));
    std::vector<BlockPtr> repeated = mixed.blocks();
    repeated.push_back(mixed.blocks().front());
    for (const Document& document : {mixed, Document(), Document({makeParagraph(AttributedText())}),
                                     Document(trailing), Document(repeated)}) {
        BlockFormsCache cache;
        expectSameAsWholeWriters(cache.convert(document), document);
    }
}

TEST(BlockFormsCache, WritesOnlyTheBlocksThatChanged) {
    BlockFormsCache cache;
    const Document before = markdownToDocument(kMixed);
    cache.convert(before);
    EXPECT_EQ(cache.lastWritten(), before.size());

    // One paragraph edited, one list item turned into a task: their neighbours' separators
    // change, their pieces do not.
    std::vector<BlockPtr> blocks = before.blocks();
    blocks[1] = withText(*blocks[1], AttributedText::fromUtf8("Intro, edited"));
    blocks[3] = makeTask(AttributedText::fromUtf8("now a task"), false);
    const Document after(blocks);
    expectSameAsWholeWriters(cache.convert(after), after);
    EXPECT_EQ(cache.lastWritten(), 2U);

    blocks.erase(blocks.begin() + 5);
    const Document removed(blocks);
    expectSameAsWholeWriters(cache.convert(removed), removed);
    EXPECT_EQ(cache.lastWritten(), 0U);
}

TEST(BlockFormsCache, KeepsPiecesOfBlocksThatMovedOrRepeat) {
    const Document base = markdownToDocument(kMixed);
    const std::vector<BlockPtr>& b = base.blocks();
    const BlockPtr fresh = makeParagraph(AttributedText::fromUtf8("new first line"));
    struct Case {
        const char* name;
        std::vector<BlockPtr> blocks;
        std::size_t written;
    };
    const std::vector<Case> cases = {
        {"two swapped", {b[0], b[2], b[1], b[3], b[4], b.back()}, 0},
        {"new block first", {fresh, b[0], b[1], b[2], b[3], b[4], b.back()}, 1},
        {"same block in the head and again later", {b[0], b[1], b[0], b.back()}, 1},
        {"reversed", std::vector<BlockPtr>(b.rbegin(), b.rend()), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockFormsCache cache;
        cache.convert(base);
        const Document after(c.blocks);
        expectSameAsWholeWriters(cache.convert(after), after);
        EXPECT_EQ(cache.lastWritten(), c.written);
        // And back: nothing is lost for the next save.
        expectSameAsWholeWriters(cache.convert(after), after);
        EXPECT_EQ(cache.lastWritten(), 0U);
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
