/*
 * Drives the editor through requests and checks what comes back: undo and redo, the document's id
 * lookup, the reactions to typed markdown, and the rewriting of wiki links. A test builds a
 * fixture from blocks, executes requests through its editor, then compares the blocks, their text
 * form, the history counts or the batches told to listeners. The history tests depend on order,
 * since the caret and the clock left by one request decide whether the next one joins its step.
 * Those tests swap in a clock they move by hand, so no result hangs on real time.
 */
#include <gtest/gtest.h>

#include "document/markdown_extensions.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using Shape = std::vector<std::string>;

// Only builds the request; the caller executes it. The block is named by id, so the request still
// finds it after other blocks have moved, while the offset must fit the text at the time it runs.
RequestPtr typeAt(const std::string& id, std::size_t offset, std::string text) {
    return request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {id, offset};
        r.text = std::move(text);
    });
}

TEST(History, UndoOfStructuralEditsRestoresTheVeryBlocks) {
    EditFixture f({para("one"), task("two"), image(), para("three")});
    const auto before = f.editor.document().blocks();
    // Splits "two" into "t" and "wo", which makes five blocks and pushes the image to index 3 and
    // "three" to index 4.
    f.editor.execute(request<SplitBlockRequest>([&](SplitBlockRequest& r) {
        r.position = {f.id(1), 1};
    }));
    // The id is read after the split, so index 4 is "three" with the image just before it. Read
    // earlier, the index would be past the end of the four blocks.
    f.editor.execute(
        request<MergeBackwardRequest>([&](MergeBackwardRequest& r) { r.nodeId = f.id(4); }));
    f.caret(0, 1);
    f.editor.execute(
        request<PasteEditorTextAtSelectionRequest>([](PasteEditorTextAtSelectionRequest& r) {
            r.text = "# a\n- b\nc";
            r.parseMarkdown = true;
        }));
    // A copy of the block list taken before any undo; the redo loop has to arrive back at it.
    const auto after = f.editor.document().blocks();
    while (f.editor.canUndo()) {
        f.editor.undo();
    }
    EXPECT_EQ(f.editor.document().blocks(), before);  // pointer-equal: the same block objects
    while (f.editor.canRedo()) {
        f.editor.redo();
    }
    EXPECT_EQ(f.editor.document(), Document(after));
}

TEST(History, PastesNeverMergeAndSelectionMovesAddNoStep) {
    EditFixture f({para("")});
    // This clock never moves, so elapsed time cannot end a burst here. The steps counted below
    // come from the caret, the offset or the paste alone.
    auto now = std::chrono::steady_clock::time_point{};
    f.editor.setClock([&] { return now; });
    f.editor.execute(typeAt(f.id(0), 0, "a"));
    f.caret(0, 1);  // the same caret again: no change, the burst goes on
    f.editor.execute(typeAt(f.id(0), 1, "b"));
    EXPECT_EQ(f.editor.historySize(), 1u);
    f.caret(0, 0);  // the user moved the caret: the burst ends
    // Gives "cab" and leaves the caret at 1, which is why typing at offset 3 next starts a third
    // step.
    f.editor.execute(typeAt(f.id(0), 0, "c"));
    EXPECT_EQ(f.editor.historySize(), 2u);
    f.editor.execute(typeAt(f.id(0), 3, "e"));  // not where the caret was left
    EXPECT_EQ(f.editor.historySize(), 3u);
    // Takes back "e" and leaves "cab" with two steps. The paste makes three and "d" makes four,
    // though "d" is typed exactly where the paste ended and no time has passed.
    f.editor.undo();
    f.caret(0, 3);
    f.editor.execute(request<PasteRequest>([&](PasteRequest& r) {
        r.text = "p";
        r.position = {f.id(0), 3};
    }));
    f.editor.execute(typeAt(f.id(0), 4, "d"));
    EXPECT_EQ(f.editor.historySize(), 4u);
    EXPECT_EQ(f.at(0)->text.toUtf8(), "cabpd");
}

TEST(History, MemoryFollowsTheEditNotTheNote) {
    std::vector<BlockPtr> blocks;
    blocks.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        blocks.push_back(para("line " + std::to_string(i)));
    }
    EditFixture f(std::move(blocks));
    auto now = std::chrono::steady_clock::time_point{};
    f.editor.setClock([&] { return now; });
    for (int i = 0; i < 200; ++i) {
        now += std::chrono::seconds(1);  // each its own step
        f.editor.execute(typeAt(f.id(10000), 0, "x"));
    }
    EXPECT_EQ(f.editor.historySize(), 200u);
    EXPECT_EQ(f.editor.historyChangeCount(), 200u);  // one block change per step
    f.editor.undo();
    EXPECT_EQ(f.at(10000)->text.length(), 199u + 10);
}

TEST(History, StepsInALongBlockUndoAndRedoToTheirExactVersions) {
    std::string words;
    // The limit counts UTF-8 bytes, but the offsets below count UTF-16 units. The loop stops at
    // 9004 bytes after 651 rounds; an emoji takes four bytes but two units, so the text has 7702
    // units and offset 5000 still falls inside it.
    for (int i = 0; words.size() < 9000; ++i) {
        words += "word " + std::to_string(i) + " \xF0\x9F\x98\x80 ";  // surrogate pairs too
    }
    // A copy that can still be changed, filled in before the fixture takes it as a block.
    auto first = std::make_shared<Block>(*para(words));
    // Bold over 100 to 300 and the link over 2990 to 3010 are placed so that later edits land
    // inside them or cut across an end.
    first->text.addAttribution(Attribution::bold(), 100, 300);
    first->text.addAttribution(Attribution::link("https://a.example"), 2990, 3010);
    // Turns one space into a formula. The map key and the placeholder character must share the
    // same index, so both use the position found here.
    const std::size_t math = first->text.text.find(u' ', 50);
    first->text.placeholders[math] = MathPlaceholder{"y", false};
    first->text.text[math] = kPlaceholderChar;
    EditFixture f({std::move(first), para("short")});
    // A weak pointer, so the test itself does not keep the first block alive and can later see
    // whether anything else does.
    const std::weak_ptr<const Block> firstVersion = f.at(0);
    auto now = std::chrono::steady_clock::time_point{};
    f.editor.setClock([&] { return now; });
    const std::string id = f.id(0);
    // A full second passes before an edit, which keeps it apart from the step before. The
    // keystrokes inside the burst are only 20 ms apart and so fold together.
    const auto step = [&](const std::function<void()>& edit) {
        now += std::chrono::seconds(1);
        edit();
    };
    // Holds blocks by value. Keeping the pointers instead would hold the first version alive and
    // make the expiry check fail.
    std::vector<Block> versions{*f.at(0)};
    const std::vector<std::function<void()>> edits{
        [&] { f.editor.execute(typeAt(id, 3000, "x")); },  // inside the link
        [&] {                                              // a burst that folds into one step
            f.editor.execute(typeAt(id, 200, "a"));
            // Continues right behind the "a": "b" goes to 201, "c" to 202 and "d" to 203, so no
            // gap in the offsets breaks the burst.
            for (std::size_t k = 1; k < 4; ++k) {
                now += std::chrono::milliseconds(20);
                f.editor.execute(typeAt(id, 200 + k, std::string("bcd").substr(k - 1, 1)));
            }
        },
        [&] {  // through the bold span's end
            f.select(0, 250, 0, 420);
            f.editor.execute(std::make_shared<DeleteSelectionRequest>());
        },
        [&] {
            f.editor.execute(request<AddAttributionsRequest>([&](AddAttributionsRequest& r) {
                r.range = {{id, 10}, {id, 5000}};
                r.attributions = {Attribution::italics()};
            }));
        },
        [&] {
            f.caret(0, 12);
            f.editor.execute(request<InsertPlaceholderAtCaretRequest>(
                [](InsertPlaceholderAtCaretRequest& r) { r.placeholder = MathPlaceholder{"x"}; }));
        },
        [&] { f.editor.execute(typeAt(id, f.at(0)->text.length(), "!")); },
        [&] { f.editor.execute(typeAt(id, 0, "\xF0\x9F\x98\x80")); },
    };
    for (const auto& edit : edits) {
        step(edit);
        // versions[k] is the block after k edits, so seven edits give eight entries, with the
        // untouched block at 0.
        versions.push_back(*f.at(0));
    }
    // The loops below pair one undo or redo with one version, so they make sense only if each edit
    // became exactly one step.
    ASSERT_EQ(f.editor.historySize(), edits.size());
    EXPECT_EQ(f.editor.historyChangeCount(), edits.size());
    EXPECT_TRUE(firstVersion.expired());  // the history keeps the changed units, not the block
    // k is lowered before the body runs: the first undo must give versions[6] and the last one
    // versions[0].
    for (std::size_t k = edits.size(); k-- > 0;) {
        f.editor.undo();
        ASSERT_EQ(*f.at(0), versions[k]) << "undo to version " << k;
    }
    for (std::size_t k = 1; k <= edits.size(); ++k) {
        f.editor.redo();
        ASSERT_EQ(*f.at(0), versions[k]) << "redo to version " << k;
    }

    // A change from outside the history: undo and redo put back the versions they recorded,
    // over it, on either side of it.
    const auto remote = [&](const char* text) {
        f.editor.executeOutsideHistory({request<ReplaceNodeRequest>([&](ReplaceNodeRequest& r) {
            r.block = withText(*f.at(0), AttributedText::fromUtf8(text + words));
        })});
    };
    remote("remote ");
    // The block stood at version 7 before the remote change. This undo gives version 6 and the
    // next one version 5; after the second remote change, two redos give 6 and 7 again.
    f.editor.undo();
    EXPECT_EQ(*f.at(0), versions[edits.size() - 1]);
    f.editor.undo();
    remote("again ");
    f.editor.redo();
    EXPECT_EQ(*f.at(0), versions[edits.size() - 1]);
    f.editor.redo();
    EXPECT_EQ(*f.at(0), versions[edits.size()]);
    while (f.editor.canUndo()) {
        f.editor.undo();
    }
    EXPECT_EQ(*f.at(0), versions[0]);
}

TEST(Document, IdIndexFollowsEditsAndBuiltDocumentsAreSealedByAMove) {
    Document built;
    for (int i = 0; i < 50; ++i) {
        built.mutableBlocks().push_back(para(std::to_string(i)));
    }
    const std::string last = built.at(49)->id;
    EXPECT_EQ(built.indexOf(last), 49u);
    built.mutableBlocks().push_back(para("late"));  // behind the index's back
    EXPECT_EQ(built.indexOf(built.at(50)->id), 50u);
    Document doc = std::move(built);
    for (std::size_t i = 0; i < 40; ++i) {
        // Inserts at 0, 2, 4 and so on up to 78, between the first 40 blocks, so positions shift
        // again and again while ids are being looked up.
        doc.insert(i * 2, para("n"));
    }
    doc.remove(0);
    // The position stays but the id changes, so the lookup has to learn the new id as well as the
    // shifted places.
    doc.replace(5, withId(*doc.at(5), "renamed"));
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ASSERT_EQ(doc.indexOf(doc.at(i)->id), i);
    }
    EXPECT_FALSE(doc.indexOf("missing"));
    Document copy = doc;
    // Removing from the copy must leave the original's blocks and its lookup as they were.
    copy.remove(3);
    EXPECT_EQ(copy.indexOf(doc.at(3)->id), std::nullopt);
    EXPECT_EQ(doc.indexOf(doc.at(3)->id), 3u);
}

TEST(History, ChangesOutsideTheHistoryStayAndDocumentSwapsClearIt) {
    EditFixture f({para("a"), para("b")});
    f.editor.execute(typeAt(f.id(0), 1, "1"));
    // A remote change to the other block, then one that removes the edited block.
    f.editor.executeOutsideHistory({request<ReplaceNodeRequest>([&](ReplaceNodeRequest& r) {
        r.block = withText(*f.at(1), AttributedText::fromUtf8("B"));
    })});
    EXPECT_EQ(f.editor.historySize(), 1u);
    f.editor.undo();
    EXPECT_EQ(f.shape(), (Shape{P("a"), P("B")}));
    // Brings "a1" back so that the history holds a step for the block that is deleted next.
    f.editor.redo();
    f.editor.executeOutsideHistory(
        {request<DeleteNodeRequest>([&](DeleteNodeRequest& r) { r.nodeId = f.id(0); })});
    f.editor.undo();  // its block is gone: nothing to take back, nothing breaks
    EXPECT_EQ(f.shape(), (Shape{P("B")}));

    // Emptied so that the swap's own batch is the only one counted below.
    f.batches.clear();
    f.editor.replaceDocument(Document({para("x")}));
    EXPECT_FALSE(f.editor.canUndo());
    EXPECT_FALSE(f.editor.canRedo());
    ASSERT_EQ(f.batches.size(), 1u);
    EXPECT_EQ(f.batches[0].front().type, ChangeType::NodeRemoved);
}

TEST(History, AFailedBatchRollsBackItsStructuralChanges) {
    EditFixture f({para("ab"), para("cd")});
    const auto before = f.editor.document().blocks();
    // A request type that is given no handler, placed last so that the batch fails with the split
    // and the merge ahead of it.
    struct Unknown : EditRequest {};
    auto split = request<SplitBlockRequest>([&](SplitBlockRequest& r) {
        r.position = {f.id(0), 1};
    });
    auto merge = request<MergeForwardRequest>([&](MergeForwardRequest& r) { r.nodeId = f.id(1); });
    EXPECT_THROW(f.editor.execute({split, merge, std::make_shared<Unknown>()}),
                 UnhandledRequestError);
    EXPECT_EQ(f.editor.document().blocks(), before);
    // The split alone would push "cd" to index 2; finding it at 1 shows that the lookup was rolled
    // back along with the blocks.
    EXPECT_EQ(f.editor.document().indexOf(before[1]->id), 1u);
    EXPECT_TRUE(f.batches.empty());
}

TEST(Reactions, TypedMarkdownShortcutsAndSchemeLinks) {
    struct Case {
        const char* typed;
        std::string shape;
    };
    const std::vector<Case> cases{
        {"## ", P("", "header2")},
        {"- ", "L ''"},
        {"12. ", "L ordered ''"},
        {"> ", P("", "blockquote")},
        {"[x] ", "T done ''"},
        {"- [ ] ", "T ''"},
        {"-- ", P("-- ")},  // two hyphens stay two hyphens
        {"example.com ", P("example.com ")},
        {"see https://example.com/a, ",
         P("see https://example.com/a, ") + " <5:https://example.com/a 4-25>"},
    };
    for (const auto& c : cases) {
        EditFixture f({para("")});
        // Counts typed characters, not the length of the text. In "- [ ] " the first two already
        // turn the block into an empty list item, yet "[" is still sent with offset 2.
        std::size_t at = 0;
        for (const char ch : std::string(c.typed)) {
            f.editor.execute(typeAt(f.id(0), at++, std::string(1, ch)));
        }
        EXPECT_EQ(describe(*f.at(0)), c.shape) << c.typed;
    }
    // These compare the whole note, because an image address becomes an image block with an empty
    // paragraph after it. The upper-case ending and the query do not stop that.
    for (const auto& [typed, shape] : std::vector<std::pair<std::string, Shape>>{
             {"https://a.example/p.PNG?x=1 ", {"Img url=https://a.example/p.PNG?x=1", P("")}},
             {"https://a.example/page ",
              {P("https://a.example/page ") + " <5:https://a.example/page 0-22>"}},
         }) {
        EditFixture f({para("")});
        for (std::size_t i = 0; i < typed.size(); ++i) {
            f.editor.execute(typeAt(f.id(0), i, typed.substr(i, 1)));
        }
        EXPECT_EQ(f.shape(), shape) << typed;
    }
    EditFixture rule({para("")});
    for (std::size_t i = 0; i < 4; ++i) {
        rule.editor.execute(typeAt(rule.id(0), i, i < 3 ? "-" : " "));
    }
    EXPECT_EQ(rule.shape(), (Shape{R"(Hr {"blockType":"horizontalRule"})", P("")}));
    rule.editor.undo();  // the conversion is its own step
    // The space that set off the rule goes back together with the conversion, so only the three
    // hyphens remain.
    EXPECT_EQ(rule.shape(), (Shape{P("---")}));
}

TEST(Reactions, DeletingATaskBringsDeeperSubtasksBackUnderTheTaskAbove) {
    EditFixture f({task("a"), task("b", false, 1), task("c", false, 2), task("d", false, 3)});
    // With "b" gone, "c" may be only one level below "a", so it drops from 2 to 1, and "d" follows
    // from 3 to 2.
    f.editor.execute(request<DeleteNodeRequest>([&](DeleteNodeRequest& r) { r.nodeId = f.id(1); }));
    EXPECT_EQ(f.shape(), (Shape{"T 'a'", "T indent=1 'c'", "T indent=2 'd'"}));
}

TEST(WikiLinks, RewrittenAsNoteLinksUnlessAlreadyALinkOrBlank) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A blank target falls back to the label, while a blank label leaves the text alone. A "]" in
    // the label is escaped so that it cannot end the new link early.
    for (const auto& c : std::vector<Case>{
             {"[[Plan|Project Alpha]]", "[Plan](kestrova://thought/Project%20Alpha)"},
             {"[[Plan|Project Alpha]](x)", "[[Plan|Project Alpha]](x)"},
             {"[[ |Project Alpha]]", "[[ |Project Alpha]]"},
             {"[[Only]]", "[Only](kestrova://thought/Only)"},
             {"[[a]b|t]]", "[a\\]b](kestrova://thought/t)"},
             {"[[x|  ]]", "[x](kestrova://thought/x)"},
         }) {
        EXPECT_EQ(wikiLinksToMarkdownLinks(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
