// A paste of many lines into a long note: the blocks land in order where the caret was, every
// one is found by its id, the events name where each stands, and undo takes it back as one step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document/conversions.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

std::string linesText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + " of the pasted text\n";
    }
    return text;
}

TEST(LargePaste, ManyLinesIntoTheMiddleOfALongNoteLandInOrderAndUndoInOneStep) {
    constexpr int kNote = 3000;
    constexpr int kLines = 40000;  // past the size that builds the lines on several threads
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < kNote; ++i) {
        blocks.push_back(para("n" + std::to_string(i)));
    }
    EditFixture f(std::move(blocks));
    const auto before = f.editor.document().blocks();
    f.caret(1500, 2);  // inside "n1500"
    const std::size_t steps = f.editor.historySize();
    f.editor.execute(
        request<PasteEditorTextAtSelectionRequest>([&](PasteEditorTextAtSelectionRequest& r) {
            r.text = linesText(kLines);
            r.parseMarkdown = true;
        }));

    const Document& doc = f.editor.document();
    ASSERT_EQ(doc.size(), static_cast<std::size_t>(kNote + kLines - 1));
    EXPECT_EQ(f.at(1499)->text.toUtf8(), "n1499");
    EXPECT_EQ(f.at(1500)->text.toUtf8(), "n1line 0 of the pasted text");
    EXPECT_EQ(f.at(1500)->id, before[1500]->id);  // the target keeps its place and id
    for (int i = 1; i + 1 < kLines; ++i) {
        ASSERT_EQ(f.at(1500 + i)->text.toUtf8(),
                  "line " + std::to_string(i) + " of the pasted text")
            << i;
    }
    // The last line takes the rest of the target; the caret stays between them.
    const std::size_t last = 1500 + kLines - 1;
    EXPECT_EQ(f.at(last)->text.toUtf8(), "line 39999 of the pasted text500");
    EXPECT_EQ(f.at(last + 1)->text.toUtf8(), "n1501");
    EXPECT_EQ(f.caretPosition(), (DocumentPosition{f.id(last), 29}));

    std::set<std::string> ids;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ASSERT_EQ(doc.indexOf(doc.at(i)->id), i);
        ids.insert(doc.at(i)->id);
    }
    EXPECT_EQ(ids.size(), doc.size());

    // A view patches its rows in event order by these indexes.
    ASSERT_EQ(f.batches.size(), 1u);
    std::size_t inserted = 0;
    for (const auto& e : f.batches[0]) {
        if (e.type == ChangeType::NodeInserted) {
            ASSERT_EQ(doc.at(e.index)->id, e.nodeId);
            ++inserted;
        }
    }
    EXPECT_EQ(inserted, static_cast<std::size_t>(kLines - 1));  // the first line joins the target

    EXPECT_EQ(f.editor.historySize(), steps + 1);
    const auto after = doc.blocks();
    f.editor.undo();
    EXPECT_EQ(f.editor.document().blocks(), before);  // the very blocks
    EXPECT_EQ(f.editor.document().indexOf(before[2999]->id), 2999u);
    f.editor.redo();
    EXPECT_EQ(f.editor.document().blocks(), after);
    EXPECT_EQ(f.editor.document().indexOf(after.back()->id), after.size() - 1);
}

TEST(LargePaste, APastedDocumentsIdsThatClashAreRenewedTheFirstRepeatKeepsItsOwn) {
    EditFixture f({para("ab"), para("cd")});
    const std::string taken = f.id(1);
    f.caret(0, 1);
    auto again = para("y");
    auto r = std::make_shared<PasteEditorDocumentAtSelectionRequest>();
    r->document =
        Document({withId(*para("x"), taken), again, withId(*para("z"), again->id), para("w")});
    f.editor.execute(r);
    ASSERT_EQ(f.shape().size(), 5u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 5; ++i) {
        ids.insert(f.id(i));
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(f.id(4), taken);  // the note's own block keeps its id
    EXPECT_EQ(f.id(1), again->id);
    EXPECT_NE(f.id(2), again->id);
}

TEST(LargePaste, PlainLinesBuiltOnSeveralThreadsKeepTheirOrder) {
    const Document doc = documentFromPastedMarkdown(linesText(70000));
    ASSERT_EQ(doc.size(), 70000u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ASSERT_EQ(doc.at(i)->text.toUtf8(), "line " + std::to_string(i) + " of the pasted text");
        ASSERT_EQ(doc.at(i)->blockType(), "paragraph");
        ids.insert(doc.at(i)->id);
    }
    EXPECT_EQ(ids.size(), doc.size());

    // A markdown line in the last thread's part sends all of it to the reader.
    const Document marked = documentFromPastedMarkdown(linesText(36000) + "# heading\nafter");
    ASSERT_EQ(marked.size(), 36002u);
    EXPECT_EQ(marked.at(36000)->blockType(), "header1");
    EXPECT_EQ(marked.at(36001)->text.toUtf8(), "after");

    // A last line longer than a thread's share: the later parts are empty, nothing is lost.
    const std::string longLine(1 << 20, 'x');
    const Document tail = documentFromPastedMarkdown("first\nsecond\n" + longLine);
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail.at(1)->text.toUtf8(), "second");
    EXPECT_EQ(tail.at(2)->text.length(), longLine.size());
}

TEST(DocumentIdIndex, FindsABlockReplacedUnderItsOwnIdOnceTheOldOneIsGone) {
    Document doc({para("a"), para("b"), para("c")});
    const std::string id = doc.at(1)->id;
    ASSERT_EQ(doc.indexOf(id), 1u);                      // builds the index
    doc.replace(1, withText(*doc.at(1), styled("b2")));  // the old block is freed here
    for (int i = 0; i < 100; ++i) {
        doc.replace(1, withText(*doc.at(1), styled("b" + std::to_string(i))));
    }
    doc.insert(0, para("front"));
    EXPECT_EQ(doc.indexOf(id), 2u);
    doc.remove(2);
    EXPECT_FALSE(doc.indexOf(id));
    EXPECT_EQ(doc.indexOf(doc.at(2)->id), 2u);
}

}  // namespace
}  // namespace kestrova::thought_editor
