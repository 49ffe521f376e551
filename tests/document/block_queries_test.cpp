#include <gtest/gtest.h>

#include "doc_helpers.h"
#include "document/block_queries.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

TEST(BlockQueries, LinksAtPositions) {
    const Document d({makeParagraph(styled("ab [2]", {{citationLinkAttribution(2), 3, 6}}))});
    const auto id = d.at(0)->id;
    EXPECT_EQ(linkUriAtPosition(d, {id, 3}), "kestro-citation:2");
    EXPECT_FALSE(linkUriAtPosition(d, {id, 6}));
    EXPECT_EQ(linkUriAtPosition(d, {id, 6}, true), "kestro-citation:2");
    EXPECT_FALSE(linkUriAtPosition(d, {"unknown", 0}));
}

TEST(BlockQueries, CellTypesAndMediaNames) {
    EXPECT_EQ(tableCellBlockType(*para("x", "header2"), false), "header2");
    EXPECT_EQ(tableCellBlockType(*para("x", "listItem"), true), "tableHeader");
    EXPECT_EQ(tableCellBlockType(*para("x", "task"), false), "paragraph");
    auto file = std::make_shared<Block>();
    file->kind = BlockKind::File;
    file->altText = "  ";
    EXPECT_FALSE(fileNodeDisplayName(*file));
    file->altText = " a.pdf ";
    EXPECT_EQ(fileNodeDisplayName(*file), "a.pdf");
}

}  // namespace
}  // namespace kestrova::thought_editor
