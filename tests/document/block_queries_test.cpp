/*
 * Checks which block type a table cell is given and which name a file block shows.
 */
#include <gtest/gtest.h>

#include "doc_helpers.h"
#include "document/block_queries.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

TEST(BlockQueries, CellTypesAndMediaNames) {
    EXPECT_EQ(tableCellBlockType(*para("x", "header2"), false), "header2");
    EXPECT_EQ(tableCellBlockType(*para("x", "listItem"), true), "tableHeader");
    // A type that is not kept for cells falls back to a paragraph.
    EXPECT_EQ(tableCellBlockType(*para("x", "task"), false), "paragraph");
    auto file = std::make_shared<Block>();
    file->kind = BlockKind::File;
    file->altText = "  ";
    // A name of blanks counts as none; otherwise the surrounding blanks are cut off.
    EXPECT_FALSE(fileNodeDisplayName(*file));
    file->altText = " a.pdf ";
    EXPECT_EQ(fileNodeDisplayName(*file), "a.pdf");
}

}  // namespace
}  // namespace kestrova::thought_editor
