/*
 * Runs format commands on an editor over a few blocks and compares the document's shape, as
 * strings without ids, with what is expected. Each test first places a caret or a selection, since
 * that decides which blocks a command touches; some selections run backwards on purpose. The block
 * toggles share one rule: a mixed selection is converted as a whole, and one that already has the
 * type goes back to paragraphs. The returned bool is checked where a command must refuse to act.
 * Inline styles at a caret change no block but the style of the text typed next.
 */
#include <gtest/gtest.h>

#include "document/format_commands.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using Shape = std::vector<std::string>;
using Kind = FormatCommand::Kind;

TEST(FormatCommands, HeadingChangesOnlyTheExtentBlock) {
    EditFixture f({para("a"), listItem("b"), listItem("c")});
    f.select(0, 0, 1, 1);
    EXPECT_FALSE(applyFormatCommand(f.editor, FormatCommand::heading(2)));  // list item, spanning
    // The same two blocks selected backwards put the extent in the paragraph, so the heading is
    // accepted. The list item at the other end stays as it is.
    f.select(1, 0, 0, 1);
    EXPECT_TRUE(applyFormatCommand(f.editor, FormatCommand::heading(2)));
    // With a caret and no spanning selection, a list item can become a heading.
    f.caret(2, 0);
    EXPECT_TRUE(applyFormatCommand(f.editor, FormatCommand::heading(1)));
    EXPECT_FALSE(applyFormatCommand(f.editor, FormatCommand::heading(7)));
    EXPECT_EQ(f.shape(), (Shape{P("a", "header2"), "L 'b'", P("c", "header1")}));
}

TEST(FormatCommands, TaskToggleOverMixedAndAllTaskSelections) {
    EditFixture f({para("p"), listItem("l", true), task("t", true)});
    f.select(0, 0, 2, 1);
    ASSERT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleTask)));
    // The block that was a task already keeps its done state, and the list item loses its
    // numbering.
    EXPECT_EQ(f.shape(), (Shape{"T 'p'", "T 'l'", "T done 't'"}));
    EXPECT_EQ(f.editor.historySize(), 1u);  // one command, one undo step
    // Now that all three are tasks the same command turns them into paragraphs, and the done state
    // goes with the task.
    ASSERT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleTask)));
    EXPECT_EQ(f.shape(), (Shape{P("p"), P("l"), P("t")}));
    f.caret(1, 0);
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleTask));
    EXPECT_EQ(describe(*f.at(1)), "T 'l'");
}

TEST(FormatCommands, BlockquoteToggle) {
    EditFixture f({para("a", "blockquote"), task("b"), para("c", "blockquote")});
    f.select(0, 0, 2, 0);
    // The selection ends at offset 0 of the last block, which still counts as selected. The task
    // in the middle makes the selection mixed, so the first toggle converts.
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleBlockquote));
    EXPECT_EQ(f.shape(), (Shape{P("a", "blockquote"), P("b", "blockquote"), P("c", "blockquote")}));
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleBlockquote));
    EXPECT_EQ(f.shape(), (Shape{P("a"), P("b"), P("c")}));
}

TEST(FormatCommands, CodeBlockMergesASelectionIntoOneBlock) {
    EditFixture f({makeParagraph(styled("alpha", {{Attribution::bold(), 0, 5}})), image(),
                   task("beta"), para("gamma")});
    // A backward selection from "ga|mma" to "al|pha", which cuts both outer blocks in two.
    f.select(3, 2, 0, 2);
    ASSERT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleCodeBlock)));
    // The rest of the last block follows the code; blocks that are not text stay after it.
    EXPECT_EQ(f.shape(), (Shape{P("al"), P("pha\nbeta\nga", "code"), P("mma"),
                                "Img url=https://example.com/a.png"}));
    // The caret ends up after the code: 3 for "pha", 4 for "beta", 2 for "ga" and two line feeds
    // make 11.
    EXPECT_EQ(f.caretAt(), (std::pair<std::size_t, std::size_t>{1, 11}));
    f.editor.undo();
    EXPECT_EQ(f.shape().size(), 4u);
    // The merged and the restored document both have four blocks; the task back at index 2 tells
    // them apart.
    EXPECT_EQ(describe(*f.at(2)), "T 'beta'");

    EditFixture blank({para("a  "), para("  b")});
    blank.select(0, 1, 1, 2);
    // Only the two spaces after "a" and the two before "b" are selected, and a selection of
    // nothing but blanks gives no code block.
    EXPECT_FALSE(applyFormatCommand(blank.editor, FormatCommand::of(Kind::ToggleCodeBlock)));
}

TEST(FormatCommands, CodeBlockFromTextWithMathKeepsTheFormula) {
    AttributedText t;
    t.appendPlain(u"a ");
    t.appendPlaceholder(MathPlaceholder{"x^2", false});
    t.appendPlain(u" b");
    EditFixture f({makeParagraph(t), para("c")});
    f.select(0, 0, 1, 1);
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleCodeBlock));
    // The formula's placeholder is written out as TeX between dollar signs, so it survives as
    // characters in the code.
    EXPECT_EQ(f.shape(), (Shape{P("a $x^2$ b\nc", "code")}));
}

TEST(FormatCommands, CodeBlockOnOneBlockAndOnAllCodeBlocks) {
    EditFixture f({para("x", "code"), listItem("y"), para("z", "code")});
    f.caret(0, 0);
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleCodeBlock));
    f.caret(1, 0);
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleCodeBlock));
    EXPECT_EQ(f.shape(), (Shape{P("x"), P("y", "code"), P("z", "code")}));
    // Both selected blocks are code already, so each becomes a paragraph of its own and they are
    // not merged.
    f.select(1, 0, 2, 1);
    applyFormatCommand(f.editor, FormatCommand::of(Kind::ToggleCodeBlock));
    EXPECT_EQ(f.shape(), (Shape{P("x"), P("y"), P("z")}));
}

TEST(FormatCommands, DividerOnlyInAParagraph) {
    EditFixture f({task("t"), listItem("l"), para("H", "header1")});
    for (std::size_t i : {0, 1}) {
        f.caret(i, 1);
        EXPECT_FALSE(applyFormatCommand(f.editor, FormatCommand::of(Kind::InsertDivider)));
    }
    f.caret(2, 1);
    // A heading is a paragraph with another block type, so it is accepted, and the rule follows it
    // at index 3.
    EXPECT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::InsertDivider)));
    EXPECT_EQ(describe(*f.at(3)), R"(Hr {"blockType":"horizontalRule"})");
}

TEST(FormatCommands, ListToggle) {
    EditFixture f({listItem("a", true), task("b"), para("c")});
    f.caret(0, 0);
    applyFormatCommand(f.editor, FormatCommand::list(true));  // same type: back to paragraph
    EXPECT_EQ(describe(*f.at(0)), P("a"));
    // The first block is now a paragraph, so none of the three is a list item and all are
    // converted.
    f.select(0, 0, 2, 0);
    applyFormatCommand(f.editor, FormatCommand::list(false));
    EXPECT_EQ(f.shape(), (Shape{"L 'a'", "L 'b'", "L 'c'"}));
    applyFormatCommand(f.editor, FormatCommand::list(false));
    EXPECT_EQ(f.shape(), (Shape{P("a"), P("b"), P("c")}));
}

TEST(FormatCommands, InlineToggleWithACaretStylesTheNextTypedText) {
    EditFixture f({para("ab")});
    f.caret(0, 1);
    const auto before = f.at(0);
    ASSERT_TRUE(applyFormatCommand(f.editor, FormatCommand::inlineStyle(Attribution::bold())));
    // Compares pointers: the block was not even replaced by an equal copy.
    EXPECT_EQ(f.at(0), before);
    EXPECT_EQ(f.editor.typingAttributions(), std::vector{Attribution::bold()});
    applyFormatCommand(f.editor, FormatCommand::inlineStyle(Attribution::bold()));
    EXPECT_TRUE(f.editor.typingAttributions().empty());
    applyFormatCommand(f.editor, FormatCommand::inlineStyle(Attribution::bold()));
    f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = f.caretPosition();
        r.text = "X";  // typed at the caret: takes the typing style
    }));
    // The style toggled on at the caret covers just the typed letter, at 1-2.
    EXPECT_EQ(describeText(f.at(0)->text), "'aXb' <0 1-2>");
    f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = f.caretPosition();  // typing on keeps the style
        r.text = "Y";
    }));
    f.editor.execute(request<InsertTextRequest>([&](InsertTextRequest& r) {
        r.position = {f.id(0), 0};  // not at the caret: no typing style
        r.text = "Z";
    }));
    // "Y" extends the bold to 1-3, and "Z" put in at the start moves it to 2-4 without becoming
    // bold.
    EXPECT_EQ(describeText(f.at(0)->text), "'ZaXYb' <0 2-4>");
    // Takes back only the "Z", so the text is "aXYb" again with bold at 1-3.
    f.editor.undo();
    // Placing the caret after bold text picks the style up; before it, drops it.
    f.caret(0, 2);
    EXPECT_EQ(f.editor.typingAttributions(), std::vector{Attribution::bold()});
    f.caret(0, 1);
    EXPECT_TRUE(f.editor.typingAttributions().empty());
    f.select(0, 0, 0, 3);
    applyFormatCommand(f.editor, FormatCommand::inlineStyle(Attribution::italics()));
    // The two styles are kept as separate spans, although they overlap on "XY".
    EXPECT_EQ(describeText(f.at(0)->text), "'aXYb' <0 1-3> <1 0-3>");
}

TEST(FormatCommands, IndentSelectionCapsTasksAndReportsWhetherItSubmitted) {
    EditFixture f({task("t", false, 6), image(), listItem("l"), para("p")});
    f.caret(0, 0);
    // The task is at the deepest level, 6, so there is nothing to submit.
    EXPECT_FALSE(applyFormatCommand(f.editor, FormatCommand::of(Kind::Indent)));
    f.select(0, 0, 3, 0);
    // True because the list item and the paragraph can still move. The task stays at 6 and the
    // image is passed over.
    EXPECT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::Indent)));
    EXPECT_EQ(f.shape(), (Shape{"T indent=6 't'", "Img url=https://example.com/a.png",
                                "L indent=1 'l'", "P indent=1 {\"blockType\":\"paragraph\"} 'p'"}));
    EXPECT_TRUE(applyFormatCommand(f.editor, FormatCommand::of(Kind::Outdent)));
    EXPECT_EQ(f.at(0)->indent, 5);
    EXPECT_EQ(f.at(3)->indent, 0);
}

}  // namespace
}  // namespace kestrova::thought_editor
