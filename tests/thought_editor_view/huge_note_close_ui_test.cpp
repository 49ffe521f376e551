// A huge note opened in the page, or a huge paste into one: the window answers a close from the
// window manager while the text is still going into the view, and closing then keeps the stored
// note as it was, or with all of the paste.
#include <cmath>
#include <memory>

#include "features/thought_editor/services/thought_editor_scroll_offsets.h"
#include "features/thought_editor/view/ui/buffer_retirement.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

std::string hugeNoteText(int lines = 20000) {
    std::string text = "Huge\n";
    for (int i = 0; i < lines; ++i) {
        text += (i % 10 == 7 ? "- [ ] a task to do " : "a line of ordinary words number ") +
                std::to_string(i) + "\n";
    }
    return text;
}

// Lines enough for a page far taller than one offscreen surface may be (about 17 px a line),
// few enough to load within the tests' limits in the sanitizer build too.
constexpr int kTallNoteLines = 8000;

class HugeNotePage : public PageFixture {
  protected:
    // Outlives the page, which writes its scroll offset as it closes, even after a failed check.
    std::unique_ptr<ThoughtEditorScrollOffsetsNotifier> offsets;

    // Shows the page without waiting for the note to be in the view.
    void show(std::int64_t id, ThoughtEditorScrollOffsetsNotifier* offsets = nullptr) {
        auto s = services();
        s.scrollOffsets = offsets;
        page = std::make_unique<ThoughtEditorPage>(id, std::move(s));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 700);
        window->add(*page);
        window->show_all();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return page->documentView() && page->documentView()->binding().loading(); },
            20000));
    }
};

TEST_F(HugeNotePage, TheWindowClosesWhileTheNoteIsStillLoadingAndKeepsIt) {
    const auto id = createNote(hugeNoteText());
    const std::string stored = row(id).body;
    show(id);

    bool closed = false;
    bool loadingWhenClosed = false;
    window->signal_delete_event().connect([&](GdkEventAny*) {
        closed = true;
        loadingWhenClosed = view().binding().loading();
        window->hide();
        return true;
    });
    // The close as the window manager sends it, through the event queue.
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    gdk_event_put(e);
    gdk_event_free(e);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return closed; }, 20000));
    // Answered between two slices of the load, not after the whole note.
    EXPECT_TRUE(loadingWhenClosed);

    close();  // the page goes while slices are due: nothing of it runs after
    gtk_test::pump(20);
    EXPECT_EQ(row(id).body, stored);
}

TEST_F(HugeNotePage, TheWindowClosesWhileALongPasteFillsAndTheNoteKeepsAllOfIt) {
    const auto id = createNote("Short\nnote");
    open(id);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += (i > 0 ? "\n" : "") + ("pasted line " + std::to_string(i) + " of the paste");
    }
    const auto& first = *view().editor().document().at(0);
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({first.id, first.text.length()});
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    paste->text = text;
    paste->parseMarkdown = true;
    ASSERT_TRUE(view().submit({caret, paste}));
    ASSERT_TRUE(view().binding().loading());

    bool closed = false;
    bool fillingWhenClosed = false;
    window->signal_delete_event().connect([&](GdkEventAny*) {
        closed = true;
        fillingWhenClosed = view().binding().loading();
        window->hide();
        return true;
    });
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    gdk_event_put(e);
    gdk_event_free(e);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return closed; }, 20000));
    // Answered between two slices of the paste, not after all of it was shown.
    EXPECT_TRUE(fillingWhenClosed);

    close();
    const std::string body = row(id).body;
    EXPECT_NE(body.find("pasted line 0 of the paste"), std::string::npos) << body.substr(0, 80);
    EXPECT_NE(body.find("pasted line 19999 of the paste"), std::string::npos);
    EXPECT_GT(body.size(), text.size());
}

// The closed page's buffer is freed in slices after the page went; the note opened again
// meanwhile is whole, and nothing connected to the old buffer hears its text go.
TEST_F(HugeNotePage, ItsBufferIsFreedAfterThePageGoesAndTheNoteReopensWholeMeanwhile) {
    const auto id = createNote(hugeNoteText(kTallNoteLines));
    show(id);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view().binding().loading(); }, 120000));
    const int lines = view().get_buffer()->get_line_count();
    GWeakRef old;
    g_weak_ref_init(&old, view().get_buffer()->gobj());
    auto heard = std::make_shared<int>(0);
    view().get_buffer()->signal_erase().connect(
        [heard](const Gtk::TextIter&, const Gtk::TextIter&) { ++*heard; });

    window->remove();
    page.reset();
    window.reset();
    const int heardAtClose = *heard;
    GObject* held = static_cast<GObject*>(g_weak_ref_get(&old));
    ASSERT_NE(held, nullptr);  // not freed with the page
    g_object_unref(held);
    EXPECT_EQ(buffersRetiring(), 1U);
    show(id);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view().binding().loading(); }, 120000));
    EXPECT_EQ(view().get_buffer()->get_line_count(), lines);
    const std::string last = view().get_buffer()->get_text(
        view().get_buffer()->get_iter_at_line(lines - 2), view().get_buffer()->end());
    EXPECT_NE(last.find(std::to_string(kTallNoteLines - 1)), std::string::npos) << last;

    EXPECT_TRUE(gtk_test::pumpUntil([&] { return buffersRetiring() == 0; }, 60000));
    held = static_cast<GObject*>(g_weak_ref_get(&old));
    EXPECT_EQ(held, nullptr);
    if (held != nullptr) {
        g_object_unref(held);
    }
    g_weak_ref_clear(&old);
    EXPECT_EQ(*heard, heardAtClose);
}

TEST_F(HugeNotePage, TheWholeNoteLoadsAndThePageScrollsThroughAllOfIt) {
    // Far taller than the display: the view keeps its scroller's height and scrolls its text,
    // so GtkTextView lays out and caches only what shows.
    show(createNote(hugeNoteText(kTallNoteLines)));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view().binding().loading(); }, 120000));
    EXPECT_EQ(view().get_buffer()->get_line_count(),
              static_cast<int>(view().editor().document().size()));
    auto adjustment = page->scroller().get_vadjustment();
    // GTK lays out the lines out of sight in the background.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return adjustment->get_upper() > 100000; }, 30000))
        << adjustment->get_upper();
    EXPECT_LE(view().get_allocated_height(), page->scroller().get_allocated_height());
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    bool drew = false;
    view().signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            drew = true;
            return false;
        },
        true);
    view().queue_draw();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return drew; }, 10000));
}

TEST_F(HugeNotePage, ItsScrollOffsetIsRestoredOnceTheLinesBelowTheTopAreIn) {
    // Far below what the first slice reaches: the restore waits for the load, not a few frames.
    offsets = std::make_unique<ThoughtEditorScrollOffsetsNotifier>(*db);
    const auto id = createNote(hugeNoteText(kTallNoteLines));
    constexpr double kTarget = 100000;
    offsets->setOffset(id, kTarget);
    show(id, offsets.get());
    auto adjustment = page->scroller().get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view().binding().loading(); }, 120000));
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return std::abs(adjustment->get_value() - kTarget) < 1; }, 10000))
        << adjustment->get_value();
    close();
}

}  // namespace
}  // namespace kestrova::thought_editor::view
