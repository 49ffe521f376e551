// Copy and paste between two notes on the real page: a copy offers the app's fragment format,
// HTML and plain text, a paste into another note keeps the blocks, Ctrl+Shift+V pastes the
// markdown as literal text, a cut takes the copied text away, and white space alone copies
// nothing. The clipboard's headless rules come first as tables.
#include <gtkmm/clipboard.h>

#include <algorithm>

#include "design/widgets/copy_feedback_port.h"
#include "document/editor_clipboard.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

// Both vectors are compared whole, so the order of the targets is checked as well as their
// presence: the app's own fragment comes before HTML, and the plain text forms come last.
TEST(ClipboardRules, TargetsAndWholeNoteText) {
    ClipboardContent text;
    text.text = "a";
    text.html = "<div>a</div>";
    EXPECT_EQ(clipboardTargetsFor(text),
              (std::vector<std::string>{"app.kestrova.editor-fragment", "text/html", "UTF8_STRING",
                                        "text/plain;charset=utf-8", "text/plain"}));
    ClipboardContent pictures;
    pictures.html = "<div></div>";
    // With this flag the HTML and plain text targets drop out even though `html` is filled in, so
    // only the fragment is left until pictures are added.
    pictures.imagesOnly = true;
    EXPECT_EQ(clipboardTargetsFor(pictures),
              (std::vector<std::string>{"app.kestrova.editor-fragment"}));
    // A picture's forms go first, so other programs and other notes can take its bytes.
    pictures.pictures = {{"image/png", {1}}, {"image/gif", {2}}};
    EXPECT_EQ(clipboardTargetsFor(pictures),
              (std::vector<std::string>{"image/png", "image/gif", "app.kestrova.editor-fragment"}));

    // The body loses its trailing newlines, the title is trimmed, and the two are joined by a
    // blank line: "  Title " and "body" give "Title\n\nbody". A blank part brings no separator
    // with it, and two blank parts give nullopt rather than an empty string.
    EXPECT_EQ(noteClipboardText("", "body\n\n"), "body");
    EXPECT_EQ(noteClipboardText("  Title ", "body"), "Title\n\nbody");
    EXPECT_EQ(noteClipboardText("Title", "  \n"), "Title");
    EXPECT_EQ(noteClipboardText(" ", " \n"), std::nullopt);

    Document blank({makeParagraph(AttributedText::fromUtf8("   "))});
    const std::string id = blank.at(0)->id;
    // The selection spans all three spaces, so it is not empty as a range; it yields no content
    // because the text in it is only white space.
    EXPECT_FALSE(clipboardContentFor(blank, {{id, 0}, {id, 3}}, false));
}

class ClipboardPageTest : public PageFixture {
  protected:
    // Selects through the GTK buffer, as a user's selection would arrive, and settles before a
    // test asks for the copy.
    void selectAll() {
        view().grab_focus();
        auto buffer = view().get_buffer();
        buffer->select_range(buffer->begin(), buffer->end());
        settle();
    }
    void caretAtEnd() {
        view().grab_focus();
        auto buffer = view().get_buffer();
        buffer->place_cursor(buffer->end());
        settle();
    }
    // Clipboard data is delivered through the main loop, and handling it can queue more work, so
    // pumping and settling alternate for four rounds before a test looks at the document.
    void pump() {
        for (int i = 0; i < 4; ++i) {
            gtk_test::pump(20);
            settle();
        }
    }
};

TEST_F(ClipboardPageTest, CopyBetweenNotesKeepsTheBlocksAndOffersThreeFormats) {
    const auto from = createNote("From\n# Heading\n\n- first item\n- [ ] a task");
    const auto to = createNote("To\nstart");
    open(from);
    selectAll();
    // This is the signal GtkTextView's own key binding emits, so the view's copy handling runs
    // without a key event.
    g_signal_emit_by_name(view().gobj(), "copy-clipboard");
    const auto targets = Gtk::Clipboard::get()->wait_for_targets();
    for (const char* wanted : {"app.kestrova.editor-fragment", "text/html", "UTF8_STRING"}) {
        EXPECT_NE(std::find(targets.begin(), targets.end(), wanted), targets.end()) << wanted;
    }
    // The source note is closed before the paste, so what is pasted must come from the clipboard
    // and not from an open page.
    close();

    auto& p = open(to);
    caretAtEnd();
    key(view(), GDK_KEY_Return);  // into an empty paragraph: the first block keeps its kind
    g_signal_emit_by_name(view().gobj(), "paste-clipboard");
    pump();
    const Document& doc = p.state().document();
    // "start" plus the three copied blocks: the heading took over the empty paragraph made by
    // Return, which would otherwise remain as a fifth block.
    ASSERT_EQ(doc.size(), 4u);
    std::vector<std::string> kinds;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        // Tasks and list items are told apart by their kind, the other blocks by the name of their
        // type, such as "header1".
        kinds.push_back(doc.at(i)->kind == BlockKind::Task       ? "task"
                        : doc.at(i)->kind == BlockKind::ListItem ? "item"
                                                                 : doc.at(i)->blockType());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"paragraph", "header1", "item", "task"}));
    EXPECT_EQ(doc.at(1)->text.toUtf8(), "Heading");
    EXPECT_EQ(doc.at(3)->text.toUtf8(), "a task");
    // The drawn buffer must match the document after the paste too. A slice, unlike get_text,
    // keeps a placeholder character for each embedded object, so offsets are not shifted.
    EXPECT_EQ(testing::expectedBufferText(doc),
              view().get_buffer()->get_slice(view().get_buffer()->begin(),
                                             view().get_buffer()->end(), true));
}

TEST_F(ClipboardPageTest, CopiedPicturesCarryTheFirstOnesBytesAndPasteInAnotherNoteFromThem) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 7};
    std::vector<std::string> read;
    // Captured by reference in the host's callbacks, so the test can change the answer between two
    // pastes without reopening the note.
    bool local = true;
    int filesPasted = 0;
    const auto id = createNote(
        "Pics\nabove\n\n![](kestrova-media://asset/a1)\n\n![](kestrova-media://asset/a2)\n\nbelow");
    ThoughtEditorPageOptions options;
    options.mediaHost = [&](ThoughtEditorState&) {
        auto host = std::make_shared<ThoughtEditorPageOptions::MediaHost>();
        // The host answers at once, inside the call, and each request is recorded so the test can
        // tell which pictures were read.
        host->clipboardPicture = [&](const std::string& asset,
                                     std::function<void(std::vector<ClipboardPicture>)> done) {
            read.push_back(asset);
            done({{"image/png", png}});
        };
        host->assetsAreLocal = [&](std::vector<std::string>, std::function<void(bool)> done) {
            done(local);
        };
        // Reports success without inserting anything, so a paste that takes this way raises
        // `filesPasted` and leaves the number of image blocks alone.
        host->pasteFiles = [&](std::function<void(bool)> done) {
            ++filesPasted;
            done(true);
        };
        return host;
    };
    auto& p = open(id, std::move(options));
    const auto images = [&] {
        int n = 0;
        for (const auto& block : p.state().document().blocks()) {
            n += block->kind == BlockKind::Image ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(images(), 2);
    const auto& doc = p.state().document();
    view().grab_focus();
    auto select = std::make_shared<ChangeSelectionRequest>();
    // Runs from before the first picture to after the second, each image block being one position
    // long; "above" and "below" stay outside, which makes this a pictures-only copy.
    select->selection = DocumentSelection{{doc.at(1)->id, 0}, {doc.at(2)->id, 1}};
    p.state().editor().execute(select);
    settle();
    g_signal_emit_by_name(view().gobj(), "copy-clipboard");
    pump();
    EXPECT_EQ(read, (std::vector<std::string>{"a1"}));  // the first picture only
    const auto targets = Gtk::Clipboard::get()->wait_for_targets();
    const auto offers = [&](const char* target) {
        return std::find(targets.begin(), targets.end(), target) != targets.end();
    };
    EXPECT_TRUE(offers("image/png"));
    EXPECT_TRUE(offers("app.kestrova.editor-fragment"));
    EXPECT_FALSE(offers("text/html"));  // pictures only: no empty text for other programs
    const auto data = Gtk::Clipboard::get()->wait_for_contents("image/png");
    EXPECT_EQ(data.get_data_as_string(), std::string(png.begin(), png.end()));

    // Into another note (its pictures are not this note's): pasted from the bytes.
    local = false;
    // Moving the caret also drops the selection, which still covers both pictures and would
    // otherwise be the target of the paste.
    caretAtEnd();
    g_signal_emit_by_name(view().gobj(), "paste-clipboard");
    pump();
    EXPECT_EQ(filesPasted, 1);
    EXPECT_EQ(images(), 2);
    // Into the note they belong to: the same blocks again, re-using their pictures.
    local = true;
    caretAtEnd();
    g_signal_emit_by_name(view().gobj(), "paste-clipboard");
    pump();
    // Still one: this paste did not go through `pasteFiles`, and the two copied blocks joined the
    // two already there.
    EXPECT_EQ(filesPasted, 1);
    EXPECT_EQ(images(), 4);
}

TEST_F(ClipboardPageTest, CtrlShiftVPastesMarkdownAsLiteralTextAndCutTakesItAway) {
    const auto id = createNote("Plain\nkeep");
    auto& p = open(id);
    Gtk::Clipboard::get()->set_text("# not a heading");
    caretAtEnd();
    key(view(), GDK_KEY_V, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    pump();
    const Document& doc = p.state().document();
    // The pasted text continues the paragraph at the caret, with its "# " kept as characters and
    // no new block.
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc.at(0)->text.toUtf8(), "keep# not a heading");
    EXPECT_EQ(doc.at(0)->blockType(), "paragraph");

    auto buffer = view().get_buffer();
    // The buffer starts with the body, not the title, so offsets 0 to 4 are exactly "keep".
    buffer->select_range(buffer->get_iter_at_offset(0), buffer->get_iter_at_offset(4));
    settle();
    g_signal_emit_by_name(view().gobj(), "cut-clipboard");
    settle();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "keep");
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "# not a heading");
}

// Ctrl+C, Ctrl+X and Copy note each confirm with the "Copied" chip, a selection's beside the
// caret where the copy was asked for.
TEST_F(ClipboardPageTest, CopiesAndCutsConfirmBesideTheCaret) {
    struct Shown {
        Gtk::Widget* source;
        std::string message;
        std::optional<Gdk::Rectangle> anchor;
    };
    std::vector<Shown> shown;
    // The presenter is shared by the whole process, so this one stands in for it and records each
    // chip instead of showing it.
    design::setCopyFeedbackPresenter(
        [&](Gtk::Widget& source, const std::string& message, std::optional<Gdk::Rectangle> at) {
            shown.push_back({&source, message, at});
        });
    const auto id = createNote("Chips\nfirst words");
    auto& p = open(id);
    view().grab_focus();
    auto buffer = view().get_buffer();
    buffer->select_range(buffer->get_iter_at_offset(0), buffer->get_iter_at_offset(5));
    settle();
    // Taken before the key press, since the chip is expected where the caret stood when the copy
    // was asked for.
    const auto caret = view().caretRect();
    ASSERT_TRUE(caret);
    key(view(), GDK_KEY_c, GDK_CONTROL_MASK);
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "first");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].source, &view());
    EXPECT_EQ(shown[0].message, "Selection copied");
    ASSERT_TRUE(shown[0].anchor);
    // The caret's coordinates are cut to whole numbers here because the anchor is an integer
    // rectangle.
    EXPECT_EQ(shown[0].anchor->get_x(), static_cast<int>(caret->x));
    EXPECT_EQ(shown[0].anchor->get_y(), static_cast<int>(caret->y));

    // Six characters take the space along with "first", so exactly "words" is left.
    buffer->select_range(buffer->get_iter_at_offset(0), buffer->get_iter_at_offset(6));
    settle();
    key(view(), GDK_KEY_x, GDK_CONTROL_MASK);
    EXPECT_EQ(p.state().document().at(0)->text.toUtf8(), "words");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].message, "Selection cut");

    p.copyNote();
    ASSERT_EQ(shown.size(), 3u);
    // Copying the whole note names the page as the source, not the text view, as no selection is
    // involved.
    EXPECT_EQ(shown[2].source, &p);
    EXPECT_EQ(shown[2].message, "Note copied");
    // The recorder refers to the local `shown`, so it is removed before that vector goes out of
    // scope.
    design::setCopyFeedbackPresenter(nullptr);
}

TEST(ClipboardRules, ManagedPicturesOfABlock) {
    auto image = std::make_shared<Block>();
    image->kind = BlockKind::Image;
    image->url = "kestrova-media://asset/a1";
    EXPECT_EQ(mediaReferencesOf(*image), (std::vector<std::string>{"a1"}));
    image->url = "https://example.org/cat.png";  // not a managed asset: nothing
    EXPECT_TRUE(mediaReferencesOf(*image).empty());
    auto row = std::make_shared<Block>();
    row->kind = BlockKind::ImageRow;
    // Ids are trimmed and blank ones skipped, with the order of the row kept: " r1 " gives "r1",
    // and "  " gives nothing.
    row->imageRowItems = {{" r1 ", std::nullopt}, {"  ", std::nullopt}, {"r2", std::nullopt}};
    EXPECT_EQ(mediaReferencesOf(*row), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_TRUE(mediaReferencesOf(*makeParagraph(AttributedText::fromUtf8("x"))).empty());
}

}  // namespace
}  // namespace kestrova::thought_editor::view
