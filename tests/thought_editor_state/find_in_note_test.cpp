// Find in note: matching (trimmed, Unicode lower-casing only, no overlaps, text blocks and cells),
// stepping with wrap around, and a stale match after the document changed.
#include <gtest/gtest.h>

#include "document/conversions.h"
#include "features/thought_editor/state/find_in_note.h"

namespace kestrova::thought_editor {
namespace {

std::vector<std::pair<std::size_t, std::size_t>> spans(const Document& doc, const std::string& q) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& m : findMatchesIn(doc, q)) {
        out.emplace_back(m.start, m.end);
    }
    return out;
}

TEST(FindInNote, MatchesTable) {
    struct Case {
        std::string body;
        std::string query;
        std::vector<std::pair<std::size_t, std::size_t>> expected;
    };
    const std::vector<Case> cases = {
        {"plan PLAN Plan", " Plan ", {{0, 4}, {5, 9}, {10, 14}}},
        {"café", "cafe", {}},
        {"aaaa", "aa", {{0, 2}, {2, 4}}},
        {"ÉCOLE école", "éc", {{0, 2}, {6, 8}}},
        {"anything", "   ", {}},
        {"| a | b |\n|---|---|\n| plan | x plan |", "plan", {{0, 4}, {2, 6}}},  // in cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + " / " + c.query);
        EXPECT_EQ(spans(markdownToDocument(c.body), c.query), c.expected);
    }
}

TEST(FindInNote, MatchesComeInDocumentOrderAcrossListsAndTasks) {
    const Document doc = markdownToDocument("one x\n\n- two x\n- [ ] three x x\n");
    const auto matches = findMatchesIn(doc, "x");
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0].nodeId, doc.at(0)->id);
    EXPECT_EQ(matches[1].nodeId, doc.at(1)->id);
    EXPECT_EQ(matches[2].nodeId, doc.at(2)->id);
    EXPECT_EQ(matches[3].start, 8u);
}

// A table's cells are searched row by row between the text around it; a match there selects
// the table and names its cell, and a cell that no longer holds it is searched again.
TEST(FindInNote, MatchesInTableCellsNameTheirCell) {
    const Document doc =
        markdownToDocument("x above\n\n| h x | y |\n| --- | --- |\n| 1 | x x |\n\nbelow x");
    const auto& table = doc.at(1);
    const auto matches = findMatchesIn(doc, "x");
    ASSERT_EQ(matches.size(), 5u);
    EXPECT_TRUE(matches[0].cellId.empty());
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(matches[i].nodeId, table->id);
    }
    EXPECT_EQ(matches[1].cellId, table->rows[0][0]->id);
    EXPECT_EQ((std::pair{matches[1].start, matches[1].end}),
              (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ(matches[2].cellId, table->rows[1][1]->id);
    EXPECT_EQ(matches[3].start, 2u);
    EXPECT_EQ(matches[4].nodeId, doc.at(2)->id);
    EXPECT_EQ(findMatchCell(doc, matches[2]), table->rows[1][1].get());
    EXPECT_EQ(selectionForFindMatch(doc, matches[3]),
              (DocumentSelection{{table->id, 0}, {table->id, 1}}));

    FindInNote find;
    find.runQuery(doc, "x", true);
    find.step(doc, +1, "x");
    find.step(doc, +1, "x");
    find.step(doc, +1, "x");
    EXPECT_EQ(find.counterText(), "4/5");
    // The cell lost its second "x": the nearest match left is taken.
    const Document edited =
        markdownToDocument("x above\n\n| h x | y |\n| --- | --- |\n| 1 | x |\n\nbelow x");
    const auto selection = find.select(edited, 3, "x");
    ASSERT_TRUE(selection);
    EXPECT_EQ(find.counterText(), "4/4");
    EXPECT_EQ(selection->base.nodeId, edited.at(2)->id);
}

TEST(FindInNote, StepsWrapAroundAndTheCounterFollows) {
    const Document doc = markdownToDocument("x x x x x");
    FindInNote find;
    find.open();
    EXPECT_EQ(find.counterText(), "0/0");
    ASSERT_TRUE(find.runQuery(doc, "x", true));
    EXPECT_EQ(find.counterText(), "1/5");
    find.step(doc, +1, "x");
    find.step(doc, +1, "x");
    EXPECT_EQ(find.counterText(), "3/5");
    find.step(doc, +1, "x");
    find.step(doc, +1, "x");
    EXPECT_EQ(find.counterText(), "5/5");
    const auto wrapped = find.step(doc, +1, "x");
    EXPECT_EQ(find.counterText(), "1/5");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->base.offset, 0u);
    find.step(doc, -1, "x");
    EXPECT_EQ(find.counterText(), "5/5");
    // Without a jump the index stays in range.
    EXPECT_FALSE(find.runQuery(markdownToDocument("x x"), "x", false));
    EXPECT_EQ(find.counterText(), "2/2");
    find.close();
    EXPECT_FALSE(find.isOpen());
    EXPECT_EQ(find.counterText(), "0/0");
}

TEST(FindInNote, AStaleMatchSearchesAgainAndTakesTheNearest) {
    const Document before = markdownToDocument("x\n\nx\n\nx");
    FindInNote find;
    find.runQuery(before, "x", true);
    find.step(before, +1, "x");
    find.step(before, +1, "x");                           // the third block
    const Document after = markdownToDocument("x\n\nx");  // new ids: every match is stale
    const auto selection = find.select(after, 2, "x");
    ASSERT_TRUE(selection);
    EXPECT_EQ(find.counterText(), "2/2");
    EXPECT_EQ(selection->base.nodeId, after.at(1)->id);
    EXPECT_FALSE(find.select(markdownToDocument("none"), 0, "x"));
    EXPECT_EQ(find.counterText(), "0/0");
}

}  // namespace
}  // namespace kestrova::thought_editor
