// Drags with the real pointer (driven through the XTEST extension of the virtual display) from a
// drag source to a drop target: what the target's delegate is told, in which order, and what it
// receives.
#include "clipboard/gtk_clipboard_service.h"
#include "plugin_test_support.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <fstream>

namespace kestrova::platform::plugin {
namespace {

using namespace std::chrono_literals;

// Drives real drags by faking pointer motion and button events, and records what the drop target's
// delegate is told. The window holds two boxes side by side, each asking for 200 by 200 pixels,
// with the source on the left and the target on the right. A test creates a drag source, drags
// across, waits until the target has seen the pointer at its final place, and only then releases
// the button or moves away. The delegate callbacks fill events, lastOver and dropped, which the
// assertions read, and answer decides what the target accepts.
class DragAndDropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KESTROVA_REQUIRE_DISPLAY();
        // XTEST exists only on X11, and the later calls need an X11 display.
        if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            GTEST_SKIP() << "needs X11";
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(xdisplay(), &event, &error, &major, &minor)) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Placed at the screen's corner so that both boxes are likely to be fully reachable by the
        // pointer.
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        source = gtk_event_box_new();
        target = gtk_event_box_new();
        gtk_widget_set_size_request(source, 200, 200);
        gtk_widget_set_size_request(target, 200, 200);
        gtk_box_pack_start(GTK_BOX(box), source, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), target, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(window);
        // Until the widgets are mapped there is no place on the screen to translate pointer
        // positions to.
        ASSERT_TRUE(test::runUntil([this] { return gtk_widget_get_mapped(target); }));
        test::pump(100ms);

        file = dir.file("dragged note.txt");
        std::ofstream(file) << "content";
        dropTarget =
            clipboard.createDropTarget(target, {"text/uri-list", "text/plain"}, delegate());
    }
    // This also runs after SetUp has skipped, when no window exists yet, hence the two checks.
    void TearDown() override {
        // A failed assertion can end a test in mid-drag. Releasing the button here keeps it from
        // staying pressed for the next test.
        if (window)
            XTestFakeButtonEvent(xdisplay(), 1, False, CurrentTime);
        // Both objects are tied to widgets inside the window, so they are released before it is
        // destroyed.
        dragSource.reset();
        dropTarget.reset();
        if (window)
            gtk_widget_destroy(window);
    }

    static Display* xdisplay() { return gdk_x11_get_default_xdisplay(); }

    DropDelegate delegate() {
        DropDelegate d;
        d.onOver = [this](const DropEvent& e) {
            events.push_back("over");
            lastOver = e;
            // Read afresh for each motion, so a test can decline a drag by setting answer
            // beforehand.
            return answer;
        };
        d.onDrop = [this](DroppedContent c) {
            events.push_back("drop");
            dropped = std::move(c);
        };
        d.onLeave = [this] { events.push_back("leave"); };
        d.onEnded = [this] { events.push_back("ended"); };
        return d;
    }

    // Moves the real pointer to (x, y) of `widget`, in steps so the toolkit sees the way.
    void moveTo(GtkWidget* widget, int x, int y) {
        // Widget coordinates become window coordinates and then screen coordinates. With the
        // window at (0, 0) and the target starting at x = 200, (65, 90) in the target becomes
        // (265, 90).
        int wx = 0, wy = 0, ox = 0, oy = 0;
        gtk_widget_translate_coordinates(widget, window, x, y, &wx, &wy);
        gdk_window_get_origin(gtk_widget_get_window(window), &ox, &oy);
        XTestFakeMotionEvent(xdisplay(), -1, ox + wx, oy + wy, CurrentTime);
        // Xlib buffers requests, so without the flush the server might not see the event during
        // the pumping below.
        XFlush(xdisplay());
        test::pump(40ms);
    }
    void button(bool down) {
        XTestFakeButtonEvent(xdisplay(), 1, down, CurrentTime);
        XFlush(xdisplay());
        test::pump(40ms);
    }
    void dragFromSourceTo(int x, int y) {
        moveTo(source, 50, 100);
        button(true);
        // Steps of 20 pixels take the pointer from x = 50 to 210, first past the toolkit's drag
        // threshold and then across the source's edge at 200 into the target.
        for (int step = 1; step <= 8; ++step)
            moveTo(source, 50 + step * 20, 100);
        moveTo(target, x, y);
        // One more small motion gives the target a fresh event at the final place. That is why a
        // drag to (60, 90) is awaited at (65, 90).
        moveTo(target, x + 5, y);
    }
    // The drag's motion reaches the target through the display server's drag protocol, after the
    // pointer's own events: on a busy machine that takes longer than the steps' pumping.
    bool awaitOverAt(int x, int y) {
        return test::runUntil(
            [&] {
                // One pixel of difference is accepted. The first test guards against reading
                // lastOver before any motion has arrived.
                return lastOver && std::abs(lastOver->x - x) <= 1 && std::abs(lastOver->y - y) <= 1;
            },
            5s);
    }

    // Declared before the drop target and the drag source it creates, so it is destroyed after
    // them.
    GtkClipboardService clipboard;
    test::TempDir dir;
    std::string file;
    GtkWidget* window = nullptr;
    GtkWidget* source = nullptr;
    GtkWidget* target = nullptr;
    std::unique_ptr<DropTarget> dropTarget;
    std::unique_ptr<DragSource> dragSource;
    DropOperation answer = DropOperation::copy;
    std::vector<std::string> events;
    std::optional<DropEvent> lastOver;
    std::optional<DroppedContent> dropped;
};

TEST_F(DragAndDropTest, DroppedFilesAndTextReachTheTarget) {
    dragSource = clipboard.createDragSource(
        source,
        [this] {
            return std::optional<DragPayload>(DragPayload{{file}, "a dragged line", {}});
        },
        DropOperation::copy);
    dragFromSourceTo(60, 90);
    // Releasing the button before the target has answered the motion could end the drag without a
    // drop.
    ASSERT_TRUE(awaitOverAt(65, 90)) << "the drag never reached the target";
    EXPECT_NE(std::find(lastOver->formats.begin(), lastOver->formats.end(), "text/uri-list"),
              lastOver->formats.end());
    button(false);
    ASSERT_TRUE(test::runUntil([this] { return dropped.has_value(); }, 5s));
    EXPECT_EQ(dropped->files, std::vector<std::string>{file});
    ASSERT_EQ(dropped->uris.size(), 1u);
    EXPECT_EQ(dropped->text, "a dragged line");
    // The list cannot be empty here, since onDrop records its event before it sets dropped.
    ASSERT_TRUE(test::runUntil([this] { return events.back() == "ended"; }, 2s));
    // over..., then the drop (never a leave before it), then the end.
    events.erase(std::remove(events.begin(), events.end(), "over"), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"drop", "ended"}));
}

TEST_F(DragAndDropTest, ADeclinedDragLeavesWithoutADrop) {
    // The target then refuses at each motion, so releasing the button must end the drag with a
    // leave and no content.
    answer = DropOperation::none;
    dragSource = clipboard.createDragSource(
        source,
        [] {
            return std::optional<DragPayload>(DragPayload{{}, "text only", {}});
        },
        DropOperation::copy);
    dragFromSourceTo(60, 90);
    ASSERT_TRUE(awaitOverAt(65, 90));
    button(false);
    // The emptiness check comes first, because back on an empty vector is undefined.
    ASSERT_TRUE(test::runUntil([this] { return !events.empty() && events.back() == "ended"; }, 5s));
    EXPECT_FALSE(dropped.has_value());
    EXPECT_NE(std::find(events.begin(), events.end(), "leave"), events.end());
}

TEST_F(DragAndDropTest, LeavingTheTargetIsToldAndASourceWithoutPayloadDoesNotDrag) {
    dragSource = clipboard.createDragSource(
        source,
        [] {
            return std::optional<DragPayload>(DragPayload{{}, "x", {}});
        },
        DropOperation::copy);
    dragFromSourceTo(60, 90);
    ASSERT_TRUE(awaitOverAt(65, 90));
    // The button is still held: leaving the target must be reported by itself, without waiting for
    // a release.
    moveTo(source, 100, 100);
    EXPECT_TRUE(test::runUntil([this] { return !events.empty() && events.back() == "ended"; }, 2s));
    EXPECT_NE(std::find(events.begin(), events.end(), "leave"), events.end());
    button(false);
    test::pump(100ms);
    EXPECT_FALSE(dropped.has_value());

    // The records of the first drag are cleared, so whatever appears from here on belongs to the
    // second attempt.
    events.clear();
    lastOver.reset();
    // This source answers with an empty optional, which means there is nothing to drag.
    dragSource = clipboard.createDragSource(
        source, [] { return std::optional<DragPayload>(); }, DropOperation::copy);
    dragFromSourceTo(60, 90);
    button(false);
    test::pump(100ms);
    // No wait for a motion is possible here, since none should come. The test pumps for a fixed
    // time and expects silence from the target.
    EXPECT_TRUE(events.empty()) << "no drag began";
}

}  // namespace
}  // namespace kestrova::platform::plugin
