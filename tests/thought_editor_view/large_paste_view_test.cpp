// A paste of many lines in the view: the document takes all of it at once, the buffer catches up
// in slices between frames, and whatever needs the lines not shown yet (an edit, undo, a caret
// sent there) brings them in first.
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <utility>

#include "document/body_json.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/view/ui/paste_preparer.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

// `longer` words more on each line: a paste big enough to be read on a thread in fewer lines.
std::string manyLines(int n, int longer = 0) {
    std::string more;
    for (int i = 0; i < longer; ++i) {
        more += " and more";
    }
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += (i > 0 ? "\n" : "") + ("pasted line " + std::to_string(i) + " with a few words");
        text += more;
    }
    return text;
}

Document shortNote() {
    return Document({makeParagraph(AttributedText::fromUtf8("Title"), "header1"),
                     makeParagraph(AttributedText::fromUtf8("before after")),
                     makeTask(AttributedText::fromUtf8("a task"), false),
                     makeParagraph(AttributedText::fromUtf8("last line"))});
}

class LongPaste : public ViewFixture {
  protected:
    // Scrolling itself, as in the sliced load's test: at full height the virtual display may
    // refuse a pixmap for thousands of lines.
    void openScrolling(Document document) {
        open(std::move(document));
        window->remove();
        scroller = std::make_unique<Gtk::ScrolledWindow>();
        scroller->add(*view);
        window->add(*scroller);
        window->show_all();
        view->grab_focus();
        gtk_test::pump(20);
    }
    void TearDown() override {
        if (scroller) {
            window->remove();
            scroller->remove();
        }
        view.reset();
        ViewFixture::TearDown();
    }
    // Pastes `lines` lines into "before after" between its two words.
    void pasteIntoSecondLine(int lines) {
        caret(editor->document().at(1)->id, 7);
        auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
        paste->text = manyLines(lines);
        paste->parseMarkdown = true;
        editor->execute(paste);
    }
    void untilFilled() {
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 120000));
    }
    int bufferCaretLine() const { return view->get_buffer()->get_insert()->get_iter().get_line(); }

    std::unique_ptr<Gtk::ScrolledWindow> scroller;
};

TEST_F(LongPaste, FillsInSlicesWhileTheDocumentHoldsAllOfItAndEndsWithTheCaretAtItsEnd) {
    openScrolling(shortNote());
    pasteIntoSecondLine(3000);
    const Document& doc = editor->document();
    ASSERT_EQ(doc.size(), 3003u);
    EXPECT_EQ(doc.at(1)->text.toUtf8(), "before pasted line 0 with a few words");
    EXPECT_EQ(doc.at(3000)->text.toUtf8(), "pasted line 2999 with a few wordsafter");
    // The document has all of it at once; the buffer only its top, the lines below the paste
    // already where they belong.
    EXPECT_TRUE(view->binding().loading());
    const int shown = view->get_buffer()->get_line_count();
    EXPECT_GT(shown, 4);
    EXPECT_LT(shown, 3003);
    const auto [lastStart, lastEnd] = view->binding().lineRange(shown - 1);
    EXPECT_EQ(view->get_buffer()->get_slice(lastStart, lastEnd, true), "last line");
    // The caret waits at the end of what is shown of the paste (the task and the last line
    // follow) rather than pulling the rest in at once.
    EXPECT_EQ(bufferCaretLine(), shown - 3);

    untilFilled();
    expectInSync("after the slices");
    EXPECT_EQ(bufferCaretLine(), 3000);
    EXPECT_EQ(view->get_buffer()->get_insert()->get_iter().get_line_offset(), 33);
    // And the view scrolled down to it, once GTK laid out the lines it lands among.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto caret = view->caretRect();
            int top = 0;
            int height = 0;
            view->get_line_yrange(view->get_buffer()->get_insert()->get_iter(), top, height);
            return caret && height > 0 && caret->y >= 0 &&
                   caret->y + caret->height <= view->get_allocated_height() &&
                   scroller->get_vadjustment()->get_value() > 1000;
        },
        10000))
        << "scrolled to " << scroller->get_vadjustment()->get_value();
}

// A view that scrolls itself lays out a screen of a slice and leaves the rest to GTK's layout
// idle: the slices go in ahead of that idle, so a long paste is in the buffer before GTK lays its
// lines out. Behind it, each slice waited for the layout of all the lines before it.
TEST_F(LongPaste, InAViewThatScrollsItselfTheSlicesGoInAheadOfGtksLayout) {
    openScrolling(shortNote());
    pasteIntoSecondLine(6000);
    ASSERT_TRUE(view->binding().loading());
    std::optional<bool> loadingAtLayoutTurn;
    Glib::signal_idle().connect_once([&] { loadingAtLayoutTurn = view->binding().loading(); },
                                     GTK_TEXT_VIEW_PRIORITY_VALIDATE);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return loadingAtLayoutTurn.has_value(); }, 60000));
    EXPECT_FALSE(*loadingAtLayoutTurn);
    expectInSync("after the slices");
}

TEST_F(LongPaste, AnEditUndoOrFarCaretWhileItFillsBringsTheRestInFirst) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"typing lands at the paste's end", [this] { type("xy"); },
         [this] {
             EXPECT_EQ(editor->document().at(3000)->text.toUtf8(),
                       "pasted line 2999 with a few wordsxyafter");
         }},
        {"undo takes the whole paste back", [this] { editor->undo(); },
         [this] {
             EXPECT_EQ(editor->document().size(), 4u);
             EXPECT_EQ(editor->document().at(1)->text.toUtf8(), "before after");
         }},
        {"a caret sent past the shown part stands on its line",
         [this] { caret(editor->document().at(2500)->id, 3); },
         [this] {
             EXPECT_EQ(bufferCaretLine(), 2500);
             EXPECT_EQ(view->get_buffer()->get_insert()->get_iter().get_line_offset(), 3);
         }},
    };
    for (const auto& c : cases) {
        openScrolling(shortNote());
        pasteIntoSecondLine(3000);
        ASSERT_TRUE(view->binding().loading()) << c.what;
        c.act();
        EXPECT_FALSE(view->binding().loading()) << c.what;
        expectInSync(c.what);
        c.check();
        TearDown();
        scroller.reset();
    }
}

// A long text paste is read into blocks off the main loop and lands on a later turn; a short
// paste given meanwhile waits behind it, so the two land in the order they were made.
TEST_F(LongPaste, ALongTextPasteReadOffTheLoopLandsBeforeAShortOneGivenAfterIt) {
    openScrolling(shortNote());
    caret(editor->document().at(1)->id, 7);
    const std::size_t steps = editor->historySize();
    view->pasteText(manyLines(40000), true);  // past the size read on a thread
    view->pasteText(" and the short one", true);
    EXPECT_TRUE(view->pastePending());
    EXPECT_EQ(editor->document().size(), 4u);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->pastePending(); }, 60000));
    const Document& doc = editor->document();
    ASSERT_EQ(doc.size(), 40003u);
    EXPECT_EQ(doc.at(1)->text.toUtf8(), "before pasted line 0 with a few words");
    EXPECT_EQ(doc.at(40000)->text.toUtf8(),
              "pasted line 39999 with a few words and the short oneafter");
    EXPECT_EQ(editor->historySize(), steps + 2);
    untilFilled();
    expectInSync("after both pastes");

    editor->undo();
    editor->undo();  // each paste is one step
    EXPECT_EQ(editor->document().size(), 4u);
    EXPECT_EQ(editor->document().at(1)->text.toUtf8(), "before after");

    // Landing what is pending at once (a close) waits for the read.
    view->pasteText(manyLines(40000), true);
    view->landPendingPastes();
    EXPECT_FALSE(view->pastePending());
    EXPECT_EQ(editor->document().size(), 40003u);
}

// A pasted paragraph past a segment's bound takes several buffer lines: the slices after it
// must go in below all of them, inside the note as at its end.
TEST_F(LongPaste, ALongParagraphInsideThePasteKeepsBufferAndSavedBodyExact) {
    struct Case {
        const char* what;
        std::size_t longAt;     // the long line's place in the paste (0: joins the caret's line)
        std::size_t longChars;  // past 256 K it goes in by pieces
        bool longFirst;         // the line joining the caret's is long too
        bool atTheEnd;          // pasted at the end of the note's last line
        bool typeAtOnce;        // typed into before the fill ends
    };
    const std::vector<Case> cases = {
        {"segments inside the note", 10, 20000, false, false, false},
        {"segments in the line pasted into", 0, 20000, false, false, false},
        {"pieces inside the note", 10, 300000, false, false, false},
        {"pieces ending the note", 10, 300000, false, true, false},
        {"pieces ending the note, typed into at once", 10, 300000, false, true, true},
        {"pieces right after a line pasted into that grew segments", 1, 300000, true, true, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pasted;
        for (int i = 0; i < 3000; ++i) {
            pasted.push_back("pasted line " + std::to_string(i) + " with a few words");
        }
        std::string longLine;
        while (longLine.size() < c.longChars) {
            longLine += "words of a long paragraph ";
        }
        longLine.resize(c.longChars - 1);
        longLine += 'z';
        pasted[c.longAt] = longLine;
        if (c.longFirst) {
            pasted[0] = longLine.substr(0, 10000);
        }
        std::string text;
        for (const auto& line : pasted) {
            text += (text.empty() ? "" : "\n") + line;
        }
        std::vector<std::string> expected = {"Title"};
        if (c.atTheEnd) {
            expected.insert(expected.end(), {"before after", "a task", "last line" + pasted[0]});
        } else {
            expected.push_back("before " + pasted[0]);
        }
        expected.insert(expected.end(), pasted.begin() + 1, pasted.end() - 1);
        expected.push_back(pasted.back() + (c.typeAtOnce ? "xy" : "") +
                           (c.atTheEnd ? "" : "after"));
        if (!c.atTheEnd) {
            expected.insert(expected.end(), {"a task", "last line"});
        }

        openScrolling(shortNote());
        caret(editor->document().at(c.atTheEnd ? 3 : 1)->id, c.atTheEnd ? 9 : 7);
        auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
        paste->text = text;
        paste->parseMarkdown = true;
        editor->execute(paste);
        // Still the paste's own fill, not a whole reload after a miscount.
        ASSERT_TRUE(view->binding().pasteFrontier()) << c.what;
        if (c.typeAtOnce) {
            type("xy");
        }
        untilFilled();
        expectInSync(c.what);
        const std::size_t longBlock = (c.atTheEnd ? 3 : 1) + c.longAt;
        EXPECT_GT(view->binding().linesOf(editor->document().at(longBlock)->id), 1) << c.what;
        const auto caretAt =
            view->binding().positionAt(view->get_buffer()->get_insert()->get_iter());
        EXPECT_EQ(caretAt, editor->selection()->extent) << c.what;

        const Document saved = documentFromJson(documentToJson(editor->document()));
        ASSERT_EQ(saved.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(saved.at(i)->text.toUtf8(), expected[i]) << c.what << " block " << i;
        }
        TearDown();
        scroller.reset();
    }
}

TEST_F(LongPaste, ClosingWhileItFillsLeavesNothingToRunAndTheDocumentWhole) {
    openScrolling(shortNote());
    pasteIntoSecondLine(3000);
    ASSERT_TRUE(view->binding().loading());
    window->remove();
    scroller->remove();
    scroller.reset();
    view.reset();
    gtk_test::pump(50);
    EXPECT_EQ(editor->document().size(), 3003u);
}

// The view takes a long paste's inserts as one run: a code block among them still gets its
// corner controls, in the turn's paste and in one read on a thread alike.
TEST_F(LongPaste, ACodeBlockInsideALongPasteGetsItsChrome) {
    const auto chromes = [this] {
        int n = 0;
        for (Gtk::Widget* child : view->get_children()) {
            n += dynamic_cast<code::CodeBlockChrome*>(child) != nullptr ? 1 : 0;
        }
        return n;
    };
    // The second is read on a thread: over a megabyte, in long lines so that the sanitizer build
    // gets through it.
    for (const auto& [lines, longer] : {std::pair{3000, 0}, std::pair{8000, 12}}) {
        openScrolling(shortNote());
        caret(editor->document().at(1)->id, 7);
        const int half = lines / 2;
        const std::string paste =
            manyLines(half, longer) + "\n```\nint main() {}\n```\n" + manyLines(half, longer);
        ASSERT_EQ(paste.size() >= PastePreparer::kPreparedBytes, longer > 0);
        view->pasteText(paste, true);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->pastePending(); }, 60000)) << lines;
        const Document& doc = editor->document();
        ASSERT_TRUE(doc.at(static_cast<std::size_t>(half) + 1)->isCodeBlock()) << lines;
        EXPECT_EQ(chromes(), 1) << lines;
        untilFilled();
        expectInSync("after a paste with code");
        // A second long paste without code adds none.
        view->pasteText(manyLines(lines, longer), true);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->pastePending(); }, 60000)) << lines;
        EXPECT_EQ(chromes(), 1) << lines;
        untilFilled();
        expectInSync("after a paste without code");
        TearDown();
        scroller.reset();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
