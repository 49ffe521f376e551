// Block dragging on the real page with synthesised pointer events: a long press picks up the
// first of three blocks, moving below the second shows the drop line, and the release moves it
// (one undo step); a short press is only a caret, Escape cancels, and the preview texts.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtkmm/eventbox.h>

#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

class BlockDragPageTest : public PageFixture {
  protected:
    void pointer(GdkEventType type, double x, double y) {
        GdkWindow* text = view().get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
        int bx = 0;
        int by = 0;
        view().window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(x),
                                       static_cast<int>(y), bx, by);
        int tx = 0;
        int ty = 0;
        view().buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, bx, by, tx, ty);
        GdkEvent* e = gdk_event_new(type);
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        if (type == GDK_MOTION_NOTIFY) {
            e->motion.window = GDK_WINDOW(g_object_ref(text));
            e->motion.x = tx;
            e->motion.y = ty;
            e->motion.state = GDK_BUTTON1_MASK;
            e->motion.time = GDK_CURRENT_TIME;
        } else {
            e->button.window = GDK_WINDOW(g_object_ref(text));
            e->button.x = tx;
            e->button.y = ty;
            e->button.button = 1;
            e->button.time = GDK_CURRENT_TIME;
            e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        }
        gdk_event_set_device(e, mouse);
        gtk_widget_event(GTK_WIDGET(view().gobj()), e);
        gdk_event_free(e);
    }
    void waitMs(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            gtk_test::pump(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    LayoutRect rectOf(std::size_t index) {
        const std::string id = page->state().document().at(index)->id;
        for (const auto& b : view().blockRects()) {
            if (b.nodeId == id) {
                return b.rect;
            }
        }
        ADD_FAILURE() << "block " << index << " not laid out";
        return {};
    }
    std::vector<std::string> texts() { return page->blockTexts(); }
};

TEST_F(BlockDragPageTest, ALongPressPicksUpABlockAndTheReleaseMovesIt) {
    const auto id = createNote("Drag\nfirst line\n\nsecond line\n\nthird line");
    auto& p = open(id);
    view().grab_focus();
    settle();
    ASSERT_EQ(texts(), (std::vector<std::string>{"first line", "second line", "third line"}));
    const auto first = rectOf(0);
    const auto second = rectOf(1);
    const double x = first.x + 30;
    const double y0 = first.y + first.height / 2;

    pointer(GDK_BUTTON_PRESS, x, y0);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_NE(p.blockDrag(), nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    EXPECT_FALSE(p.blockDrag()->isTextDrag());
    EXPECT_EQ(p.blockDrag()->previewText(), "first line");
    // The first block's centre passes the second's threshold.
    pointer(GDK_MOTION_NOTIFY, x, second.y + second.height * 0.6);
    ASSERT_TRUE(p.blockDrag()->dropIndex());
    EXPECT_EQ(*p.blockDrag()->dropIndex(), 1u);
    screenshot("block-drag");
    pointer(GDK_BUTTON_RELEASE, x, second.y + second.height * 0.6);
    settle();
    EXPECT_FALSE(p.blockDrag()->dragging());
    EXPECT_EQ(texts(), (std::vector<std::string>{"second line", "first line", "third line"}));
    EXPECT_EQ(testing::expectedBufferText(p.state().document()),
              view().get_buffer()->get_slice(view().get_buffer()->begin(),
                                             view().get_buffer()->end(), true));
    p.state().editor().undo();  // one step brings the order back
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first line", "second line", "third line"}));
}

// Held at the page's lower edge the drag scrolls the note, and the block goes where the pointer
// then stands: the note moves under a pointer that stays put.
TEST_F(BlockDragPageTest, AtTheLowerEdgeTheDragScrollsAndDropsWhereThePointerStands) {
    std::string text = "Drag";
    for (int i = 0; i < 60; ++i) {
        text += "\n\nblock " + std::to_string(i);
    }
    auto& p = open(createNote(text));
    view().grab_focus();
    settle();
    const auto first = rectOf(0);
    const double x = first.x + 30;
    pointer(GDK_BUTTON_PRESS, x, first.y + first.height / 2);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    // Places on screen, in the view's coordinates as they stand now (the view may move under a
    // pointer that stays, or scroll its text under it).
    const int bottom = p.scroller().get_allocated_height();
    auto onScreen = [&](int fromBottom) {
        int vx = 0, vy = 0;
        p.scroller().translate_coordinates(view(), 0, bottom - fromBottom, vx, vy);
        return static_cast<double>(vy);
    };
    pointer(GDK_MOTION_NOTIFY, x, onScreen(8));
    auto adjustment = p.scroller().get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return adjustment->get_value() > 400; }, 10000));
    const double stop = onScreen(68);  // out of the edge: the scrolling stops
    pointer(GDK_MOTION_NOTIFY, x, stop);
    settle();
    const auto under = view().positionAt(x, onScreen(68));
    ASSERT_TRUE(under);
    const auto target = p.state().document().indexOf(under->nodeId);
    ASSERT_TRUE(target);
    ASSERT_GT(*target, 10u);
    ASSERT_TRUE(p.blockDrag()->dropIndex());
    pointer(GDK_BUTTON_RELEASE, x, onScreen(68));
    settle();
    const auto after = texts();
    const auto moved = std::find(after.begin(), after.end(), "block 0") - after.begin();
    EXPECT_NEAR(static_cast<double>(moved), static_cast<double>(*target), 1.0);
}

TEST_F(BlockDragPageTest, AShortPressOrEscapeMovesNothing) {
    const auto id = createNote("Drag\nalpha\n\nbeta");
    auto& p = open(id);
    view().grab_focus();
    settle();
    const auto first = rectOf(0);
    const auto second = rectOf(1);
    pointer(GDK_BUTTON_PRESS, first.x + 20, first.y + first.height / 2);
    waitMs(60);
    pointer(GDK_BUTTON_RELEASE, first.x + 20, first.y + first.height / 2);
    waitMs(BlockDragController::kLongPressMs + 40);
    EXPECT_FALSE(p.blockDrag()->dragging());

    pointer(GDK_BUTTON_PRESS, first.x + 20, first.y + first.height / 2);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    pointer(GDK_MOTION_NOTIFY, first.x + 20, second.y + second.height * 0.6);
    key(view(), GDK_KEY_Escape);
    EXPECT_FALSE(p.blockDrag()->dragging());
    pointer(GDK_BUTTON_RELEASE, first.x + 20, second.y + second.height * 0.6);
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"alpha", "beta"}));
}

// A block whose media host draws it is carried as that image instead of its text, and the host
// hears which block is picked up and that it was put down again.
TEST_F(BlockDragPageTest, AMediaBlockIsCarriedAsTheImageItsHostDraws) {
    const auto id = createNote("Drag\nalpha\n\nbeta");
    std::vector<std::string> heard;
    std::string drawn;
    ThoughtEditorPageOptions options;
    options.mediaHost = [&](ThoughtEditorState&) {
        auto host = std::make_shared<ThoughtEditorPageOptions::MediaHost>();
        host->blockDragged = [&](const std::string* nodeId) {
            heard.push_back(nodeId != nullptr ? *nodeId : "none");
        };
        host->blockDragImage = [&](const std::string& nodeId) {
            return nodeId == drawn ? Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 320, 60)
                                   : Cairo::RefPtr<Cairo::ImageSurface>();
        };
        return host;
    };
    auto& p = open(id, std::move(options));
    view().grab_focus();
    settle();
    const auto first = rectOf(0);
    const auto second = rectOf(1);
    drawn = p.state().document().at(0)->id;
    const std::string secondId = p.state().document().at(1)->id;

    pointer(GDK_BUTTON_PRESS, first.x + 20, first.y + first.height / 2);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return p.dragImage().get_visible(); }, 5000));
    EXPECT_TRUE(p.dragImage().get_visible());
    EXPECT_FALSE(p.dragCard().get_visible());
    EXPECT_EQ(heard, (std::vector<std::string>{drawn}));
    key(view(), GDK_KEY_Escape);
    pointer(GDK_BUTTON_RELEASE, first.x + 20, first.y + first.height / 2);
    EXPECT_FALSE(p.dragImage().get_visible());
    EXPECT_EQ(heard, (std::vector<std::string>{drawn, "none"}));

    // Without an image the text card shows; a drop puts the block down too.
    pointer(GDK_BUTTON_PRESS, second.x + 20, second.y + second.height / 2);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    EXPECT_TRUE(p.dragCard().get_visible());
    EXPECT_FALSE(p.dragImage().get_visible());
    pointer(GDK_MOTION_NOTIFY, second.x + 20, first.y + 2);
    pointer(GDK_BUTTON_RELEASE, second.x + 20, first.y + 2);
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(heard, (std::vector<std::string>{drawn, "none", secondId, "none"}));
    EXPECT_FALSE(p.dragCard().get_visible());
}

// A press that reaches the view from an embedded widget's own window (a media card) is placed
// through the screen: held, it picks up the block under the pointer, not the note's first one.
TEST_F(BlockDragPageTest, AHoldOverAnEmbeddedWidgetPicksUpTheBlockUnderIt) {
    const auto id = createNote("Embedded\nfirst line\n\nsecond line\n\nthird line");
    auto& p = open(id);
    view().grab_focus();
    settle();
    const auto third = rectOf(2);
    int bx = 0;
    int by = 0;
    view().window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(third.x + 20),
                                   static_cast<int>(third.y + 2), bx, by);
    Gtk::EventBox card;
    card.set_size_request(40, 12);
    view().add_child_in_window(card, Gtk::TEXT_WINDOW_TEXT, bx, by);
    card.show();
    settle();
    // The view places its child at its next allocation, which a busy machine can hold past the
    // settle: until then the card's window stands at the view's corner.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            int x = 0;
            int y = 0;
            return card.get_window() && card.translate_coordinates(view(), 0, 0, x, y) &&
                   std::abs(y - static_cast<int>(third.y + 2)) <= 2;
        },
        5000));
    ASSERT_TRUE(card.get_window());
    int cx = 0;
    int cy = 0;
    card.get_window()->get_origin(cx, cy);

    GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
    e->button.window = GDK_WINDOW(g_object_ref(card.get_window()->gobj()));
    e->button.button = 1;
    e->button.x = 2;
    e->button.y = 2;
    e->button.x_root = cx + 2;
    e->button.y_root = cy + 2;
    e->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);  // the card does not take it: it reaches the view
    gdk_event_free(e);
    waitMs(BlockDragController::kLongPressMs + 80);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.blockDrag()->dragging(); }, 5000));
    EXPECT_EQ(p.blockDrag()->previewText(), "third line");
    key(view(), GDK_KEY_Escape);
    view().remove(card);
}

TEST(BlockDragPreview, Texts) {
    auto task = std::make_shared<Block>();
    task->kind = BlockKind::Task;
    task->completed = true;
    task->text = AttributedText::fromUtf8("call Ana");
    EXPECT_EQ(blockDragPreview(*task), "\u2611 call Ana");
    task->completed = false;
    EXPECT_EQ(blockDragPreview(*task), "\u2610 call Ana");
    EXPECT_EQ(blockDragPreview(*makeParagraph(AttributedText())), "Empty paragraph");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
