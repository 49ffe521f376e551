// The blocks a dropped insight source becomes, and which drops are taken.
#include <gtest/gtest.h>

#include "document/markdown_extensions.h"
#include "features/thought_editor/state/insight_source_import.h"

namespace kestrova::thought_editor {
namespace {

// Checks how a source thought turns into note blocks ending in a citation, and which drops are
// taken. The helper builds a thought with id 9 under insight 4, so each test varies the title,
// text or task fields. A drop is judged either from the thought itself or from its encoded drag
// text, under the same insight and preview conditions.
db::Thought source(std::string title, std::string plain) {
    db::Thought t;
    t.id = 9;
    t.insightId = 4;
    t.title = std::move(title);
    t.bodyPlaintext = std::move(plain);
    return t;
}

TEST(InsightSourceImport, BlocksOfASource) {
    // The title is trimmed into a heading, the empty middle line keeps its own block, and the
    // final newline adds none: one heading plus "one", "" and "three" makes four.
    auto blocks = sourceImportNodes(source(" Paper ", "one\n\nthree  \n"), 2);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0]->blockType(), "header4");
    EXPECT_EQ(blocks[0]->text.toUtf8(), "Paper");
    EXPECT_EQ(blocks[2]->text.toUtf8(), "");
    EXPECT_EQ(blocks[3]->text.toUtf8(), "three [2]");
    // In "three [2]" offset 5 is the space and offset 6 the bracket, so the link covers the number
    // but not the gap before it.
    EXPECT_TRUE(blocks[3]->text.hasAttributionAt(citationLinkAttribution(2), 6));
    EXPECT_FALSE(blocks[3]->text.hasAttributionAt(citationLinkAttribution(2), 5));
    EXPECT_NE(blocks[0]->id, blocks[1]->id);

    blocks = sourceImportNodes(source("", " "), 3);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->text.toUtf8(), "[3]");  // no leading blank
    EXPECT_EQ(blocks[0]->kind, BlockKind::Paragraph);

    // A task's title becomes a task block instead of a heading. With no text below it, the
    // citation lands on that block.
    auto task = source("Call", "");
    task.isTask = true;
    task.status = "cancelled";
    blocks = sourceImportNodes(task, 1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->kind, BlockKind::Task);
    EXPECT_TRUE(blocks[0]->isTaskCancelled());
    EXPECT_EQ(blocks[0]->text.toUtf8(), "Call [1]");

    EXPECT_TRUE(acceptsInsightSource(source("a", ""), 4, false));
    EXPECT_FALSE(acceptsInsightSource(source("a", ""), 5, false));  // another insight's source
    EXPECT_FALSE(acceptsInsightSource(source("a", ""), 4, true));   // a cloud preview is open
}

TEST(InsightSourceImport, TheDragPayloadCarriesTheIdsAndIsCheckedWhileItHovers) {
    auto s = source("a", "");
    s.id = 12;
    EXPECT_EQ(encodeInsightSourceDrag(s), "12,4");
    s.insightId.reset();
    // The comma stays when there is no insight, and decoding depends on it: "12," is valid while
    // "12" is not.
    EXPECT_EQ(encodeInsightSourceDrag(s), "12,");
    struct Case {
        const char* text;
        std::optional<InsightSourceDrag> drag;
    };
    const Case cases[] = {
        {"12,4", InsightSourceDrag{12, 4}},
        {"12,", InsightSourceDrag{12, std::nullopt}},
        {"12", std::nullopt},
        {",4", std::nullopt},
        {"x,4", std::nullopt},
        {"12,4x", std::nullopt},
        {"-3,4", std::nullopt},
        {"12, 4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeInsightSourceDrag(c.text), c.drag) << c.text;
    }
    EXPECT_TRUE(acceptsInsightSourceDrag({12, 4}, 4, false));
    EXPECT_FALSE(acceptsInsightSourceDrag({12, 5}, 4, false));
    // A drag without an insight id matches no insight, so it is refused.
    EXPECT_FALSE(acceptsInsightSourceDrag({12, std::nullopt}, 4, false));
    EXPECT_FALSE(acceptsInsightSourceDrag({12, 4}, 4, true));
}

}  // namespace
}  // namespace kestrova::thought_editor
