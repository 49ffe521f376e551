/*
 * Checks what the editor does with a key, given the document and the selection at that moment. A
 * key chord and a caret context are resolved to an optional action, and that action is then
 * performed on the editor. The tests look at both the returned answer and the resulting blocks,
 * since a key that is not taken must leave the note unchanged for the text view to handle.
 */
#include <gtest/gtest.h>

#include "document/key_actions.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;
using Shape = std::vector<std::string>;

// The chord is filled by position: key value, Control, Shift, then two more modifier flags that
// stay false here.
KeyChord key(unsigned keyval, bool shift = false) {
    return {keyval, false, shift, false, false};
}
// Shift does not change the key value, so callers pass the upper-case letter themselves, as in
// ctrl('X', true).
KeyChord ctrl(unsigned keyval, bool shift = false) {
    return {keyval, true, shift, false, false};
}

// Resolves the key where the caret stands and performs it; returns whether the editor took it.
bool press(EditFixture& f, KeyChord chord, bool composing = false) {
    auto action = resolveKeyAction(
        chord, caretContextFor(f.editor.document(), *f.editor.selection(), composing));
    return action && performKeyAction(f.editor, *action);
}

TEST(KeyActions, EnterBackspaceAndDeleteByCaretContext) {
    struct Case {
        const char* name;
        std::vector<BlockPtr> blocks;
        std::size_t block, offset;
        KeyChord chord;
        // When this is false, the expected shape is the same as the starting blocks.
        bool taken;
        Shape shape;
    };
    // Offsets are picked at the edges where a key changes its meaning. Enter in code at 1 of "ab"
    // adds a newline, but at 3 of "ab\n" it drops the empty last line and opens a paragraph. Tab
    // at 2 of "a\nb" indents the second line.
    const std::vector<Case> cases{
        {"enter splits", {para("ab")}, 0, 1, key(keys::kReturn), true, {P("a"), P("b")}},
        {"numpad enter", {para("ab")}, 0, 2, key(keys::kKpEnter), true, {P("ab"), P("")}},
        {"enter on empty sub-task",
         {task("", false, 2)},
         0,
         0,
         key(keys::kReturn),
         true,
         {"T indent=1 ''"}},
        {"enter on empty task", {task("")}, 0, 0, key(keys::kReturn), true, {P("")}},
        {"enter on empty list item", {listItem("")}, 0, 0, key(keys::kReturn), true, {P("")}},
        {"enter in code",
         {para("ab", "code")},
         0,
         1,
         key(keys::kReturn),
         true,
         {P("a\nb", "code")}},
        {"enter on code's empty last line",
         {para("ab\n", "code")},
         0,
         3,
         key(keys::kReturn),
         true,
         {P("ab", "code"), P("")}},
        {"shift+enter", {task("ab")}, 0, 1, key(keys::kReturn, true), true, {"T 'a\nb'"}},
        {"backspace mid-text", {para("ab")}, 0, 1, key(keys::kBackSpace), false, {P("ab")}},
        {"backspace joins",
         {para("ab"), para("cd")},
         1,
         0,
         key(keys::kBackSpace),
         true,
         {P("abcd")}},
        {"backspace on first block", {para("ab")}, 0, 0, key(keys::kBackSpace), false, {P("ab")}},
        {"backspace on a task",
         {para("x"), task("ab", true)},
         1,
         0,
         key(keys::kBackSpace),
         true,
         {P("x"), P("ab")}},
        {"backspace on a sub-item",
         {listItem("ab", false, 1)},
         0,
         0,
         key(keys::kBackSpace),
         true,
         {"L 'ab'"}},
        {"backspace on a heading",
         {para("x"), para("H", "header2")},
         1,
         0,
         key(keys::kBackSpace),
         true,
         {P("x"), P("H")}},
        {"delete joins", {para("ab"), task("cd")}, 0, 2, key(keys::kDelete), true, {P("abcd")}},
        {"delete mid-text", {para("ab")}, 0, 1, key(keys::kDelete), false, {P("ab")}},
        {"tab on a task at six",
         {task("t", false, 6)},
         0,
         0,
         key(keys::kTab),
         false,
         {"T indent=6 't'"}},
        {"tab", {task("t")}, 0, 0, key(keys::kTab), true, {"T indent=1 't'"}},
        {"tab in code", {para("a\nb", "code")}, 0, 2, key(keys::kTab), true, {P("a\n\tb", "code")}},
        {"shift+tab",
         {task("t", false, 2)},
         0,
         0,
         key(keys::kIsoLeftTab, true),
         true,
         {"T indent=1 't'"}},
        {"ctrl+l", {para("t")}, 0, 0, ctrl('l'), true, {"T 't'"}},
        {"ctrl+2", {listItem("t")}, 0, 0, ctrl('2'), true, {P("t", "header2")}},
        {"plain letter", {para("t")}, 0, 0, key('a'), false, {P("t")}},
        {"ctrl+backspace is the view's",
         {para("t"), para("u")},
         1,
         0,
         ctrl(keys::kBackSpace),
         false,
         {P("t"), P("u")}},
    };
    for (const auto& c : cases) {
        // A new editor for each case, so no caret, block or undo step carries over.
        EditFixture f(c.blocks);
        f.caret(c.block, c.offset);
        EXPECT_EQ(press(f, c.chord), c.taken) << c.name;
        EXPECT_EQ(f.shape(), c.shape) << c.name;
    }
}

TEST(KeyActions, ExpandedSelectionIsDeletedInOneStep) {
    EditFixture f({para("abc"), para("def")});
    // Covers "bc" and "de". Enter removes them and keeps the break, leaving "a" and "f", and a
    // single undo must restore both blocks.
    f.select(0, 1, 1, 2);
    EXPECT_TRUE(press(f, key(keys::kReturn)));
    EXPECT_EQ(f.shape(), (Shape{P("a"), P("f")}));
    f.editor.undo();
    EXPECT_EQ(f.shape(), (Shape{P("abc"), P("def")}));
    // The same kind of range selected backwards, from the second block up to the first. Backspace
    // also removes the break, so "a" and "f" join.
    f.select(1, 2, 0, 1);
    EXPECT_TRUE(press(f, key(keys::kBackSpace)));
    EXPECT_EQ(f.shape(), (Shape{P("af")}));
    f.select(0, 0, 0, 1);
    EXPECT_FALSE(press(f, key(keys::kBackSpace, true)));  // Shift: the text view's own delete
}

TEST(KeyActions, ShortcutsFormatAndUndoAndComposingLeavesKeysAlone) {
    EditFixture f({para("abc")});
    f.select(0, 0, 0, 2);
    EXPECT_TRUE(press(f, ctrl('b')));
    // Formats the same two letters again as a separate step, so the undo that follows takes away
    // only this second format.
    EXPECT_TRUE(press(f, ctrl('X', true)));
    EXPECT_EQ(describeText(f.at(0)->text), "'abc' <0 0-2> <3 0-2>");
    EXPECT_TRUE(press(f, ctrl('z')));
    EXPECT_EQ(describeText(f.at(0)->text), "'abc' <0 0-2>");
    // Redo is reached by two chords. This one brings the second format back, the next undo removes
    // it, and Control with "y" must bring it back once more.
    EXPECT_TRUE(press(f, ctrl('Z', true)));
    EXPECT_TRUE(press(f, ctrl('z')));
    EXPECT_TRUE(press(f, ctrl('y')));
    EXPECT_EQ(describeText(f.at(0)->text), "'abc' <0 0-2> <3 0-2>");
    f.caret(0, 1);
    // Resolved without being performed, because the kind of action matters here: while text is
    // being composed, Enter gives an explicit action that leaves the key to the text view, not an
    // empty result.
    const auto action = resolveKeyAction(
        key(keys::kReturn), caretContextFor(f.editor.document(), *f.editor.selection(), true));
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<LetTextViewHandle>(*action));
    // No action at all for these two chords, which differs from the explicit hand-over above.
    EXPECT_FALSE(
        resolveKeyAction(ctrl('c'), caretContextFor(f.editor.document(), *f.editor.selection())));
    EXPECT_FALSE(resolveKeyAction({'x', false, false, true, false},
                                  caretContextFor(f.editor.document(), *f.editor.selection())));
}

}  // namespace
}  // namespace kestrova::thought_editor
