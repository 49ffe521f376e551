// Paragraphs far longer than a screen: the view shows them as several buffer lines (display
// segments) while the document keeps one block, so no layout covers more than one segment; the
// segments a load or a paste adds are shown a few per turn of the main loop.
#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>

#include <vector>

#include "document/body_json.h"
#include "support/slow_frames.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

std::u32string repeated(std::u32string_view unit, std::size_t times) {
    std::u32string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

TEST(SegmentJoins, KeepEverySegmentInBoundsAndNeverSplitACluster) {
    struct Case {
        const char* what;
        std::u32string chars;
        std::size_t cluster;  // every segment holds whole units of this many characters
    };
    const std::vector<Case> cases = {
        {"ascii token", repeated(U"abcdefghij", 10), 1},
        {"accents", repeated(U"e\u0301", 50), 2},
        {"family emoji", repeated(U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 20), 5},
        {"flags", repeated(U"\U0001F1E9\U0001F1EA", 50), 2},
        {"skin tones", repeated(U"\U0001F44D\U0001F3FD", 50), 2},
    };
    for (const auto& c : cases) {
        const auto joins = segmentJoins(c.chars, 16);
        ASSERT_FALSE(joins.empty()) << c.what;
        std::size_t start = 0;
        for (const std::size_t join : joins) {
            EXPECT_GT(join, start) << c.what;
            EXPECT_LE(join - start, 16u) << c.what;
            EXPECT_EQ(join % c.cluster, 0u) << c.what << " at " << join;
            start = join;
        }
        EXPECT_LE(c.chars.size() - start, 16u) << c.what;
    }
    // A space near the bound is where a join goes; a short text has none.
    EXPECT_EQ(segmentJoins(std::u32string(60, U'a') + U" " + std::u32string(20, U'b'), 64),
              std::vector<std::size_t>{61});
    EXPECT_TRUE(segmentJoins(U"short", 16).empty());
    EXPECT_TRUE(segmentJoins(std::u32string(kSegmentChars, U'x')).empty());
    EXPECT_EQ(segmentJoins(std::u32string(kSegmentChars + 1, U'x')).size(), 1u);
}

std::u32string mixedLine(std::size_t chars) {
    // Letters, accents, CJK and an emoji outside the BMP (two UTF-16 units), spaces now and then.
    const std::u32string unit = U"abcd\u00e9f\u65e5g\U0001F44Dhijklmnopqrstuv wxyz0123456789";
    std::u32string out;
    while (out.size() < chars) {
        out += unit;
    }
    out.resize(chars);
    return out;
}

class LongLineFixture : public ViewFixture {
  protected:
    void openLine(const std::u32string& line) {
        open(Document({makeParagraph(AttributedText::fromUtf8("before")),
                       makeParagraph(AttributedText::fromUtf8(toUtf8(line))),
                       makeParagraph(AttributedText::fromUtf8("after"))}));
        lineId = editor->document().at(1)->id;
        // In a scroller, as the page holds it: a window as tall as the whole line is refused.
        window->remove();
        scroller = std::make_unique<Gtk::ScrolledWindow>();
        scroller->add(*view);
        window->add(*scroller);
        window->show_all();
        view->grab_focus();
    }
    void TearDown() override {
        if (scroller && view) {
            scroller->remove();
            window->remove();
            window->add(*view);
        }
        ViewFixture::TearDown();
        scroller.reset();
    }
    const std::u16string& text16() const { return editor->document().at(1)->text.text; }
    // The line's character where buffer line `bufferLine` (a segment) begins.
    std::size_t segmentStart(int bufferLine) const {
        const auto at =
            view->binding().positionAt(view->get_buffer()->get_iter_at_line(bufferLine));
        return utf16ToChars(text16(), at->offset);
    }
    void caretAtChar(std::size_t c) { caret(lineId, charsToUtf16(text16(), c)); }
    bool settled() {
        // The sanitizers' build shows each segment in many times the normal turn.
        return gtk_test::pumpUntil([&] { return !view->binding().revealing(); },
                                   gtk_test::kSanitizerBuild ? 270000 : 120000);
    }
    std::size_t longestBufferLine() const {
        auto buffer = view->get_buffer();
        int longest = 0;
        for (int line = 0; line < buffer->get_line_count(); ++line) {
            longest = std::max(longest, buffer->get_iter_at_line(line).get_chars_in_line());
        }
        return static_cast<std::size_t>(longest);
    }
    std::string lineId;
    std::unique_ptr<Gtk::ScrolledWindow> scroller;
};

TEST_F(LongLineFixture, EditsAtAndAcrossSegmentJoinsKeepTheLineExactForCopyAndSave) {
    std::u32string expected = mixedLine(200000);
    openLine(expected);
    ASSERT_TRUE(settled());
    ASSERT_GT(view->binding().linesOf(lineId), 40);
    EXPECT_LE(longestBufferLine(), kSegmentChars + 1);
    expectInSync("open");

    // Backspace at the start of a later segment takes the character before the join.
    const std::size_t join = segmentStart(2);
    ASSERT_GT(join, 0u);
    caretAtChar(join);
    key(GDK_KEY_BackSpace);
    expected.erase(join - 1, 1);
    // Delete at the end of the earlier segment takes the character after it.
    auto buffer = view->get_buffer();
    auto segmentEnd = buffer->get_iter_at_line(1);
    segmentEnd.forward_to_line_end();
    buffer->place_cursor(segmentEnd);
    gtk_test::pump(5);
    key(GDK_KEY_Delete);
    expected.erase(join - 1, 1);
    EXPECT_EQ(text16(), modelTextOf(expected));

    // Typing in the middle, and a selection across the next join typed over.
    caretAtChar(100000);
    type("XY");
    expected.insert(100000, U"XY");
    const std::size_t next = segmentStart(3);
    select({lineId, charsToUtf16(text16(), next - 5)}, {lineId, charsToUtf16(text16(), next + 5)});
    type("Q");
    expected.replace(next - 5, 10, U"Q");
    EXPECT_EQ(text16(), modelTextOf(expected));
    expectInSync("after the edits");
    EXPECT_LE(longestBufferLine(), kSegmentChars + 1);

    // The buffer positions map back to the same characters: the caret stands after the "Q".
    EXPECT_EQ(editor->selection()->extent,
              (DocumentPosition{lineId, charsToUtf16(text16(), next - 4)}));
    // A copy of the whole line carries no break from the joins.
    select({lineId, 0}, {lineId, text16().size()});
    g_signal_emit_by_name(view->gobj(), "copy-clipboard");
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), toUtf8(expected));
    // Undo brings the original back, segment joins and all.
    while (editor->canUndo()) {
        editor->undo();
    }
    EXPECT_EQ(text16(), modelTextOf(mixedLine(200000)));
    expectInSync("after undo");
}

TEST_F(LongLineFixture, AFiveMegabyteLineOpensInSegmentsShownAFewPerTurnWhileTheViewAnswers) {
    // Each turn's frame takes the sanitizers' build many times longer, and showing 1,280 segments
    // one per turn outlasts any bound: there it opens an eighth of the line (still three hidden
    // pieces and 160 segments); the normal build opens all of it.
    constexpr std::size_t kLineChars = 5 * 1024 * 1024 / (gtk_test::kSanitizerBuild ? 8 : 1);
    openLine(std::u32string(kLineChars, U'x'));
    // The line goes in over several turns, then its segments are shown a few per turn.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 120000));
    ASSERT_TRUE(view->binding().revealing());
    // No buffer line longer than a segment, so no single layout covers the whole line.
    EXPECT_LE(longestBufferLine(), kSegmentChars + 1);  // with its line break
    // Typing goes in while the rest is still being shown.
    caret(editor->document().at(0)->id, 6);
    type("!");
    EXPECT_EQ(editor->document().at(0)->text.toUtf8(), "before!");
    EXPECT_TRUE(view->binding().revealing());
    ASSERT_TRUE(settled());
    expectInSync("shown");

    // Closing before every segment is shown leaves nothing behind to run.
    TearDown();
    openLine(std::u32string(1024 * 1024, U'y'));
    ASSERT_TRUE(view->binding().loading() || view->binding().revealing());
    scroller->remove();
    view.reset();
    gtk_test::pump(50);
}

// The segments read as one paragraph: from one to the next is as far as from one wrapped row to
// the next, while the paragraph keeps its spacing from the blocks around it. Checked after the
// open, after an edit that splits a segment again, and after one inside a segment.
TEST_F(LongLineFixture, SegmentJoinsAreSpacedAsWrappedRowsAndTheParagraphKeepsItsSpacing) {
    openLine(mixedLine(3 * kSegmentChars));
    ASSERT_TRUE(settled());
    auto buffer = view->get_buffer();
    auto rowTop = [&](const Gtk::TextIter& at) {
        Gdk::Rectangle rect;
        view->get_iter_location(at, rect);
        return rect.get_y();
    };
    auto expectJoinsAsRows = [&](const char* when) {
        SCOPED_TRACE(when);
        const int segments = view->binding().linesOf(lineId);
        ASSERT_GE(segments, 3);
        auto second = buffer->get_iter_at_line(1);
        ASSERT_TRUE(view->forward_display_line(second));
        const int pitch = rowTop(second) - rowTop(buffer->get_iter_at_line(1));
        ASSERT_GT(pitch, 0);
        for (int s = 1; s < segments; ++s) {
            auto lastRow = buffer->get_iter_at_line(s);
            lastRow.forward_to_line_end();
            view->backward_display_line_start(lastRow);
            EXPECT_EQ(rowTop(buffer->get_iter_at_line(s + 1)) - rowTop(lastRow), pitch)
                << "at the join before segment " << s;
        }
        // "before" and "after" are one row each.
        EXPECT_GT(rowTop(buffer->get_iter_at_line(1)) - rowTop(buffer->get_iter_at_line(0)), pitch);
        EXPECT_GT(rowTop(buffer->get_iter_at_line(segments + 1)) -
                      rowTop(buffer->get_iter_at_line(segments)),
                  pitch);
    };
    expectJoinsAsRows("opened");
    caretAtChar(kSegmentChars + 10);
    view->get_buffer()->insert_interactive_at_cursor(toUtf8(mixedLine(kSegmentChars)), true);
    gtk_test::pump(5);
    ASSERT_TRUE(settled());
    expectJoinsAsRows("a segment split again");
    caretAtChar(20);
    key(GDK_KEY_x);
    expectJoinsAsRows("typed into the first segment");
}

TEST_F(LongLineFixture, APasteOfALongTokenShowsTheCaretsSegmentAtOnceAndTheRestInTurns) {
    openLine(U"a short line");
    caret(lineId, 7);
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    paste->text = std::string(300000, 'z');
    editor->execute(paste);
    const auto atCaret = view->get_buffer()->get_insert()->get_iter();
    for (const auto& tag : atCaret.get_tags()) {
        EXPECT_FALSE(tag->property_invisible_set() && tag->property_invisible()) << "caret hidden";
    }
    EXPECT_EQ(view->binding().positionAt(atCaret), (DocumentPosition{lineId, 300007}));
    EXPECT_TRUE(view->binding().revealing());
    ASSERT_TRUE(settled());
    expectInSync("pasted");
    EXPECT_LE(longestBufferLine(), kSegmentChars + 1);  // with its line break
    // Deleting most of it again leaves no crumbs of segments behind.
    select({lineId, 3}, {lineId, 299990});
    key(GDK_KEY_BackSpace);
    EXPECT_EQ(view->binding().linesOf(lineId), 1);
    expectInSync("deleted");
}

// Past a megabyte the pasted token's one buffer insert held the turn: it goes in by hidden pieces
// over several turns, the lines below bound to their blocks meanwhile, and an edit during the
// fill puts the rest in first.
TEST_F(LongLineFixture, AVeryLongPastedTokenGoesInByPiecesAndTheLinesBelowKeepTheirBlocks) {
    std::string token;
    while (token.size() < 1'700'000) {  // 1.27 M UTF-16 units
        token += "zz\u00e9\U0001F44Dzzzz";
    }
    enum class During { nothing, typedBelow, undone };
    // The sanitizers' build shows the token's segments in minutes: it pastes it once, the normal
    // build also with an edit below it and an undo while it fills.
    const std::vector<During> rounds =
        gtk_test::kSanitizerBuild
            ? std::vector<During>{During::nothing}
            : std::vector<During>{During::nothing, During::typedBelow, During::undone};
    for (const During during : rounds) {
        SCOPED_TRACE(static_cast<int>(during));
        openLine(U"a short line");
        const std::string afterId = editor->document().at(2)->id;
        caret(lineId, 7);
        auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
        paste->text = token;
        editor->execute(paste);
        ASSERT_TRUE(view->binding().loading()) << "the token went in in one turn";
        const auto lastLine = view->get_buffer()->end();
        EXPECT_EQ(view->binding().positionAt(lastLine), (DocumentPosition{afterId, 5}));
        EXPECT_EQ(view->binding().positionAt(view->get_buffer()->begin()),
                  (DocumentPosition{editor->document().at(0)->id, 0}));
        if (during == During::undone) {
            // The rest goes in first, then the undo takes all of it out.
            editor->undo();
            EXPECT_FALSE(view->binding().loading());
            EXPECT_EQ(editor->document().at(1)->text.toUtf8(), "a short line");
            expectInSync("undone during the fill");
            TearDown();
            continue;
        }
        if (during == During::typedBelow) {
            caret(afterId, 5);
            type("!");
            EXPECT_FALSE(view->binding().loading());
            EXPECT_EQ(editor->document().at(2)->text.toUtf8(), "after!");
        }
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 60000));
        ASSERT_TRUE(settled());
        expectInSync("filled");
        EXPECT_LE(longestBufferLine(), kSegmentChars + 1);  // with its line break
        const auto atCaret =
            view->binding().positionAt(view->get_buffer()->get_insert()->get_iter());
        EXPECT_EQ(atCaret, editor->selection()->extent);
        const Document saved = documentFromJson(documentToJson(editor->document()));
        EXPECT_EQ(saved.at(1)->text.toUtf8(), "a short" + token + " line");
        if (during == During::typedBelow) {
            editor->undo();
        }
        editor->undo();  // the paste is one step
        EXPECT_EQ(editor->document().at(1)->text.toUtf8(), "a short line");
        expectInSync("undone");
        TearDown();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
