/*
 * Drives an Editor with edit requests and checks the blocks, selection, change batches and undo
 * history that come out. Requests cover pasting, moving, cutting, cancelling tasks, code languages
 * and text inserts. Fixture installs the note handlers and logs one batch per listener call, so an
 * empty log shows that a request was refused or had no effect. Its select() clears that log, which
 * means a check on batches speaks for what ran after the last selection. The citation case at the
 * end builds a plain Editor and adds its own handler.
 */
#include <gtest/gtest.h>

#include "doc_helpers.h"
#include "document/note_edit_commands.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// Gives a request that can still be changed, so a test may fill its fields, execute it, alter it
// and execute it again.
template <typename R>
std::shared_ptr<R> req() {
    return std::make_shared<R>();
}

// An editor with the note handlers, a caret or selection, and a log of its change batches.
struct Fixture {
    // The listener keeps this, so a Fixture must stay where it was built and not be copied or
    // moved.
    explicit Fixture(std::vector<BlockPtr> blocks) : editor(Document(std::move(blocks))) {
        installNoteEditHandlers(editor);
        editor.addListener([this](const auto& events) { batches.push_back(events); });
    }
    // Looks the index up in the current document; after an edit the same index can mean another
    // block with another id.
    const BlockPtr& at(std::size_t i) const { return editor.document().at(i); }
    void select(std::size_t a, std::size_t offA, std::size_t b, std::size_t offB) {
        auto r = req<ChangeSelectionRequest>();
        r->selection = DocumentSelection{{at(a)->id, offA}, {at(b)->id, offB}};
        editor.execute(r);
        // Drops what the selection change itself reported.
        batches.clear();
    }
    void caret(std::size_t i, std::size_t off) { select(i, off, i, off); }
    void pasteText(std::string text, bool markdown) {
        auto r = req<PasteEditorTextAtSelectionRequest>();
        r->text = std::move(text);
        r->parseMarkdown = markdown;
        editor.execute(r);
    }
    std::vector<std::string> shape() const { return describe(editor.document()); }

    Editor editor;
    std::vector<std::vector<ChangeEvent>> batches;
};

BlockPtr hr() {
    auto b = std::make_shared<Block>();
    b->id = newNodeId();
    b->kind = BlockKind::HorizontalRule;
    return b;
}

const std::string kP = R"(P {"blockType":"paragraph"} )";

// "\r\n" and a lone "\r" each count as one line break, so the text has three lines. In a code
// block they become "\n" within the one block, even with parseMarkdown set.
TEST(PasteText, PlainTextSplitsLinesOutsideCodeAndStaysOnePieceInside) {
    Fixture f({para("")});
    f.caret(0, 0);
    f.pasteText("one\r\ntwo\rthree", false);
    EXPECT_EQ(f.shape(), (std::vector<std::string>{kP + "'one'", kP + "'two'", kP + "'three'"}));

    Fixture code({para("[]", "code")});
    // Offset 1 is between the brackets, so the text must land inside and not replace them.
    code.caret(0, 1);
    code.pasteText("one\r\ntwo\rthree", true);
    EXPECT_EQ(code.shape(),
              std::vector<std::string>{"P {\"blockType\":\"code\"} '[one\ntwo\nthree]'"});
}

TEST(PasteText, MarkdownBecomesBlocks) {
    Fixture f({para("")});
    f.caret(0, 0);
    f.pasteText("# Head\n- item", true);
    EXPECT_EQ(f.shape(),
              (std::vector<std::string>{R"(P {"blockType":"header1"} 'Head')", "L 'item'"}));
    // The header takes the place of the empty paragraph, and the caret ends behind the last pasted
    // text: "item" has 4 characters.
    EXPECT_EQ(f.editor.selection()->extent, (DocumentPosition{f.at(1)->id, 4}));
}

TEST(PasteText, NothingToPasteOrNowhereToPasteChangesNothing) {
    Fixture f({para("keep")});
    f.pasteText("text", false);  // no selection
    f.caret(0, 2);
    f.pasteText("", true);
    EXPECT_EQ(f.shape(), std::vector<std::string>{kP + "'keep'"});
    // caret() emptied the log after the first attempt, so this speaks for the empty paste only.
    // The paste without a selection is covered by the unchanged text and the empty undo history.
    EXPECT_TRUE(f.batches.empty());
    EXPECT_FALSE(f.editor.canUndo());
}

TEST(PasteDocument, InsertsOnlyAtATextPosition) {
    Fixture f({para("ab"), hr()});
    // The caret sits on the rule, which has no text to paste into, so the block x must not appear.
    f.caret(1, 0);
    auto r = req<PasteEditorDocumentAtSelectionRequest>();
    r->document = Document({para("x")});
    f.editor.execute(r);
    EXPECT_EQ(f.editor.document().size(), 2u);
    EXPECT_TRUE(f.batches.empty());

    // An expanded selection is deleted first, then the blocks join the text around it.
    f.select(0, 1, 0, 2);
    // 'X' joins the 'a' left of the selection, while the task keeps its kind as a block of its
    // own.
    r->document = Document({para("X"), task("Y")});
    f.editor.execute(r);
    EXPECT_EQ(f.shape()[0], kP + "'aX'");
    EXPECT_EQ(f.shape()[1], "T 'Y'");
}

TEST(MoveText, DraggedTextMovesAndTheCaretFollows) {
    Fixture f({para("abcdef")});
    auto r = req<MoveEditorTextRequest>();
    r->source = {{f.at(0)->id, 2}, {f.at(0)->id, 4}};
    // The drop is given in offsets from before the move. Taking out "cd" shifts 6 to 4, and the
    // caret ends behind the inserted text at 4 + 2 = 6.
    r->drop = {f.at(0)->id, 6};
    f.editor.execute(r);
    EXPECT_EQ(f.at(0)->text.toUtf8(), "abefcd");
    EXPECT_EQ(f.editor.selection(), DocumentSelection::collapsed({f.at(0)->id, 6}));
    EXPECT_EQ(f.batches.back().back().reason, "userInteraction");
}

TEST(MoveText, AcrossBlocksPastesTheCopiedBlocks) {
    Fixture f({para("abc"), task("def"), para("xyz")});
    auto r = req<MoveEditorTextRequest>();
    // The range holds "bc" and "de". Removing it joins the rest to 'af'. At the drop, 'x' takes
    // the first piece and becomes 'xbc', and the last piece takes the tail 'yz' and stays a task.
    r->source = {{f.at(0)->id, 1}, {f.at(1)->id, 2}};
    r->drop = {f.at(2)->id, 1};
    f.editor.execute(r);
    EXPECT_EQ(f.shape(), (std::vector<std::string>{kP + "'af'", kP + "'xbc'", "T 'deyz'"}));
}

TEST(MoveText, RefusedMoves) {
    auto locked = withMeta(para("locked"), "isDeletable", false);
    Fixture f({para("abcdef"), locked, hr()});
    // A copy of the id, used to build the table of cases.
    const std::string id = f.at(0)->id;
    std::vector<std::pair<DocumentSelection, DocumentPosition>> refused{
        {{{id, 2}, {id, 2}}, {id, 5}},           // collapsed
        {{{id, 2}, {id, 4}}, {id, 3}},           // inside the range
        {{{id, 2}, {id, 4}}, {id, 4}},           // on a range end
        {{{id, 4}, {id, 2}}, {id, 2}},           // on the other end, backwards
        {{{id, 2}, {id, 9}}, {id, 0}},           // offset beyond the text
        {{{id, 2}, {f.at(1)->id, 2}}, {id, 0}},  // touches a locked block
        {{{id, 2}, {id, 4}}, {f.at(2)->id, 0}},  // drop on a rule
    };
    // All cases run on one document, so a move that got through would also spoil the ones after
    // it.
    for (const auto& [source, drop] : refused) {
        auto r = req<MoveEditorTextRequest>();
        r->source = source;
        r->drop = drop;
        f.editor.execute(r);
    }
    EXPECT_EQ(f.at(0)->text.toUtf8(), "abcdef");
    // Nothing clears the log in this test, so this covers the whole table.
    EXPECT_TRUE(f.batches.empty());
}

TEST(Cut, AWholeTaskLeavesAParagraph) {
    Fixture f({para("a"), task("todo", true), para("b")});
    f.select(1, 0, 1, 4);
    f.editor.execute(req<CutEditorSelectionRequest>());
    EXPECT_EQ(f.shape()[1], kP + "''");
    // A partly selected task stays a task.
    Fixture g({task("todo")});
    g.select(0, 1, 0, 4);
    g.editor.execute(req<CutEditorSelectionRequest>());
    EXPECT_EQ(g.shape(), std::vector<std::string>{"T 't'"});
}

// Cancelling a done task clears done, and restoring does not bring it back: the task ends up open,
// with the metadata key removed and not set to false.
TEST(TaskCancellation, CancelRestoreAndNoOps) {
    Fixture f({task("t", true), para("p")});
    auto cancel = req<ChangeTaskCancellationRequest>();
    cancel->nodeId = f.at(0)->id;
    cancel->cancelled = true;
    f.editor.execute(cancel);
    EXPECT_EQ(f.shape()[0], R"(T {"taskCancelled":true} 't')");
    // One batch with a single event: the change is reported for the task and nothing else.
    EXPECT_EQ(f.batches.back(),
              (std::vector<ChangeEvent>{{ChangeType::NodeChanged, f.at(0)->id, {}, {}, 0}}));
    f.batches.clear();
    f.editor.execute(cancel);  // already cancelled
    // The same request object now points at the paragraph, and cancelled is still true.
    cancel->nodeId = f.at(1)->id;
    f.editor.execute(cancel);  // not a task
    EXPECT_TRUE(f.batches.empty());
    // cancelled is left at its default, which restores the task.
    auto restore = req<ChangeTaskCancellationRequest>();
    restore->nodeId = f.at(0)->id;
    f.editor.execute(restore);
    EXPECT_EQ(f.shape()[0], "T 't'");
}

TEST(CodeLanguage, SetAndClear) {
    Fixture f({withMeta(para("x", "code"), "textAlign", "left")});
    auto set = req<SetCodeBlockLanguageRequest>();
    set->nodeId = f.at(0)->id;
    set->language = "rust";
    f.editor.execute(set);
    // The new key goes behind the existing ones, and textAlign must survive both steps.
    EXPECT_EQ(f.shape()[0],
              R"(P {"blockType":"code","textAlign":"left","codeLanguage":"rust"} 'x')");
    // No language means the key is removed, as opposed to storing an empty string.
    set->language.reset();
    f.editor.execute(set);
    EXPECT_EQ(f.shape()[0], R"(P {"blockType":"code","textAlign":"left"} 'x')");
}

TEST(StructuredInsert, MarkdownLikeTextBecomesBlocksUnlessStyledOrCode) {
    Fixture f({para(""), para("", "code")});
    auto insert = req<InsertTextRequest>();
    insert->position = {f.at(0)->id, 0};
    insert->text = "- [ ] word";
    f.editor.execute(insert);
    EXPECT_EQ(f.shape()[0], "T 'word'");

    auto styledInsert = req<InsertTextRequest>();
    // The id is read again because the first insert may have replaced the block. Offset 4 is the
    // end of "word".
    styledInsert->position = {f.at(0)->id, 4};
    styledInsert->text = "# not parsed";
    // The attribution makes the text count as styled, so it goes in literally.
    styledInsert->attributions = {Attribution::bold()};
    f.editor.execute(styledInsert);
    EXPECT_EQ(f.at(0)->text.toUtf8(), "word# not parsed");

    auto paste = req<PasteRequest>();
    // The first insert turned one block into one block, so the code block is still at index 1.
    paste->position = {f.at(1)->id, 0};
    paste->text = "- [ ] word";
    f.editor.execute(paste);
    EXPECT_EQ(f.shape()[1], R"(P {"blockType":"code"} '- [ ] word')");
}

// PasteRequest brings its own position, so it works here without any selection.
TEST(StructuredInsert, ToolkitPasteIntoAParagraphMakesATask) {
    Fixture f({para("")});
    auto paste = req<PasteRequest>();
    paste->position = {f.at(0)->id, 0};
    paste->text = "- [ ] word";
    f.editor.execute(paste);
    EXPECT_EQ(f.shape(), std::vector<std::string>{"T 'word'"});
}

TEST(StructuredInsert, ToolkitPasteOfCrLfLinesIntoCodeAndIntoAParagraph) {
    const std::string kCode = R"(P {"blockType":"code"} )";
    Fixture f({para("", "code"), para("")});
    // The order matters: the paste into code adds no block, so index 1 is still the paragraph in
    // the second round.
    for (std::size_t i : {0, 1}) {
        auto paste = req<PasteRequest>();
        paste->position = {f.at(i)->id, 0};
        paste->text = "one\r\ntwo";
        f.editor.execute(paste);
    }
    EXPECT_EQ(f.shape(),
              (std::vector<std::string>{kCode + "'one\ntwo'", kP + "'one'", kP + "'two'"}));
}

TEST(History, UndoOfAGroupedEditRestoresTheDocumentExactly) {
    Fixture f({para("start"), task("t", true)});
    f.caret(0, 5);
    // Holds on to the block pointers from before the edit for the comparison after undo.
    const Document before = f.editor.document();
    auto paste = req<PasteEditorTextAtSelectionRequest>();
    paste->text = " more\n- [ ] new";
    paste->parseMarkdown = true;
    auto cancel = req<ChangeTaskCancellationRequest>();
    cancel->nodeId = f.at(1)->id;
    cancel->cancelled = true;
    // Both requests go through one execute() and so form one undo step. The paste adds a block in
    // front of the task, but the cancellation still finds it, since it goes by id.
    f.editor.execute({paste, cancel});
    // Without a visible change the undo check below would prove nothing.
    ASSERT_NE(describe(f.editor.document()), describe(before));
    f.editor.undo();
    EXPECT_EQ(f.editor.document().blocks(), before.blocks());  // the very same block objects
    // One undo empties the history, which also shows that placing the caret added no step.
    EXPECT_FALSE(f.editor.canUndo());
    f.editor.redo();
    EXPECT_EQ(f.shape().size(), 3u);
}

TEST(History, TypingGroupsInBurstsWithinOneWord) {
    Fixture f({para("")});
    auto now = std::chrono::steady_clock::time_point{};
    // The clock reads now by reference, so the test sets the pauses itself and does not depend on
    // real time.
    f.editor.setClock([&] { return now; });
    std::size_t at = 0;
    // Moves the clock on first, then inserts at the running offset, as someone typing forward
    // would.
    auto type = [&](const char* s, int afterMs) {
        now += std::chrono::milliseconds(afterMs);
        auto r = req<InsertTextRequest>();
        r->position = {f.at(0)->id, at};
        r->text = s;
        f.editor.execute(r);
        at += std::string_view(s).size();
    };
    type("a", 0);
    type("b", 80);    // joins "a"
    type("c", 150);   // too late: a step of its own
    type(" ", 50);    // joins "c"
    type("d", 50);    // a new word: a new step
    type("e", 3000);  // too late
    std::vector<std::string> texts;
    // Each undo takes off one group. The steps are "ab", "c ", "d" and "e", so the texts left
    // behind are "abc d", "abc ", "ab" and the empty start.
    while (f.editor.canUndo()) {
        f.editor.undo();
        texts.push_back(f.at(0)->text.toUtf8());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"abc d", "abc ", "ab", ""}));
}

TEST(Editor, FailedTransactionsLeaveNoTrace) {
    Fixture f({para("x")});
    // A local type that no installed handler can know.
    struct Unknown : EditRequest {};
    EXPECT_THROW(f.editor.execute(std::make_shared<Unknown>()), UnhandledRequestError);
    auto insert = req<InsertTextRequest>();
    insert->position = {f.at(0)->id, 1};
    insert->text = "y";
    // The insert comes first and could succeed alone, so the throw that follows must take it back.
    // Listeners must not hear of it and no undo step may remain.
    EXPECT_THROW(f.editor.execute({insert, std::make_shared<Unknown>()}), UnhandledRequestError);
    EXPECT_EQ(f.at(0)->text.toUtf8(), "x");
    EXPECT_TRUE(f.batches.empty());
    EXPECT_FALSE(f.editor.canUndo());
}

}  // namespace
}  // namespace kestrova::thought_editor

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// In "see [3] here" the marker goes with one blank, 4 characters in all, so a caret at 12 behind
// "here" moves to 8. The marker is set again at the end after a blank and takes up 9-12.
TEST(CitationMarker, MovesToTheEndOnceAndKeepsTheCaret) {
    Editor editor(Document({para("see [3] here"), para("done [3]"), para("")}));
    auto run = [&](std::size_t i) {
        struct Place : EditRequest {};
        std::string id = editor.document().at(i)->id;
        // Each run adds another handler for the same Place type, with the block id copied into it.
        // The newest one has to be asked first, or a later run would go to the block of an earlier
        // one.
        editor.prependHandlers({[id](Editor&, const EditRequest& r) -> CommandPtr {
            if (dynamic_cast<const Place*>(&r))
                return std::make_unique<LinkCitationMarkerCommand>(id, 3);
            // Null says that this handler does not take the request.
            return nullptr;
        }});
        editor.execute(std::make_shared<Place>());
    };
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({editor.document().at(0)->id, 12});
    editor.execute(caret);
    run(0);
    EXPECT_EQ(describeText(editor.document().at(0)->text),
              "'see here [3]' <5:kestro-citation:3 9-12>");
    EXPECT_EQ(editor.selection()->extent.offset, 8u);
    // A pointer, so the check below asks for the same block object and not merely equal text.
    const auto before = editor.document().at(1);
    run(1);  // already ends with its marker
    run(2);  // empty block
    EXPECT_EQ(editor.document().at(1), before);
    EXPECT_TRUE(editor.document().at(2)->text.empty());
}

}  // namespace
}  // namespace kestrova::thought_editor
