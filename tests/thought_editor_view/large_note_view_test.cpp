// Large notes in the view: the buffer work of a paste, a load and a keystroke follows what
// changed (counted at the buffer's own signals, so the tests do not depend on the machine's
// speed), and lines put in by a bulk insert carry exactly the tags a fresh load gives them.
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <optional>
#include <set>

#include "design/widgets/centred_scroll_column.h"
#include "document/task_lines.h"
#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/task_state_checkbox.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

// Counts the buffer signals a piece of work emits.
struct SignalCounts {
    explicit SignalCounts(const Glib::RefPtr<Gtk::TextBuffer>& buffer) : buffer_(buffer) {
        auto count = +[](GtkTextBuffer*, gpointer, gpointer, gpointer, gpointer n) {
            ++*static_cast<int*>(n);
        };
        ids_ = {g_signal_connect(buffer->gobj(), "insert-text", G_CALLBACK(count), &inserts),
                g_signal_connect(buffer->gobj(), "apply-tag", G_CALLBACK(count), &applies),
                g_signal_connect(buffer->gobj(), "remove-tag", G_CALLBACK(count), &removals)};
    }
    ~SignalCounts() {
        for (gulong id : ids_) {
            g_signal_handler_disconnect(buffer_->gobj(), id);
        }
    }
    int inserts = 0;
    int applies = 0;
    int removals = 0;

  private:
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    std::vector<gulong> ids_;
};

Document styledNote() {
    AttributedText bold = AttributedText::fromUtf8("bold words here");
    bold.addAttribution(Attribution::bold(), 0, 4);
    return Document({makeParagraph(AttributedText::fromUtf8("Title"), "header1"),
                     makeParagraph(bold), makeTask(AttributedText::fromUtf8("a task"), true),
                     makeListItem(AttributedText::fromUtf8("an item"), 1),
                     makeParagraph(AttributedText::fromUtf8("last line"))});
}

std::string lines(int n, const std::string& stem) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += stem + std::to_string(i) + "\n";
    }
    return text;
}

TEST_F(ViewFixture, APasteOfManyLinesIsOneBufferInsertTaggedAsALoadWouldTagIt) {
    struct Case {
        const char* where;
        std::size_t block;
        std::size_t offset;
    };
    for (const Case c : {Case{"middle", 1, 4}, Case{"end", 4, 9}, Case{"start", 0, 0}}) {
        open(styledNote());
        caret(editor->document().at(c.block)->id, c.offset);
        gtk_test::pump(10);
        SignalCounts counts(view->get_buffer());
        auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
        paste->text = lines(400, "pasted ");
        paste->parseMarkdown = true;
        editor->execute(paste);
        ASSERT_GE(editor->document().size(), 400u) << c.where;
        expectInSync(c.where);
        // The changed line's patch and one insert for all the new lines, not one per line.
        EXPECT_LE(counts.inserts, 4) << c.where;
        EXPECT_LE(counts.removals, 4) << c.where;

        Editor twin(editor->document());
        DocumentView fresh(twin);
        EXPECT_EQ(tagRunsPerLine(view->get_buffer()), tagRunsPerLine(fresh.get_buffer()))
            << c.where;
        TearDown();
    }
}

TEST_F(ViewFixture, ALongNoteLoadsWithoutRemovingTagsAndWithOneTagPerRunOfEqualLines) {
    open(styledNote());
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8("line " + std::to_string(i))));
    }
    const Document styled = styledNote();
    for (const auto& b : styled.blocks()) {
        blocks.push_back(b);
    }
    SignalCounts counts(view->get_buffer());
    editor->replaceDocument(Document(blocks));
    expectInSync();
    // A fresh buffer has nothing to remove; 2 000 equal paragraphs share one application.
    EXPECT_EQ(counts.removals, 0);
    EXPECT_LT(counts.applies, 30);
    // The same lines tagged one by one, as before: the runs show the same tags.
    Gtk::TextView bare;
    auto buffer = bare.get_buffer();
    EditorTagTable tags(buffer);
    tags.applyStyle(
        editorTextStyleFor(design::buildAppThemeData(design::ThemeRuntime::instance().mode())));
    buffer->set_text(bufferText());
    const Document& doc = editor->document();
    for (int line = 0; line < static_cast<int>(doc.size()); ++line) {
        const Block& b = *doc.at(static_cast<std::size_t>(line));
        auto end = line + 1 < buffer->get_line_count() ? buffer->get_iter_at_line(line + 1)
                                                       : buffer->end();
        tags.tagLine(b, buffer->get_iter_at_line(line), end, b.isTextBlock() ? prefixLength(b) : 0,
                     true);
    }
    EXPECT_EQ(tagRunsPerLine(view->get_buffer()), tagRunsPerLine(buffer));
}

TEST_F(ViewFixture, OnlyTheBlocksThePageScrollerShowsAreMeasuredForTheOverlays) {
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 3000; ++i) {
        blocks.push_back(i % 3 == 0 ? makeListItem(AttributedText::fromUtf8("item"), 0)
                                    : makeParagraph(AttributedText::fromUtf8("line")));
    }
    editor = std::make_unique<Editor>(Document(blocks));
    installNoteEditHandlers(*editor);
    view = std::make_unique<DocumentView>(*editor);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 400);
    // As the page lays it out: the view at its full height in a scrolled column.
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    column.pack_start(*view, false, true);
    scroller.add(column);
    window->add(scroller);
    window->show_all();
    auto adjustment = scroller.get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return adjustment->get_upper() > 20000; }, 5000));
    // Each overlay pass laid out every line of the note the view holds, not the screen's.
    auto rects = view->blockRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_LT(rects.size(), 60u);
    EXPECT_EQ(rects.front().nodeId, editor->document().at(0)->id);

    adjustment->set_value(adjustment->get_upper() / 2);
    gtk_test::pump(20);
    rects = view->blockRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_LT(rects.size(), 60u);
    // The blocks at the scrolled-to place (the view stands at the column's top).
    const double top = adjustment->get_value();
    EXPECT_GT(*editor->document().indexOf(rects.front().nodeId), 100u);
    EXPECT_LE(rects.front().rect.y, top + 1);
    EXPECT_GT(rects.front().rect.y + rects.front().rect.height, top - 1);
    EXPECT_GE(rects.back().rect.y + rects.back().rect.height,
              top + adjustment->get_page_size() - 1);
    window->remove();
    scroller.remove();
    column.remove(*view);
}

// The view drawn onto an image of its size, clipped to `clip` when one is given (as a frame that
// redraws part of the window draws it).
Cairo::RefPtr<Cairo::ImageSurface> drawnView(Gtk::Widget& view,
                                             std::optional<Gdk::Rectangle> clip = std::nullopt) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, view.get_allocated_width(),
                                               view.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    if (clip) {
        cr->rectangle(clip->get_x(), clip->get_y(), clip->get_width(), clip->get_height());
        cr->clip();
    }
    gtk_widget_draw(view.gobj(), cr->cobj());
    surface->flush();
    return surface;
}

TEST_F(ViewFixture, AFrameThatRedrawsAStripPaintsThereWhatAWholeRedrawPaints) {
    // The marks drawn over the text (bullets, numbers, a quote's bar, a code block's box) are
    // placed only for the blocks across the area a frame redraws: a strip through the middle
    // of a list, a numbered run or a code box must come out as the whole view draws it.
    std::vector<BlockPtr> blocks{makeParagraph(AttributedText::fromUtf8("Intro line"))};
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(
            makeListItem(AttributedText::fromUtf8("bullet " + std::to_string(i)), false, i % 2));
    }
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(
            makeListItem(AttributedText::fromUtf8("numbered " + std::to_string(i)), true));
    }
    blocks.push_back(makeParagraph(AttributedText::fromUtf8("a quoted line"), "blockquote"));
    blocks.push_back(
        makeParagraph(AttributedText::fromUtf8("int a = 1;\nint b = 2;\nreturn a;"), "code"));
    blocks.push_back(makeParagraph(AttributedText::fromUtf8("After the code")));
    open(Document(blocks));
    view->set_cursor_visible(false);
    gtk_test::pump(50);
    const auto whole = drawnView(*view);
    const int width = whole->get_width();
    const int bottom = std::min(whole->get_height(), 600);
    int differing = 0;
    std::string where;
    // Strips starting on every row: a mark reaching a strip by one row is caught.
    for (const auto& [height, step] : {std::pair{9, 1}, std::pair{23, 11}}) {
        for (int top = 0; top + height <= bottom; top += step) {
            const auto strip = drawnView(*view, Gdk::Rectangle(0, top, width, height));
            for (int y = top; y < top + height; ++y) {
                const auto* a = reinterpret_cast<const std::uint32_t*>(whole->get_data() +
                                                                       y * whole->get_stride());
                const auto* b = reinterpret_cast<const std::uint32_t*>(strip->get_data() +
                                                                       y * strip->get_stride());
                for (int x = 0; x < width; ++x) {
                    // A stroke cut by a clip may round its edge a unit differently.
                    int channel = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        channel =
                            std::max(channel, std::abs(static_cast<int>((a[x] >> shift) & 0xFF) -
                                                       static_cast<int>((b[x] >> shift) & 0xFF)));
                    }
                    if (channel > 2 && differing++ == 0) {
                        where = std::to_string(x) + "," + std::to_string(y) + " in the strip " +
                                std::to_string(top) + "+" + std::to_string(height);
                    }
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << where;
}

Document longNote(int blocks) {
    std::vector<BlockPtr> out;
    for (int i = 0; i < blocks; ++i) {
        out.push_back(
            i % 5 == 0 ? makeTask(AttributedText::fromUtf8("task " + std::to_string(i)), i % 2 == 0)
                       : makeParagraph(AttributedText::fromUtf8("a line of ordinary words " +
                                                                std::to_string(i))));
    }
    return Document(std::move(out));
}

TEST_F(ViewFixture, AVeryLongNoteLoadsInSlicesBetweenFramesAndKeysTypedMeanwhileLetThemGoOn) {
    open(styledNote());
    // Scrolling itself: laid out at its full height the view would draw 3000 lines at once, and
    // the virtual display may refuse a pixmap that tall (the load under test is the binding's).
    window->remove();
    Gtk::ScrolledWindow scroller;
    scroller.add(*view);
    window->add(scroller);
    window->show_all();
    // About 100 000 characters: the top at once, the rest on idle.
    editor->replaceDocument(longNote(3000));
    EXPECT_TRUE(view->binding().loading());
    EXPECT_LT(view->get_buffer()->get_line_count(), 3000);
    EXPECT_GT(view->get_buffer()->get_line_count(), 1);
    // Bounded only so a stuck load fails instead of hanging: under the leak checker's full
    // stack capture on every allocation the slices take far longer than on a normal build.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 120000));
    expectInSync("after the slices");

    // Keys typed into a shown block while slices are due: the edit shows at once and the slices
    // go on (putting the rest in first held a 20 MB note's first key for seconds).
    editor->replaceDocument(longNote(3000));
    ASSERT_TRUE(view->binding().loading());
    caret(editor->document().at(0)->id, 2);
    type("xy");
    EXPECT_TRUE(view->binding().loading());
    EXPECT_EQ(
        view->get_buffer()->get_iter_at_line(0).get_text(view->get_buffer()->get_iter_at_line(1)),
        "taxysk 0\n");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 120000));
    expectInSync("keys typed during the load");
    EXPECT_EQ(editor->document().at(0)->text.toUtf8(), "taxysk 0");

    // An edit that adds a block while slices are due: the binding renders the rest first.
    editor->replaceDocument(longNote(3000));
    ASSERT_TRUE(view->binding().loading());
    caret(editor->document().at(0)->id, 2);
    key(GDK_KEY_Return);
    EXPECT_FALSE(view->binding().loading());
    expectInSync("a new block during the load");

    // A caret sent to a block not shown yet (a find jump) brings the rest in to stand on it.
    editor->replaceDocument(longNote(3000));
    ASSERT_TRUE(view->binding().loading());
    caret(editor->document().blocks().back()->id, 2);
    EXPECT_FALSE(view->binding().loading());
    EXPECT_EQ(view->get_buffer()->get_insert()->get_iter().get_line(), 2999);

    // Closing while slices are due leaves nothing behind to run.
    editor->replaceDocument(longNote(3000));
    ASSERT_TRUE(view->binding().loading());
    window->remove();
    scroller.remove();
    view.reset();
    gtk_test::pump(50);
}

TEST_F(ViewFixture, ALineHoldingAnOverlongTokenWrapsByCharacter) {
    struct Case {
        std::string text;
        bool wraps;
    };
    std::string spaced;
    for (int i = 0; i < 200; ++i) {
        spaced += "word" + std::to_string(i) + "abcdefghijklmnopq ";
    }
    const std::vector<Case> cases = {{std::string(5000, 'x'), true},
                                     {"see " + std::string(2500, 'a') + " end", true},
                                     {std::string(1500, 'x'), false},
                                     {spaced, false}};
    std::vector<BlockPtr> blocks;
    for (const auto& c : cases) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8(c.text)));
    }
    open(Document(blocks));
    auto wrapsByChar = [&](int line) {
        for (const auto& tag : view->get_buffer()->get_iter_at_line(line).get_tags()) {
            if (tag->property_wrap_mode_set() && tag->property_wrap_mode() == Gtk::WRAP_CHAR) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(wrapsByChar(*view->binding().lineOf(editor->document().at(i)->id)),
                  cases[i].wraps)
            << i;
    }
    // Breaking the token up gives the line its word wrapping back.
    auto replace = std::make_shared<ReplaceNodeRequest>();
    replace->block =
        withId(*makeParagraph(AttributedText::fromUtf8(spaced)), editor->document().at(0)->id);
    editor->execute(replace);
    EXPECT_FALSE(wrapsByChar(0));
}

TEST_F(ViewFixture, ArrowKeysInAnOverlongLineMoveAndExtendTheCaretAsOnAShortLine) {
    // The long line's arrows take a shorter path than GTK's key press; what they do is the same.
    open(Document({makeParagraph(AttributedText::fromUtf8("short line")),
                   makeParagraph(AttributedText::fromUtf8(std::string(5000, 'x'))),
                   makeParagraph(AttributedText::fromUtf8("after"))}));
    view->grab_focus();
    const std::string shortId = editor->document().at(0)->id;
    const std::string longId = editor->document().at(1)->id;
    const auto settled = [&](const DocumentPosition& base, const DocumentPosition& extent) {
        return gtk_test::pumpUntil(
            [&] {
                return editor->selection() == DocumentSelection{base, extent};
            },
            2000);
    };
    for (const auto& id : {shortId, longId}) {
        caret(id, 3);
        gtk_test::pump(20);
        key(GDK_KEY_Right);
        key(GDK_KEY_Right);
        EXPECT_TRUE(settled({id, 5}, {id, 5})) << id;
        key(GDK_KEY_Right, GDK_SHIFT_MASK);
        key(GDK_KEY_Right, GDK_SHIFT_MASK);
        EXPECT_TRUE(settled({id, 5}, {id, 7})) << id;
        key(GDK_KEY_Left);
        EXPECT_TRUE(settled({id, 5}, {id, 5})) << id;
    }
    // Down moves one display line within the wrapped token, and back up again.
    caret(longId, 3);
    gtk_test::pump(20);
    key(GDK_KEY_Down);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return editor->selection() && editor->selection()->extent.offset > 20; }, 2000));
    const auto down = *editor->selection();
    EXPECT_EQ(down.extent.nodeId, longId);
    EXPECT_LT(down.extent.offset, 5000u);
    key(GDK_KEY_Up);
    EXPECT_TRUE(settled({longId, 3}, {longId, 3}));
    // Ctrl+Right keeps GTK's word move: over the whole token to its end.
    key(GDK_KEY_Right, GDK_CONTROL_MASK);
    EXPECT_TRUE(settled({longId, 5000}, {longId, 5000}));
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing

namespace kestrova::thought_editor::view::testing {
namespace {

TEST_F(ViewFixture, EveryLinkSharesOneMarkerTagWhateverItsAddress) {
    // A tag per address made each tag application walk thousands of tags: a note of many links
    // loaded in time quadratic in their number.
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 400; ++i) {
        AttributedText t = AttributedText::fromUtf8("see the page " + std::to_string(i));
        t.addAttribution(Attribution::link("https://example.org/" + std::to_string(i)), 4, 12);
        blocks.push_back(makeParagraph(t));
    }
    blocks.push_back(makeParagraph([] {
        AttributedText t = AttributedText::fromUtf8("a note link");
        t.addAttribution(Attribution::link("kestrova://thought/7"), 2, 11);
        return t;
    }()));
    open(Document(blocks));
    expectInSync();
    EXPECT_LT(view->get_buffer()->get_tag_table()->get_size(), 60);
    auto buffer = view->get_buffer();
    for (int line : {0, 200, 400}) {
        EXPECT_TRUE(EditorTagTable::coversLink(buffer->get_iter_at_line_offset(line, 5))) << line;
        EXPECT_FALSE(EditorTagTable::coversLink(buffer->get_iter_at_line_offset(line, 1))) << line;
    }
}

// Task lines as the page lays the view out: scrolling itself in the reading column.
struct PageColumn {
    Gtk::ScrolledWindow scroller;
    PageColumn(Gtk::Window& window, Gtk::Widget& view) {
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = design::makeCentredScrollColumn(readingColumnFor(false).maxWidth);
        column->add(view);
        scroller.add(*column);
        window.add(scroller);
        window.show_all();
    }
};

// The widgets at the anchor a line starts with; none when it has no anchor.
std::vector<Gtk::Widget*> widgetsAtLineStart(DocumentView& view, int line) {
    auto iter = view.get_buffer()->get_iter_at_line(line);
    std::vector<Gtk::Widget*> out;
    if (GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(iter.gobj())) {
        GList* widgets = gtk_text_child_anchor_get_widgets(anchor);
        for (GList* w = widgets; w != nullptr; w = w->next) {
            out.push_back(Glib::wrap(static_cast<GtkWidget*>(w->data)));
        }
        g_list_free(widgets);
    }
    return out;
}

// The box of `line` once the caret is put there and brought into view, as a find step does,
// made as lines near the shown part get theirs; null when none came. The reveal aims again over
// the next frames: a single scroll to the line goes by the line heights GTK has computed so far,
// and while it still lays out long lines (for long, in a sanitizer build) it landed well above.
TaskStateCheckbox* boxScrolledTo(DocumentView& view, int line) {
    view.get_buffer()->place_cursor(view.get_buffer()->get_iter_at_line(line));
    view.revealCaret();
    if (!gtk_test::pumpUntil([&] { return widgetsAtLineStart(view, line).size() == 1; }, 5000)) {
        return nullptr;
    }
    return dynamic_cast<TaskStateCheckbox*>(widgetsAtLineStart(view, line).front());
}

// The check boxes the view holds now.
int taskBoxesIn(DocumentView& view) {
    int n = 0;
    for (Gtk::Widget* child : view.get_children()) {
        n += dynamic_cast<TaskStateCheckbox*>(child) != nullptr ? 1 : 0;
    }
    return n;
}

TEST_F(ViewFixture, CheckBoxesOfALongRunOfTasksAreMadeOnlyNearTheShownPart) {
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 2400; ++i) {
        blocks.push_back(
            makeTask(AttributedText::fromUtf8("task number " + std::to_string(i)), false));
    }
    editor = std::make_unique<Editor>(Document(blocks));
    installNoteEditHandlers(*editor);
    view = std::make_unique<DocumentView>(*editor);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 400);
    PageColumn page(*window, *view);
    auto adjustment = page.scroller.get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !view->binding().loading() && adjustment->get_upper() > 20000; }, 20000));
    gtk_test::pump(20);
    expectInSync();
    auto countBoxes = [&] { return taskBoxesIn(*view); };
    ASSERT_TRUE(gtk_text_iter_get_child_anchor(view->get_buffer()->get_iter_at_line(2000).gobj()));
    EXPECT_EQ(widgetsAtLineStart(*view, 0).size(), 1u);
    EXPECT_TRUE(widgetsAtLineStart(*view, 2000).empty());  // the anchor waits without a box
    EXPECT_LT(countBoxes(), 400);

    // A task completed while its box was not made yet shows done once it is scrolled to (the
    // view has no focus, so the edit does not scroll to the caret).
    window->unset_focus();
    editor->execute(taskCompletionRequests(*editor->document().at(2000), true));
    expectInSync("completed off screen");
    // As a find step does, where lines not laid out yet would place it by their guessed heights.
    auto* box = boxScrolledTo(*view, 2000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->state(), TaskCheckState::done);
    // Its tap acts on its own task: here it reopens it.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(box->get_window()->gobj()));
        e->button.button = 1;
        e->button.x = 5;
        e->button.y = 5;
        gtk_widget_event(GTK_WIDGET(box->gobj()), e);
        gdk_event_free(e);
    }
    EXPECT_FALSE(editor->document().at(2000)->completed);
    EXPECT_LT(countBoxes(), 800);
    expectInSync("after scrolling");
    window->remove();
    static_cast<Gtk::Bin*>(page.scroller.get_child())->remove();  // the view is the fixture's
    page.scroller.remove();
}

// A task list of long lines (a 24 KB slice holds a few dozen of them) loading in a view that
// scrolls itself, as a restored tab does: the slices make no boxes but those the shown part
// comes near (each slice made every one of its boxes, and every allocation walked them all,
// 22,560 of them at the end of a 20 MB note), and a line scrolled to later gets its box.
TEST_F(ViewFixture, ASlicedLoadOfLongTaskLinesMakesOnlyTheBoxesNearTheShownPart) {
    open(styledNote());
    window->remove();
    Gtk::ScrolledWindow scroller;
    scroller.add(*view);
    window->add(scroller);
    window->show_all();
    std::string words;
    while (words.size() < 860) {
        words += " check the shelves in the back room and write down what is missing";
    }
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 600; ++i) {
        blocks.push_back(
            makeTask(AttributedText::fromUtf8("Task " + std::to_string(i) + words), i % 7 == 3));
    }
    editor->replaceDocument(Document(std::move(blocks)));
    ASSERT_TRUE(view->binding().loading());
    auto countBoxes = [&] { return taskBoxesIn(*view); };
    int most = 0;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            most = std::max(most, countBoxes());
            return !view->binding().loading();
        },
        gtk_test::kSanitizerBuild ? 120000 : 30000));
    gtk_test::pump(20);
    most = std::max(most, countBoxes());
    EXPECT_LT(most, 150);
    EXPECT_EQ(widgetsAtLineStart(*view, 0).size(), 1u);
    EXPECT_TRUE(widgetsAtLineStart(*view, 500).empty());
    expectInSync("after the slices");

    auto* box = boxScrolledTo(*view, 500);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->state(), TaskCheckState::done);  // its own task's state: 500 is done
    EXPECT_LT(countBoxes(), 300);
    window->remove();
    scroller.remove();
}

// A main loop too busy to reach idle work between frames, as on a loaded (or sanitizer-slowed)
// machine: while it lives, an idle source just below the frames' priority is always ready, so
// GTK's layout of lines off screen (its validation, which runs at a lower priority) waits, and
// only the frames and what they lay out go on.
struct BusyBetweenFrames {
    BusyBetweenFrames()
        : source(g_idle_add_full(
              GDK_PRIORITY_REDRAW + 1,
              [](gpointer) -> gboolean {
                  g_usleep(300);
                  return G_SOURCE_CONTINUE;
              },
              nullptr, nullptr)) {}
    ~BusyBetweenFrames() { g_source_remove(source); }
    BusyBetweenFrames(const BusyBetweenFrames&) = delete;
    BusyBetweenFrames& operator=(const BusyBetweenFrames&) = delete;
    guint source;
};

// Whether the caret's line lies within the part of the text the view shows.
bool caretLineShown(DocumentView& view) {
    int top = 0;
    int height = 0;
    view.get_line_yrange(view.get_buffer()->get_insert()->get_iter(), top, height);
    Gdk::Rectangle visible;
    view.get_visible_rect(visible);
    return height > 0 && top >= visible.get_y() &&
           top + height <= visible.get_y() + visible.get_height();
}

// The end of a long note reached while the machine has no time between frames for the lines
// GTK has not laid out: the reveal goes on until the caret's line really shows (it stopped after
// a fixed count of frames, or as soon as the guessed heights of lines not laid out yet said the
// caret showed, and the view stayed far above), and a key typed next goes in at the end, shown.
TEST_F(ViewFixture, TheCaretMovedToTheEndOfALongNoteShowsAlsoWhenLayoutLagsBehindTheFrames) {
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 11000; ++i) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8(
            "paragraph " + std::to_string(i) + " of the long note, with a few words in it")));
    }
    editor = std::make_unique<Editor>(Document(blocks));
    installNoteEditHandlers(*editor);
    view = std::make_unique<DocumentView>(*editor);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 500);
    PageColumn page(*window, *view);
    view->grab_focus();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 20000));
    int frames = 0;
    const guint counter = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        ++frames;
        return true;
    });
    {
        BusyBetweenFrames busy;
        view->get_buffer()->place_cursor(view->get_buffer()->end());
        view->revealCaret();
        // More frames than a reveal used to give itself, also counting those of a growing layout.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return frames > 660; }, 60000)) << frames;
    }
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return caretLineShown(*view); }, 10000))
        << "top line " << [&] {
               Gdk::Rectangle visible;
               view->get_visible_rect(visible);
               Gtk::TextIter at;
               int unused = 0;
               view->get_line_at_y(at, visible.get_y(), unused);
               return at.get_line();
           }();
    view->remove_tick_callback(counter);

    gtk_test::sendKey(GTK_WIDGET(view->gobj()), GDK_KEY_z);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return editor->document().at(10999)->text.toUtf8().ends_with("in itz"); }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return caretLineShown(*view); }, 5000));
    window->remove();
    static_cast<Gtk::Bin*>(page.scroller.get_child())->remove();  // the view is the fixture's
    page.scroller.remove();
}

// The line at the top of the shown part.
int topLine(DocumentView& view) {
    Gdk::Rectangle visible;
    view.get_visible_rect(visible);
    Gtk::TextIter at;
    int unused = 0;
    view.get_line_at_y(at, visible.get_y(), unused);
    return at.get_line();
}

// A wheel turn while the reveal still waits for the layout is the user's: the reveal gives way
// and the view stays on the lines they scrolled to while GTK lays the rest out.
TEST_F(ViewFixture, AScrollWhileTheCaretIsBroughtIntoViewIsTheUsersToKeep) {
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < 11000; ++i) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8("paragraph " + std::to_string(i))));
    }
    editor = std::make_unique<Editor>(Document(blocks));
    installNoteEditHandlers(*editor);
    view = std::make_unique<DocumentView>(*editor);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 500);
    PageColumn page(*window, *view);
    view->grab_focus();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view->binding().loading(); }, 20000));
    int frames = 0;
    const guint counter = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        ++frames;
        return true;
    });
    int scrolledTo = -1;
    {
        BusyBetweenFrames busy;
        view->get_buffer()->place_cursor(view->get_buffer()->end());
        view->revealCaret();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return frames > 5; }, 10000));
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window =
            GDK_WINDOW(g_object_ref(gtk_text_view_get_window(view->gobj(), GTK_TEXT_WINDOW_TEXT)));
        e->scroll.direction = GDK_SCROLL_DOWN;
        e->scroll.x = 50;
        e->scroll.y = 50;
        gdk_event_set_device(
            e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(e);
        gdk_event_free(e);
        scrolledTo = topLine(*view);
        const int after = frames + 60;
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return frames > after; }, 20000));
    }
    const int after = frames + 120;
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return frames > after; }, 20000));
    EXPECT_EQ(topLine(*view), scrolledTo);
    EXPECT_FALSE(caretLineShown(*view));
    view->remove_tick_callback(counter);
    window->remove();
    static_cast<Gtk::Bin*>(page.scroller.get_child())->remove();  // the view is the fixture's
    page.scroller.remove();
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
