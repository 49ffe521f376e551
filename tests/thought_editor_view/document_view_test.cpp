/*
 * Drives a DocumentView the way a user would, through key events, synthetic mouse events and
 * clipboard signals, and checks what reaches the editor's document and what the text buffer shows.
 * Most tests open a note with the fixture's open(), act on the view, then compare the model, the
 * buffer and its tags, with expectInSync() after the edits. Undo checks take the JSON of the
 * document first and expect the same JSON back. The theme is shared by the whole process, so tests
 * that switch it set softWhite again at the end. The theme tests also build editors and views of
 * their own beside the fixture's.
 */
#include <array>
// The document view over a note holding every block kind: rendering, typing through GTK's key
// path and input method, formatting by shortcut and by request, undo and redo, the stored body,
// the task check box, the clipboard guard, and screenshots in the light and dark themes.
#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include "document/block_edit_requests.h"
#include "document/body_json.h"
#include "document/format_commands.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/view/ui/task_state_checkbox.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

using testing::ViewFixture;

// Builds a non-text block with just enough content to render. Every kind gets a url, and only File
// gets an alternative text; a Table and an ImageRow get their contents below, while the other
// kinds ignore those fields here.
BlockPtr embed(BlockKind kind, const std::string& id) {
    auto b = std::make_shared<Block>();
    b->id = id;
    b->kind = kind;
    b->url = kind == BlockKind::File ? "kestrova-media://asset/f1" : "https://example.org/x.png";
    b->altText = kind == BlockKind::File ? "report.pdf" : "";
    if (kind == BlockKind::Table) {
        // Two rows of two cells, a and b above 1 and 2, each cell being a paragraph block of its
        // own.
        b->rows = {{makeParagraph(AttributedText::fromUtf8("a")),
                    makeParagraph(AttributedText::fromUtf8("b"))},
                   {makeParagraph(AttributedText::fromUtf8("1")),
                    makeParagraph(AttributedText::fromUtf8("2"))}};
    }
    if (kind == BlockKind::ImageRow) {
        b->imageRowItems = {{"left", std::nullopt}, {"right", std::nullopt}};
    }
    return b;
}

// A note holding every block kind.
Document everyKind() {
    // Attribution ranges leave out their end: 0 to 4 covers "Bold", and 11 to 15 covers "link" in
    // this 16-character string. The formula placeholder is appended last, so it lands at offset 16
    // and moves neither range.
    AttributedText styled = AttributedText::fromUtf8("Bold and a link ");
    styled.addAttribution(Attribution::bold(), 0, 4);
    styled.addAttribution(Attribution::link("https://example.org"), 11, 15);
    styled.appendPlaceholder(MathPlaceholder{"x^2", false});
    Block code = *makeParagraph(AttributedText::fromUtf8("int x;\nint y;"), "code", "c1");
    code.metadata["codeLanguage"] = "cpp";
    // A cancelled task is an unchecked task with a metadata flag, not a third value of the checked
    // argument.
    Block cancelled = *makeTask(AttributedText::fromUtf8("Skipped"), false, 0, "t3");
    cancelled.metadata["taskCancelled"] = true;
    // The order matters. Tests use a block's index here as its buffer line (h1 is 0, p1 is 1, p2
    // is 2, the code is 4, t2 is 9), so a block added in the middle shifts the line numbers they
    // expect. p3 stays last for the paste test, which appends after it.
    return Document({
        makeParagraph(AttributedText::fromUtf8("Title"), "header1", "h1"),
        makeParagraph(std::move(styled), "paragraph", "p1"),
        makeParagraph(AttributedText::fromUtf8("Hello"), "paragraph", "p2"),
        makeParagraph(AttributedText::fromUtf8("Quoted"), "blockquote", "q1"),
        std::make_shared<Block>(code),
        makeListItem(AttributedText::fromUtf8("first"), true, 0, "l1"),
        makeListItem(AttributedText::fromUtf8("second"), true, 0, "l2"),
        makeListItem(AttributedText::fromUtf8("bullet"), false, 1, "l3"),
        makeTask(AttributedText::fromUtf8("Open task"), false, 0, "t1"),
        makeTask(AttributedText::fromUtf8("Done task"), true, 1, "t2"),
        std::make_shared<Block>(cancelled),
        embed(BlockKind::Table, "tb"),
        embed(BlockKind::Image, "im"),
        embed(BlockKind::ImageRow, "ir"),
        embed(BlockKind::Audio, "au"),
        embed(BlockKind::File, "fi"),
        embed(BlockKind::Video, "vi"),
        embed(BlockKind::HorizontalRule, "hr"),
        makeParagraph(AttributedText::fromUtf8("End"), "paragraph", "p3"),
    });
}

// Whether the text at a place is drawn bold (by whichever tag the styler chose).
bool boldAt(DocumentView& view, int line, int offset) {
    auto iter = view.get_buffer()->get_iter_at_line_offset(line, offset);
    for (const auto& tag : iter.get_tags()) {
        // The weight must be set by the tag itself and be at least 700, Pango's bold. Tags whose
        // name starts with "b:" style a whole block, such as "b:header1", so they are left out;
        // otherwise a heavy block style would pass for a bold run.
        if (tag->property_weight_set() && tag->property_weight() >= 700 &&
            tag->property_name().get_value().raw().rfind("b:", 0) != 0) {
            return true;
        }
    }
    return false;
}

// Looks at a single character, not the whole line, and needs the exact tag name. The offset counts
// characters from the start of the buffer line.
bool lineHasTag(DocumentView& view, int line, int offset, const std::string& name) {
    auto iter = view.get_buffer()->get_iter_at_line_offset(line, offset);
    for (const auto& tag : iter.get_tags()) {
        if (tag->property_name().get_value() == name) {
            return true;
        }
    }
    return false;
}

TEST_F(ViewFixture, RendersEveryBlockKindOnItsOwnLine) {
    open(everyKind());
    expectInSync();
    EXPECT_TRUE(lineHasTag(*view, 0, 0, "b:header1"));
    // Offset 0 is the B of "Bold" and offset 5 the "a" of "and", one character past the space that
    // follows the bold run.
    EXPECT_TRUE(boldAt(*view, 1, 0));
    EXPECT_FALSE(boldAt(*view, 1, 5));
    // Offset 12 is the "i" of "link", which runs from 11 to 15; offset 0 is bold but not linked.
    EXPECT_TRUE(EditorTagTable::coversLink(view->get_buffer()->get_iter_at_line_offset(1, 12)));
    EXPECT_FALSE(EditorTagTable::coversLink(view->get_buffer()->get_iter_at_line_offset(1, 0)));
    EXPECT_TRUE(lineHasTag(*view, 4, 0, "b:code"));
    bool coloured = false;  // "int" is a type keyword in the C++ grammar
    for (const auto& tag : view->get_buffer()->get_iter_at_line_offset(4, 1).get_tags()) {
        // The character also carries other tags, such as the block's own, so one match among them
        // is enough and a later tag must not reset it.
        coloured =
            coloured || tag->property_name().get_value().raw().rfind("kv-code-syntax:", 0) == 0;
    }
    EXPECT_TRUE(coloured);
    // A task line starts with the character that holds its check box, so offset 2 looks past the
    // box at the styled text.
    EXPECT_TRUE(lineHasTag(*view, 9, 2, "task-done"));
    EXPECT_TRUE(lineHasTag(*view, 10, 2, "task-cancelled"));
    // Anchored widgets: three task boxes, one formula chip and seven embeds; and the code
    // block's corner controls showing its language.
    EXPECT_EQ(view->get_children().size(), 3u + 1u + 7u + 1u);
    code::CodeBlockChrome* chrome = nullptr;
    for (Gtk::Widget* child : view->get_children()) {
        // Keeps the first match: once chrome is set, the remaining children leave it alone.
        chrome = chrome ? chrome : dynamic_cast<code::CodeBlockChrome*>(child);
    }
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->chipLabel(), "C/C++");
    // Choosing from the menu has to change the model as well as the label, so the next check reads
    // the block's metadata, which started as "cpp".
    chrome->chooseMenuValue("python");
    EXPECT_EQ(editor->document().byId("c1")->metadata.value("codeLanguage", ""), "python");
    // The layout answers for what is on screen.
    const auto rects = view->blockRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.front().nodeId, "h1");
    EXPECT_TRUE(view->caretRect().has_value());
    // blockRects() and blockAt() must share one coordinate space: a point 20 pixels into the
    // title's rectangle, at half its height, has to give the title's id back.
    const auto mid = rects.front().rect;
    EXPECT_EQ(view->blockAt(mid.x + 20, mid.y + mid.height / 2), "h1");
}

TEST_F(ViewFixture, TypingDeadKeysAndAnInputMethodCommitBecomeRequests) {
    open(everyKind());
    // The baseline for undoing everything further down; it is taken before the first key.
    const std::string initial = documentToJson(editor->document());
    caret("p2", 5);
    type("!");
    EXPECT_EQ(editor->document().byId("p2")->text.toUtf8(), "Hello!");
    // A dead acute followed by "e" composes "é" in the input method.
    key(GDK_KEY_dead_acute);
    key(GDK_KEY_e);
    EXPECT_EQ(editor->document().byId("p2")->text.toUtf8(), "Hello!é");
    // Ctrl+Shift+U opens a preedit for a code point; space commits it.
    const guint hexMods = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    key(GDK_KEY_U, hexMods);
    EXPECT_TRUE(view->composing());
    // The digits e and 8 name U+00E8, which is the "è" that the text ends with after the commit.
    key(GDK_KEY_e, hexMods);
    key(GDK_KEY_8, hexMods);
    // Enter while composing belongs to the input method, not to the block split.
    const auto blocks = editor->document().size();
    key(GDK_KEY_space, hexMods);
    EXPECT_FALSE(view->composing());
    EXPECT_EQ(editor->document().size(), blocks);
    EXPECT_EQ(editor->document().byId("p2")->text.toUtf8(), "Hello!éè");
    expectInSync("after typing");

    key(GDK_KEY_Return);
    EXPECT_EQ(editor->document().size(), blocks + 1);
    type("new");
    // The split leaves the id p2 on the first half, so the new paragraph, whose id the test does
    // not know, is found as the block right after it.
    const auto idx = *editor->document().indexOf("p2");
    EXPECT_EQ(editor->document().at(idx + 1)->text.toUtf8(), "new");
    expectInSync("after Enter");

    key(GDK_KEY_BackSpace);
    EXPECT_EQ(editor->document().at(idx + 1)->text.toUtf8(), "ne");
    expectInSync("after Backspace");

    // Kept as the state that redo has to reach again once everything has been undone.
    const std::string typed = documentToJson(editor->document());
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    expectInSync("after undo");
    EXPECT_NE(documentToJson(editor->document()), typed);
    // How many keystrokes one undo takes back is not assumed. The first undo only has to change
    // something; this loop then runs until the history is empty, and the document must equal the
    // baseline exactly.
    while (editor->canUndo()) {
        key(GDK_KEY_z, GDK_CONTROL_MASK);
    }
    EXPECT_EQ(documentToJson(editor->document()), initial);
    expectInSync("after undoing everything");
    while (editor->canRedo()) {
        key(GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    }
    EXPECT_EQ(documentToJson(editor->document()), typed);
    expectInSync("after redo");
}

TEST_F(ViewFixture, TheBlockUnderACompositionWaitsForItsCommit) {
    open(everyKind());
    caret("p2", 5);
    const guint hexMods = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
    key(GDK_KEY_U, hexMods);
    ASSERT_TRUE(view->composing());
    // Sends a change straight to the editor, past the view's key path, while the input method is
    // still composing. The view then learns of it from the model alone.
    auto replace = [&](const std::string& id, const std::string& text) {
        auto r = std::make_shared<ReplaceNodeRequest>();
        r->block = withText(*editor->document().byId(id), AttributedText::fromUtf8(text));
        editor->execute(r);
    };
    replace("p2", "Changed meanwhile");
    replace("h1", "New title");
    auto lineText = [&](int line) {
        // The binding maps a line to its buffer range, and get_slice() with true includes hidden
        // text. GTK draws a preedit without putting it in the buffer, so the half-typed code point
        // does not show up in this string.
        auto [start, end] = view->binding().lineRange(line);
        return std::string(view->get_buffer()->get_slice(start, end, true));
    };
    EXPECT_EQ(lineText(0), "New title");  // other blocks follow at once
    EXPECT_EQ(lineText(2), "Hello");      // the composing block waits
    key(GDK_KEY_e, hexMods);
    key(GDK_KEY_8, hexMods);
    key(GDK_KEY_space, hexMods);
    EXPECT_FALSE(view->composing());
    // Checks only that the committed character survived, not where it ended up, because p2 was
    // replaced in the model while the composition was open.
    EXPECT_NE(editor->document().byId("p2")->text.toUtf8().find("è"), std::string::npos);
    expectInSync("after the commit");
}

TEST_F(ViewFixture, FormattingByShortcutAndByRequestRestylesOnlyThroughTheModel) {
    open(everyKind());
    const std::string initial = documentToJson(editor->document());
    select({"p2", 0}, {"p2", 5});
    key(GDK_KEY_b, GDK_CONTROL_MASK);
    EXPECT_TRUE(editor->document().byId("p2")->text.hasAttributionAt(Attribution::bold(), 2));
    EXPECT_TRUE(boldAt(*view, 2, 2));

    // A bare caret is enough for the block commands below: they change the block the caret is in.
    // Each one works on the result of the one before, from heading to task to list item to quote,
    // and the id p2 survives them all.
    caret("p2", 1);
    ASSERT_TRUE(applyFormatCommand(*editor, FormatCommand::heading(2)));
    EXPECT_EQ(editor->document().byId("p2")->blockType(), "header2");
    EXPECT_TRUE(lineHasTag(*view, 2, 0, "b:header2"));
    ASSERT_TRUE(applyFormatCommand(*editor, FormatCommand::of(FormatCommand::Kind::ToggleTask)));
    EXPECT_EQ(editor->document().byId("p2")->kind, BlockKind::Task);
    expectInSync("task");
    ASSERT_TRUE(applyFormatCommand(*editor, FormatCommand::list(true)));
    EXPECT_EQ(editor->document().byId("p2")->kind, BlockKind::ListItem);
    ASSERT_TRUE(
        applyFormatCommand(*editor, FormatCommand::of(FormatCommand::Kind::ToggleBlockquote)));
    EXPECT_EQ(editor->document().byId("p2")->blockType(), "blockquote");
    const auto before = editor->document().size();
    ASSERT_TRUE(applyFormatCommand(*editor, FormatCommand::of(FormatCommand::Kind::InsertDivider)));
    // Only asks for growth, leaving open how many blocks the insertion adds around the divider.
    EXPECT_GT(editor->document().size(), before);
    expectInSync("divider");
    // Tab indents a list item through the key table.
    caret("l2", 0);
    key(GDK_KEY_Tab);
    EXPECT_EQ(editor->document().byId("l2")->indent, 1);
    expectInSync("indent");
    // Takes back the whole chain, from the indent to the bold at the start, so a command that left
    // something out of its undo would show up as a difference from the baseline.
    while (editor->canUndo()) {
        editor->undo();
    }
    EXPECT_EQ(documentToJson(editor->document()), initial);
    expectInSync("undone");
}

TEST_F(ViewFixture, ASwappedDocumentAndAScrolledViewStayInPlace) {
    // 200 paragraphs make the text much taller than the window, so the code block added after them
    // can be seen only by scrolling.
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 200; ++i) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8("line " + std::to_string(i))));
    }
    open(Document(blocks));
    Block code = *makeParagraph(AttributedText::fromUtf8("int main() { return 0; }"), "code", "c");
    code.metadata["codeLanguage"] = "cpp";
    blocks.push_back(std::make_shared<Block>(code));
    // The new document holds the same 200 block pointers plus one new block, so the swap is a
    // large shared prefix with a change at the very end.
    editor->replaceDocument(Document(blocks));
    expectInSync("after the swap");
    // The code block's corner controls move with the text when the view scrolls.
    window->remove();
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    window->add(*scroller);
    scroller->add(*view);
    // The view now sits inside the scroller, so it has to be shown and laid out again; the pump
    // gives GTK time for that before positions are read.
    window->show_all();
    gtk_test::pump(100);
    code::CodeBlockChrome* chrome = nullptr;
    for (Gtk::Widget* child : view->get_children()) {
        chrome = chrome ? chrome : dynamic_cast<code::CodeBlockChrome*>(child);
    }
    ASSERT_NE(chrome, nullptr);
    auto adjustment = scroller->get_vadjustment();
    // The adjustment holds the value down to its upper bound less one page, so asking for the
    // upper bound scrolls to the very end, where the code block is.
    adjustment->set_value(adjustment->get_upper());
    gtk_test::pump(100);
    int x = 0;
    int y = 0;
    // Turns the top left corner of the controls into scroller coordinates. A y from 0 up to the
    // scroller's height means they are in sight; controls left at their place from before the
    // scroll would fall outside.
    ASSERT_TRUE(chrome->translate_coordinates(*scroller, 0, 0, x, y));
    EXPECT_GE(y, 0);
    EXPECT_LT(y, scroller->get_allocated_height());
    window->remove();
    scroller->remove();
    // The view becomes the window's direct child again, as it was before the scroller took it.
    window->add(*view);
}

TEST_F(ViewFixture, TypingOverASelectionIsOneEdit) {
    open(everyKind());
    select({"p2", 1}, {"q1", 2});  // across two blocks
    const std::string before = documentToJson(editor->document());
    type("J");
    // "Hello" keeps its "H" and "Quoted" loses its first two letters, so "H", "J" and "oted" join
    // in p2, the block where the selection starts. q1 is merged away.
    EXPECT_EQ(editor->document().byId("p2")->text.toUtf8(), "HJoted");
    EXPECT_FALSE(editor->document().byId("q1"));
    expectInSync("typed over");
    // A single undo must bring back both blocks: the deletion and the typed letter count as one
    // step.
    key(GDK_KEY_z, GDK_CONTROL_MASK);
    EXPECT_EQ(documentToJson(editor->document()), before);
    expectInSync("undone");
}

TEST_F(ViewFixture, TypingIntoTheBufferEqualsSendingTheRequests) {
    open(Document({makeParagraph(AttributedText::fromUtf8("abc"), "paragraph", "p")}));
    Editor direct(Document({makeParagraph(AttributedText::fromUtf8("abc"), "paragraph", "p")}));
    // This editor has no view and receives requests directly, so the edit handlers are installed
    // before the first one is executed.
    installNoteEditHandlers(direct);
    auto buffer = view->get_buffer();
    // The interactive calls edit the buffer as a user would. With one paragraph, buffer offsets
    // equal block offsets: "abc" becomes "aXYbc", and erasing 3 to 4 then removes the "b", which
    // leaves "aXYc".
    buffer->insert_interactive(buffer->get_iter_at_offset(1), "XY");
    auto insert = std::make_shared<InsertTextRequest>();
    insert->position = {"p", 1};
    insert->text = "XY";
    direct.execute(insert);
    buffer->erase_interactive(buffer->get_iter_at_offset(3), buffer->get_iter_at_offset(4));
    auto erase = std::make_shared<DeleteContentRequest>();
    erase->start = {"p", 3};
    erase->end = {"p", 4};
    direct.execute(erase);
    EXPECT_EQ(documentToJson(editor->document()), documentToJson(direct.document()));
    EXPECT_EQ(editor->document().byId("p")->text.toUtf8(), "aXYc");
    expectInSync();
}

TEST_F(ViewFixture, TheTaskCheckBoxSendsCompletionAndCancellation) {
    open(everyKind());
    // The boxes by the state they show: open (t1), done (t2), cancelled (t3).
    std::vector<TaskStateCheckbox*> boxes(3, nullptr);
    for (Gtk::Widget* child : view->get_children()) {
        if (auto* box = dynamic_cast<TaskStateCheckbox*>(child)) {
            // The enum value serves as the index: 0 open, 1 done, 2 cancelled. The note has one
            // task in each state, so no box overwrites another.
            boxes[static_cast<int>(box->state())] = box;
        }
    }
    ASSERT_TRUE(boxes[0] && boxes[1] && boxes[2]);
    EXPECT_EQ(boxes[2]->get_accessible()->get_name(), "Task, planned but not done");
    // Delivers a press and then a release directly to the widget, without the window system.
    // gdk_event_free() drops a reference on the event's window, so the event must be given one of
    // its own by g_object_ref().
    auto click = [](Gtk::Widget& w) {
        for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* e = gdk_event_new(type);
            e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w.gobj())));
            e->button.button = 1;
            e->button.x = 5;
            e->button.y = 5;
            gtk_widget_event(w.gobj(), e);
            gdk_event_free(e);
        }
    };
    auto stateOf = [&](const std::string& id) {
        return taskCheckState(*editor->document().byId(id));
    };
    click(*boxes[0]);
    EXPECT_EQ(stateOf("t1"), TaskCheckState::done);
    click(*boxes[2]);  // a cancelled task becomes done in one edit
    EXPECT_EQ(stateOf("t3"), TaskCheckState::done);
    // One undo goes straight from done back to cancelled, which shows that no step in between was
    // recorded. It leaves t1 done, as that was an earlier edit.
    editor->undo();
    EXPECT_EQ(stateOf("t3"), TaskCheckState::cancelled);
    // The same widget stays and follows the model.
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return boxes[2]->state() == TaskCheckState::cancelled; }, 5000));
    EXPECT_EQ(boxes[2]->state(), TaskCheckState::cancelled);
    // The pointer is the one found before the click, so the box was kept and its accessible name
    // changed with the task.
    EXPECT_EQ(boxes[0]->get_accessible()->get_name(), "Task, done");
    expectInSync();
}

TEST_F(ViewFixture, ARightToLeftTaskHasItsCheckBoxAndIndentOnTheRight) {
    // The text starts with a right-to-left letter, and that first strong letter is what sets the
    // direction of the whole line.
    const auto hebrew = [](int indent, const char* id) {
        return makeTask(AttributedText::fromUtf8("\u05E7\u05E0\u05D4 \u05D7\u05DC\u05D1"), false,
                        indent, id);
    };
    open(Document({
        makeTask(AttributedText::fromUtf8("Buy milk"), false, 0, "ltr"),
        makeTask(AttributedText::fromUtf8("Buy bread"), false, 1, "ltr1"),
        hebrew(0, "rtl"),
        hebrew(1, "rtl1"),
    }));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // Counts the check boxes that have a real size. A GTK widget that has not been laid
            // out reports a width of 1, so positions are read only once all four boxes are wider
            // than that.
            int laid = 0;
            for (Gtk::Widget* child : view->get_children()) {
                laid += dynamic_cast<TaskStateCheckbox*>(child) != nullptr &&
                        child->get_allocated_width() > 1;
            }
            return laid == 4;
        },
        5000));
    // Where each line's first character (its check box) is drawn.
    const auto box = [&](int line) {
        // The rectangle is in buffer coordinates, so boxes on different lines can be compared with
        // each other.
        Gdk::Rectangle r;
        view->get_iter_location(view->get_buffer()->get_iter_at_line(line), r);
        return r;
    };
    const int width = view->get_allocated_width();
    EXPECT_LT(box(0).get_x(), width / 2) << "a left-to-right task starts at the left";
    EXPECT_GT(box(2).get_x(), width / 2) << "a right-to-left task starts at the right";
    // The indent is taken from the edge the task starts at.
    const int ltrIndent = box(1).get_x() - box(0).get_x();
    EXPECT_GT(ltrIndent, 0);
    // Compares right edges, because a right-to-left task is indented from that side. If the right
    // edges stood at 600 and 576, the indent would be 24, and the left-to-right pair would have to
    // differ by 24 too.
    const int rtlIndent =
        (box(2).get_x() + box(2).get_width()) - (box(3).get_x() + box(3).get_width());
    EXPECT_EQ(rtlIndent, ltrIndent) << "the right-to-left indent goes in from the right";

    // Typing the other script into a task turns it round.
    auto insert = std::make_shared<InsertTextRequest>();
    // Offsets in a request count the block's text only, without the check box character, so 0 is
    // just before "Buy bread". The inserted letter becomes the first strong one and turns the line
    // round, although the Latin text after it stays.
    insert->position = {"ltr1", 0};
    insert->text = "\u05D0 ";
    editor->execute(insert);
    // Both tasks have indent 1, so their boxes must end at the same right edge. The new layout may
    // take some turns of the main loop, hence the wait.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return box(1).get_x() + box(1).get_width() == box(3).get_x() + box(3).get_width(); },
        5000))
        << "stands where the other indented right-to-left task does";
}

TEST_F(ViewFixture, CopyOfALockedNoteLeavesTheClipboardAlone) {
    bool hidden = true;
    DocumentViewHooks hooks;
    // Captures the flag by reference, so setting it to false further down changes the answer
    // without opening the note again.
    hooks.contentHidden = [&hidden] { return hidden; };
    open(everyKind(), hooks);
    auto clipboard = Gtk::Clipboard::get();
    // A known text to start from: if a blocked copy wrote anything at all, even an empty text,
    // this would be gone.
    clipboard->set_text("before");
    select({"p2", 0}, {"p2", 5});
    // These are the signals that GTK's own copy and cut keys emit on a text view, so the test
    // takes the same route as the shortcuts. The cut must also leave "Hello" in the model.
    g_signal_emit_by_name(view->gobj(), "copy-clipboard");
    g_signal_emit_by_name(view->gobj(), "cut-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "before");
    EXPECT_EQ(editor->document().byId("p2")->text.toUtf8(), "Hello");
    hidden = false;
    g_signal_emit_by_name(view->gobj(), "copy-clipboard");
    EXPECT_EQ(clipboard->wait_for_text(), "Hello");

    // Whole blocks copied from the note paste back as blocks.
    select({"t1", 0}, {"t2", 9});
    g_signal_emit_by_name(view->gobj(), "copy-clipboard");
    // The HTML on the clipboard carries a marker attribute for the note's own blocks; the paste
    // below gets a task back, which plain text alone would not describe.
    EXPECT_NE(clipboard->wait_for_contents("text/html")
                  .get_data_as_string()
                  .find("data-kestrova-document"),
              std::string::npos);
    caret("p3", 3);
    const auto before = editor->document().size();
    g_signal_emit_by_name(view->gobj(), "paste-clipboard");
    // The clipboard's contents can arrive later, so the test waits for the document to grow. A
    // wait that runs out is caught by the size check that follows.
    gtk_test::pumpUntil([&] { return editor->document().size() > before; }, 2000);
    const auto& doc = editor->document();
    // Worked through: the note has 19 blocks, so p3 is at index 18 and takes the first copied line
    // after "End". The second copied line becomes a new block at index 19 and is still a task.
    ASSERT_GT(doc.size(), before);
    // The first pasted line joins the text at the caret; the second arrives as a task.
    EXPECT_EQ(doc.at(before - 1)->text.toUtf8(), "EndOpen task");
    EXPECT_EQ(doc.at(before)->kind, BlockKind::Task);
    EXPECT_EQ(doc.at(before)->text.toUtf8(), "Done task");
    expectInSync("after pasting blocks");
}

TEST_F(ViewFixture, LinksOpenByTheirScheme) {
    std::vector<std::string> external;
    std::vector<std::string> internal;
    std::vector<std::string> asked;
    DocumentViewHooks hooks;
    hooks.openExternal = [&](const std::string& url) { external.push_back(url); };
    hooks.openInternalLink = [&](const std::string& url) { internal.push_back(url); };
    // Answering false refuses the link, so a url sent here must turn up in "asked" and in neither
    // of the other two lists.
    hooks.confirmUnknownLink = [&](const std::string& url) {
        asked.push_back(url);
        return false;
    };
    // "mail" and "site" were linked without a scheme: they open as mail and as a web page.
    AttributedText text = AttributedText::fromUtf8("web note file mail site");
    text.addAttribution(Attribution::link("https://example.org"), 0, 3);
    text.addAttribution(Attribution::link("kestrova://thought/4"), 4, 8);
    text.addAttribution(Attribution::link("file:///etc/passwd"), 9, 13);
    text.addAttribution(Attribution::link("me@example.org"), 14, 18);
    text.addAttribution(Attribution::link("example.com/page"), 19, 23);
    open(Document({makeParagraph(text, "paragraph", "p")}), hooks);
    // The clicks below are meant to follow links, not to place a caret for editing.
    view->set_editable(false);
    gtk_test::pump(30);
    // Each offset is the second letter of one of the five words, so each click lands inside a
    // different link.
    for (int offset : {1, 5, 10, 15, 20}) {
        Gdk::Rectangle r;
        view->get_iter_location(view->get_buffer()->get_iter_at_offset(offset), r);
        int wx = 0;
        int wy = 0;
        // Text positions are in buffer coordinates and mouse events in window coordinates. The
        // point is moved 2 pixels in and to half the line's height so that it falls on the letter
        // and not on its edge.
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, r.get_x() + 2,
                                      r.get_y() + r.get_height() / 2, wx, wy);
        GdkEvent* e = gdk_event_new(GDK_BUTTON_RELEASE);
        e->button.window =
            GDK_WINDOW(g_object_ref(view->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
        e->button.button = 1;
        e->button.x = wx;
        e->button.y = wy;
        gtk_widget_event(GTK_WIDGET(view->gobj()), e);
        gdk_event_free(e);
    }
    EXPECT_EQ(external, (std::vector<std::string>{"https://example.org", "mailto:me@example.org",
                                                  "https://example.com/page"}));
    EXPECT_EQ(internal, std::vector<std::string>{"kestrova://thought/4"});
    EXPECT_EQ(asked, std::vector<std::string>{"file:///etc/passwd"});
}

TEST_F(ViewFixture, AnAudioTranscriptionIsNotOnThisPlatform) {
    std::vector<std::string> messages;
    DocumentViewHooks hooks;
    hooks.showMessage = [&](const std::string& m) { messages.push_back(m); };
    open(everyKind(), hooks);
    // Finds buttons by structure, an event box around a box, and clicks every one it meets. The
    // exact comparison at the end therefore also shows that no other button found this way sends a
    // message.
    for (Gtk::Widget* child : view->get_children()) {
        auto* events = dynamic_cast<Gtk::EventBox*>(child);
        auto* box = events ? dynamic_cast<Gtk::Box*>(events->get_child()) : nullptr;
        // A child of another shape gives a null box, and the empty vector then makes the loop do
        // nothing.
        for (Gtk::Widget* item : box ? box->get_children() : std::vector<Gtk::Widget*>{}) {
            if (auto* button = dynamic_cast<Gtk::Button*>(item)) {
                button->clicked();
            }
        }
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Coming soon to Linux"});
}

TEST_F(ViewFixture, LayoutAnswersRoundTripThroughTheBuffer) {
    open(everyKind());
    // A selection over three blocks covers at least one rectangle per line.
    const auto rects = view->selectionRects({{"h1", 1}, {"p2", 3}});
    EXPECT_GE(rects.size(), 3u);
    for (std::size_t i = 1; i < rects.size(); ++i) {
        // Strictly growing y values mean that the rectangles run from top to bottom and that no
        // two start at the same height.
        EXPECT_GT(rects[i].y, rects[i - 1].y);
    }
    // The point at a position's caret rectangle gives that position back.
    caret("p2", 3);
    gtk_test::pump(10);
    const auto caretRect = view->caretRect();
    ASSERT_TRUE(caretRect);
    // One pixel right of the caret's left edge and at half its height, so the point is clearly on
    // the caret's line and still nearest to offset 3.
    EXPECT_EQ(view->positionAt(caretRect->x + 1, caretRect->y + caretRect->height / 2),
              (DocumentPosition{"p2", 3}));
    // Overlays draw without touching the document.
    const std::string before = bufferText();
    view->setDropLine(40.0);
    view->setSpotlight(std::string("p2"));
    // Gives the view time to draw with both overlays set before they are cleared; the buffer text
    // is compared only after that.
    gtk_test::pump(30);
    view->setDropLine(std::nullopt);
    view->setSpotlight(std::nullopt);
    EXPECT_EQ(bufferText(), before);
}

TEST_F(ViewFixture, ARightClickSelectsTheWordUnderThePointer) {
    open(Document({makeParagraph(AttributedText::fromUtf8("one two three"), "paragraph", "p")}));
    Gdk::Rectangle r;
    // Offset 5 is the "w" of "two". The word runs from 4 to 7, which is the selection expected
    // below although nothing was selected before the click.
    view->get_iter_location(view->get_buffer()->get_iter_at_offset(5), r);
    int wx = 0;
    int wy = 0;
    view->buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, r.get_x() + 1,
                                  r.get_y() + r.get_height() / 2, wx, wy);
    GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
    e->button.window = GDK_WINDOW(g_object_ref(view->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
    e->button.button = 3;
    e->button.x = wx;
    e->button.y = wy;
    // A newly made event names no pointer device, and GTK looks at the device of the event that
    // opens a menu, so the seat's pointer is filled in.
    gdk_event_set_device(
        e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(GTK_WIDGET(view->gobj()), e);
    gdk_event_free(e);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return editor->selection() &&
                   *editor->selection() == DocumentSelection{{"p", 4}, {"p", 7}};
        },
        5000));
    ASSERT_TRUE(editor->selection());
    EXPECT_EQ(*editor->selection(), (DocumentSelection{{"p", 4}, {"p", 7}}));
    // Close the context menu the click opened.
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        // The list of top-level windows also holds the test's own window, so the type hint picks
        // out only the popup menu.
        if (w->get_type_hint() == Gdk::WINDOW_TYPE_HINT_POPUP_MENU) {
            w->hide();
        }
    }
}

// Every character's tags as names; a tag without a name by the colour it gives.
std::vector<std::vector<std::string>> tagsByOffset(DocumentView& view) {
    // The outer index is the character offset and each entry holds that character's tag names. Two
    // views have separate tag objects, so names are compared and not pointers.
    std::vector<std::vector<std::string>> out;
    auto buffer = view.get_buffer();
    for (auto it = buffer->begin(); it != buffer->end(); it.forward_char()) {
        std::vector<std::string> names;
        for (const auto& tag : it.get_tags()) {
            std::string name = tag->property_name().get_value();
            if (name.empty()) {
                // Tags without a name would all look alike, so the foreground colour tells them
                // apart, and a run still in the old theme's colour shows up as a difference.
                name = "anonymous " + tag->property_foreground_rgba().get_value().to_string();
            }
            names.push_back(name);
        }
        // GTK returns tags by priority, which depends on the order in which each table created
        // them; sorting removes that difference between two views.
        std::sort(names.begin(), names.end());
        out.push_back(std::move(names));
    }
    return out;
}

// A theme change leaves plain lines' tags where they are (their looks change in place) and
// re-tags styled runs and code: the text ends up tagged as a view opened in that theme tags it.
TEST_F(ViewFixture, AThemeChangeTagsTheTextAsAViewOpenedInThatTheme) {
    // Runs in both directions, so a tag that is updated only on the way to dark would still be
    // found.
    for (auto [from, to] :
         {std::pair{design::AppThemeMode::softWhite, design::AppThemeMode::softDark},
          std::pair{design::AppThemeMode::softDark, design::AppThemeMode::softWhite}}) {
        design::ThemeRuntime::instance().apply(from, false);
        Editor switched(everyKind());
        // This view must exist before the second apply(), since it is the one that lives through
        // the switch. The other is built afterwards and has only known the new theme.
        DocumentView before(switched);
        design::ThemeRuntime::instance().apply(to, false);
        Editor fresh(everyKind());
        DocumentView opened(fresh);
        // The texts are compared first because the tag lists are matched by offset and mean little
        // if the characters differ.
        EXPECT_EQ(before.get_buffer()->get_text(), opened.get_buffer()->get_text());
        EXPECT_EQ(tagsByOffset(before), tagsByOffset(opened));
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// A note opened plain that an edit styles afterwards still has that run re-tagged.
TEST_F(ViewFixture, AThemeChangeReTagsARunStyledAfterThePlainNoteOpened) {
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    open(Document({makeParagraph(AttributedText::fromUtf8("plain words"), "paragraph", "p"),
                   makeParagraph(AttributedText::fromUtf8("more words"), "paragraph", "q")}));
    // Selects "more" in the second paragraph, so the note gets its first styled run after the view
    // was opened.
    select({"q", 0}, {"q", 4});
    key(GDK_KEY_b, GDK_CONTROL_MASK);
    ASSERT_TRUE(editor->document().byId("q")->text.hasAttributionAt(Attribution::bold(), 1));
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    // Starts from the document as edited, bold included, so the two views differ only in whether
    // they saw the theme change.
    Editor fresh(editor->document());
    DocumentView opened(fresh);
    EXPECT_EQ(tagsByOffset(*view), tagsByOffset(opened));
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// A code block shows its rounded box in both themes: inside it the page is tinted, a few pixels
// outside it is not.
TEST_F(ViewFixture, CodeBlocksShowTheirBoxInEveryTheme) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        // Adds the theme's number to any failure message, as both passes run the same checks.
        SCOPED_TRACE(static_cast<int>(mode));
        design::ThemeRuntime::instance().apply(mode, false);
        Block code = *makeParagraph(AttributedText::fromUtf8("x = 1"), "code", "c1");
        Editor shown(
            Document({makeParagraph(AttributedText::fromUtf8("Before"), "paragraph", "p"),
                      std::make_shared<Block>(code),
                      makeParagraph(AttributedText::fromUtf8("After"), "paragraph", "q")}));
        DocumentView view(shown);
        view.set_size_request(640, -1);
        // Rendering comes before the block's rectangle is asked for, because this view was never
        // shown in a window and gets its layout from being rendered.
        auto image = design::gallery::render(view, 640, 300);
        ASSERT_TRUE(image);
        const auto box = view.blockRectOf("c1");
        ASSERT_TRUE(box);
        auto pixel = [&](int x, int y) {
            // Rows are found by the row stride, which may include padding, and columns by the
            // channel count, which is 4 when there is an alpha channel. With a stride of 2560 and
            // 4 channels, pixel (2, 1) starts at byte 2568. Alpha is not compared.
            const guint8* p =
                image->get_pixels() + y * image->get_rowstride() + x * image->get_n_channels();
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        // Right of the text and left of the corner controls, mid-height; and the same column
        // in the paragraph above.
        const int x = static_cast<int>(box->x + box->width / 2);
        // Four pixels above the block's lower edge, so the sample is still inside the box; the
        // other one is taken four pixels from the top of the image, in the same column.
        const auto inside = pixel(x, static_cast<int>(box->y + box->height - 4));
        const auto outside = pixel(x, 4);
        EXPECT_NE(inside, outside);
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

TEST_F(ViewFixture, ScreenshotsInTheLightAndDarkThemes) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        Editor shown(everyKind());
        DocumentView view(shown);
        view.set_size_request(640, -1);
        auto image = design::gallery::render(view, 640, 900);
        ASSERT_TRUE(image);
        const auto name =
            std::string("editor-") + (mode == design::AppThemeMode::softDark ? "dark" : "light");
        // Only checks that the picture was written. No pixels are compared, so the images are for
        // a person to look at, one file for each theme.
        EXPECT_TRUE(std::filesystem::exists(design::gallery::saveArtifact(image, name)));
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
