/*
 * Runs edit requests through an Editor and compares the blocks, text styles and caret that result
 * with expected values. Most tests build an EditFixture from a few blocks, take the ids they need
 * from it, execute one request and compare shape() with description strings. Ids are looked up at
 * the time of each request, because an earlier edit may have moved another block to that index.
 * Where a request must change nothing, the undo history is checked as well as, or in place of, the
 * blocks.
 */
#include <gtest/gtest.h>

#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using Shape = std::vector<std::string>;

RequestPtr split(const std::string& id, std::size_t offset) {
    return request<SplitBlockRequest>([&](SplitBlockRequest& r) { r.position = {id, offset}; });
}

TEST(SplitBlock, CutsTheTextAndContinuesTheKind) {
    struct Case {
        BlockPtr block;
        std::size_t offset;
        Shape shape;
        // Block index first, then the offset inside that block.
        std::pair<std::size_t, std::size_t> caret;
    };
    // A done task with an id and metadata shows what a split hands on: the first half keeps it
    // all, while the new half takes the indent alone and starts open, so two tasks never share
    // "t1".
    auto doneTask = withMeta(withMeta(task("ab", true, 2), "taskId", "t1"), "taskCancelled", false);
    // The kind does not always continue: a split at the end of a header opens a plain paragraph,
    // while a quote goes on as a quote and a list item keeps its indent and numbering.
    const std::vector<Case> cases{
        {para("hello"), 2, {P("he"), P("llo")}, {1, 0}},
        {para("hello"), 5, {P("hello"), P("")}, {1, 0}},
        // At the start a line opens above and the block keeps its id.
        {para("hello"), 0, {P(""), P("hello")}, {1, 0}},
        {para("Title", "header2"), 5, {P("Title", "header2"), P("")}, {1, 0}},
        {para("q", "blockquote"), 1, {P("q", "blockquote"), P("", "blockquote")}, {1, 0}},
        {doneTask,
         1,
         {R"(T indent=2 done {"taskId":"t1","taskCancelled":false} 'a')", "T indent=2 'b'"},
         {1, 0}},
        {listItem("xy", true, 1), 1, {"L indent=1 ordered 'x'", "L indent=1 ordered 'y'"}, {1, 0}},
    };
    for (const auto& c : cases) {
        EditFixture f({c.block});
        f.editor.execute(split(f.id(0), c.offset));
        EXPECT_EQ(f.shape(), c.shape) << c.block->text.toUtf8() << " @" << c.offset;
        EXPECT_EQ(f.caretAt(), c.caret);
        // At offset 0 the new empty line takes index 0 and pushes the original block to index 1;
        // at the other offsets the original stays first.
        const std::size_t kept = c.offset == 0 ? 1 : 0;
        EXPECT_EQ(f.id(kept), c.block->id);
    }
}

TEST(SplitBlock, KeepsStylesOnBothSidesAndOpensParagraphsAroundOtherBlocks) {
    // Offsets are relative to their block, so the bold span 0-4 cut at 2 becomes 0-2 in both
    // halves.
    EditFixture f({makeParagraph(styled("bold", {{Attribution::bold(), 0, 4}})), image()});
    f.editor.execute(split(f.id(0), 2));
    EXPECT_EQ(describeText(f.at(0)->text), "'bo' <0 0-2>");
    EXPECT_EQ(describeText(f.at(1)->text), "'ld' <0 0-2>");
    // The blocks are now "bo", "ld" and the image at index 2. A split at offset 1 opens a
    // paragraph behind the image and leaves its index alone, so the next request still finds it at
    // 2; that one opens a paragraph in front and moves the image, with the caret, to 3.
    f.editor.execute(split(f.id(2), 1));  // after the image
    f.editor.execute(split(f.id(2), 0));  // before it
    EXPECT_EQ(f.shape(), (Shape{P("bo") + " <0 0-2>", P("ld") + " <0 0-2>", P(""),
                                "Img url=https://example.com/a.png", P("")}));
    EXPECT_EQ(f.caretAt(), (std::pair<std::size_t, std::size_t>{3, 0}));
}

TEST(InsertText, ALineFeedOutsideCodeSplitsTheBlock) {
    EditFixture f({para("ab")});
    // The default handler, without the note's markdown handler in front.
    Editor plain(Document({para("ab")}));
    // Inserting at offset 1 of "ab" puts "1" behind "a", makes "2" a block of its own and puts "3"
    // before "b". The caret ends behind the last inserted character, at offset 1 of "3b".
    plain.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {plain.document().at(0)->id, 1};
        r.text = "1\n2\n3";
    }));
    EXPECT_EQ(describe(plain.document()), (Shape{P("a1"), P("2"), P("3b")}));
    EXPECT_EQ(plain.selection()->extent, (DocumentPosition{plain.document().at(2)->id, 1}));

    plain.execute(request<ChangeSelectionRequest>([&](ChangeSelectionRequest& r) {
        r.selection = DocumentSelection::collapsed({plain.document().at(0)->id, 2});
    }));
    // The leading line feed splits at the end of "a1" and opens an empty paragraph, which then
    // receives the "x".
    plain.execute(request<InsertPlainTextAtCaretRequest>(
        [](InsertPlainTextAtCaretRequest& r) { r.text = "\nx"; }));
    EXPECT_EQ(describe(plain.document()), (Shape{P("a1"), P("x"), P("2"), P("3b")}));

    // In a code block line feeds are ordinary text, so the same kind of insertion leaves one
    // block.
    Editor code(Document({para("ab", "code")}));
    code.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {code.document().at(0)->id, 1};
        r.text = "1\n2";
    }));
    EXPECT_EQ(describe(code.document()), (Shape{P("a1\n2b", "code")}));
}

TEST(InsertText, TypingInsideALinkKeepsItWhole) {
    EditFixture f(
        {makeParagraph(styled("go here", {{Attribution::link("https://a.example"), 3, 7}}))});
    // The link covers "here", 3-7. Offset 5 lies inside it, so the span grows by the one typed
    // character to 3-8.
    f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {f.id(0), 5};
        r.text = "X";
    }));
    EXPECT_EQ(describeText(f.at(0)->text), "'go heXre' <5:https://a.example 3-8>");
    // At the link's edge the typed text stays outside it.
    f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {f.id(0), 8};
        r.text = "!";
    }));
    EXPECT_EQ(describeText(f.at(0)->text), "'go heXre!' <5:https://a.example 3-8>");
}

RequestPtr mergeBack(const std::string& id) {
    return request<MergeBackwardRequest>([&](MergeBackwardRequest& r) { r.nodeId = id; });
}
RequestPtr mergeForward(const std::string& id) {
    return request<MergeForwardRequest>([&](MergeForwardRequest& r) { r.nodeId = id; });
}

TEST(MergeBlocks, JoinsTextAndTreatsOtherBlocksByKind) {
    struct Case {
        const char* name;
        std::vector<BlockPtr> blocks;
        bool backward;  // request on block 1 (backward) or block 0 (forward)
        Shape shape;
        std::pair<std::size_t, std::size_t> caret;
    };
    auto audio = std::make_shared<Block>();
    audio->id = newNodeId();
    audio->kind = BlockKind::Audio;
    audio->url = "kestrova-media://asset/a";
    audio->metadata["isDeletable"] = false;
    // The earlier block decides the kind when two texts join: a task stays a task and a paragraph
    // stays a paragraph. Next to an image, an empty paragraph gives way and leaves the caret
    // behind the image at offset 1, but a paragraph with text stays and the image goes. The audio
    // block, marked as not deletable, stays and the caret does not move.
    const std::vector<Case> cases{
        {"text into text", {task("ab"), para("cd")}, true, {"T 'abcd'"}, {0, 2}},
        {"forward", {para("ab"), task("cd")}, false, {P("abcd")}, {0, 2}},
        {"empty after image",
         {image(), para("")},
         true,
         {"Img url=https://example.com/a.png"},
         {0, 1}},
        {"image before text goes", {image(), para("x")}, true, {P("x")}, {0, 0}},
        {"forward image goes", {para("x"), image()}, false, {P("x")}, {0, 1}},
        {"audio stays",
         {audio, para("x")},
         true,
         {R"(Audio url=kestrova-media://asset/a {"isDeletable":false})", P("x")},
         {1, 0}},
    };
    for (const auto& c : cases) {
        EditFixture f(c.blocks);
        // The caret goes where the two blocks meet: the start of the second for a backward merge,
        // the end of the first for a forward one.
        f.caret(c.backward ? 1 : 0, c.backward ? 0 : f.at(0)->text.length());
        f.editor.execute(c.backward ? mergeBack(f.id(1)) : mergeForward(f.id(0)));
        EXPECT_EQ(f.shape(), c.shape) << c.name;
        EXPECT_EQ(f.caretAt(), c.caret) << c.name;
    }
    // A lone block has no neighbour on either side, so neither request may leave an undo step.
    EditFixture first({para("a")});
    first.editor.execute(mergeBack(first.id(0)));
    first.editor.execute(mergeForward(first.id(0)));
    EXPECT_FALSE(first.editor.canUndo());
}

TEST(Indent, ClampsBetweenZeroAndSixAndTasksStopAtSixThroughTheNoteHandler) {
    EditFixture f({task("t", false, 5), listItem("l", false, 6), para("p")});
    auto indent = [&](std::size_t i) {
        f.editor.execute(
            request<IndentBlockRequest>([&](IndentBlockRequest& r) { r.nodeId = f.id(i); }));
    };
    indent(0);
    EXPECT_EQ(f.at(0)->indent, 6);
    // Taken after the one indent that does something, 5 to 6, so that the two refused ones below
    // can be shown to add no history entry.
    const auto steps = f.editor.historySize();
    indent(0);  // passes on to the standard handling, which changes nothing either
    indent(1);
    EXPECT_EQ(f.at(0)->indent, 6);
    EXPECT_EQ(f.at(1)->indent, 6);
    EXPECT_EQ(f.editor.historySize(), steps);
    f.editor.execute(
        request<OutdentBlockRequest>([&](OutdentBlockRequest& r) { r.nodeId = f.id(2); }));
    EXPECT_EQ(f.at(2)->indent, 0);
    // Setting a level directly is clamped too: 40 becomes 6.
    f.editor.execute(request<SetTaskIndentRequest>([&](SetTaskIndentRequest& r) {
        r.nodeId = f.id(0);
        r.indent = 40;
    }));
    EXPECT_EQ(f.at(0)->indent, 6);
}

TEST(ChangeBlockType, EveryTextKindConvertsAndKeepsIdAndText) {
    struct Case {
        BlockPtr block;
        BlockKind kind;
        std::string type;
        bool ordered;
        std::string shape;
    };
    auto cancelled = withMeta(withMeta(task("t", true, 2), "taskId", "x"), "taskCancelled", true);
    // Attributes of the old kind do not carry over: the code language, the task's id and its done
    // and cancelled marks are gone. The indent survives from list item to task, but a change to
    // list item starts without one, even from a list item at level 2.
    const std::vector<Case> cases{
        {para("a"), BlockKind::Paragraph, "header1", false, P("a", "header1")},
        {withMeta(para("a", "code"), "codeLanguage", "cpp"), BlockKind::Paragraph, "", false,
         P("a")},
        {cancelled, BlockKind::Paragraph, "blockquote", false, P("t", "blockquote")},
        {listItem("a", true, 3), BlockKind::Task, "", false, "T indent=3 'a'"},
        {para("a", "header3"), BlockKind::Task, "", false, "T 'a'"},
        {cancelled, BlockKind::ListItem, "", true, "L ordered 't'"},
        {listItem("a", true, 2), BlockKind::ListItem, "", false, "L 'a'"},
    };
    for (const auto& c : cases) {
        EditFixture f({c.block});
        f.editor.execute(request<ChangeBlockTypeRequest>([&](ChangeBlockTypeRequest& r) {
            r.nodeId = f.id(0);
            r.kind = c.kind;
            r.blockType = c.type;
            r.ordered = c.ordered;
        }));
        EXPECT_EQ(describe(*f.at(0)), c.shape);
        EXPECT_EQ(f.id(0), c.block->id);
    }
    // An image has no text to convert, so the request is ignored and leaves no undo step.
    EditFixture img({image()});
    img.editor.execute(
        request<ChangeBlockTypeRequest>([&](ChangeBlockTypeRequest& r) { r.nodeId = img.id(0); }));
    EXPECT_FALSE(img.editor.canUndo());
}

TEST(ToggleAttribution, AddsUnlessTheWholeRangeHasItAcrossBlocks) {
    EditFixture f(
        {makeParagraph(styled("abcd", {{Attribution::bold(), 0, 2}})), image(), para("efgh")});
    auto toggle = [&](DocumentPosition a, DocumentPosition b) {
        f.editor.execute(request<ToggleAttributionRequest>([&](ToggleAttributionRequest& r) {
            r.range = {b, a};  // either order
            r.attribution = Attribution::bold();
        }));
    };
    // The range covers "bcd" and "ef". Of these just "b" is bold, so bold is added throughout and
    // joins the old span to 0-4. The image between has no text and is passed over.
    toggle({f.id(0), 1}, {f.id(2), 2});
    EXPECT_EQ(describeText(f.at(0)->text), "'abcd' <0 0-4>");
    EXPECT_EQ(describeText(f.at(2)->text), "'efgh' <0 0-2>");
    // Now the whole range, "cd" and "e", is bold, so the same request removes it and leaves 0-2
    // and 1-2.
    toggle({f.id(0), 2}, {f.id(2), 1});
    EXPECT_EQ(describeText(f.at(0)->text), "'abcd' <0 0-2>");
    EXPECT_EQ(describeText(f.at(2)->text), "'efgh' <0 1-2>");
}

TEST(InsertBlockAtCaret, ReplacesSplitsOrPrecedesTheTextBlock) {
    struct Case {
        const char* text;
        std::size_t offset;
        Shape shape;
        std::pair<std::size_t, std::size_t> caret;
    };
    const std::string hr = R"(Hr {"blockType":"horizontalRule"})";
    // The caret lands at the start of the text below the rule. With the caret at the end of "ab"
    // there is none, so an empty paragraph is added for it.
    const std::vector<Case> cases{
        {"", 0, {hr, P("")}, {1, 0}},
        {"ab", 0, {hr, P("ab")}, {1, 0}},
        {"ab", 1, {P("a"), hr, P("b")}, {2, 0}},
        {"ab", 2, {P("ab"), hr, P("")}, {2, 0}},
    };
    for (const auto& c : cases) {
        EditFixture f({para(c.text)});
        f.caret(0, c.offset);
        f.editor.execute(request<InsertBlockAtCaretRequest>(
            [&](InsertBlockAtCaretRequest& r) { r.block = rule(); }));
        EXPECT_EQ(f.shape(), c.shape) << c.text << " @" << c.offset;
        EXPECT_EQ(f.caretAt(), c.caret);
    }
}

TEST(DeleteContent, RangeAcrossBlocksLeavesTheCaretAtTheJoin) {
    EditFixture f({para("abc"), image(), task("def")});
    // The ends are given in reverse order, with start in the last block. What is left is "a" and
    // "ef", joined in the first block's kind, and the image between them is gone.
    f.editor.execute(request<DeleteContentRequest>([&](DeleteContentRequest& r) {
        r.start = {f.id(2), 1};
        r.end = {f.id(0), 1};
    }));
    EXPECT_EQ(f.shape(), (Shape{P("aef")}));
    EXPECT_EQ(f.caretAt(), (std::pair<std::size_t, std::size_t>{0, 1}));
}

}  // namespace
}  // namespace kestrova::thought_editor
