#include <gtest/gtest.h>

#include "doc_helpers.h"
#include "document/block_queries.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

TEST(BlockQueries, CitationNumbers) {
    EXPECT_EQ(citationNumberFromUri("kestro-citation:12"), 12);
    for (const char* bad :
         {"kestro-citation:", "kestro-citation:1a", "https://x", "kestro-citation:99999999999"}) {
        EXPECT_FALSE(citationNumberFromUri(bad)) << bad;
    }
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
    EXPECT_EQ(nonEmptyString(Metadata(" v ")), "v");
    EXPECT_FALSE(nonEmptyString(Metadata(3)));
}

}  // namespace
}  // namespace kestrova::thought_editor
