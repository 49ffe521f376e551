// Drops through the frame's full-window layers, with the pointer moved by the X server as a user
// moves it: the page under the layers takes the drop, and the layers come back afterwards.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/frame/ui/app_frame.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using gtk_test::pump;
using gtk_test::pumpUntil;

// Source and target must both offer this same name, as GTK matches them by it and refuses the drop
// otherwise.
constexpr const char* kTarget = "application/x-kestrova-frame-test";

TEST(FrameDrops, ADragCrossingTheLayersDropsOnThePageAndTheLayersReturn) {
    // A display alone is not enough: the pointer and button events come from the X server's test
    // extension.
    if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
        GTEST_SKIP() << "no display with XTEST";
    }
    Gtk::Window window;
    window.set_default_size(600, 300);
    AppFrame frame;
    Gtk::Box page(Gtk::ORIENTATION_HORIZONTAL);
    Gtk::EventBox source;
    Gtk::EventBox target;
    Gtk::Label sourceLabel("drag me");
    Gtk::Label targetLabel("drop here");
    source.add(sourceLabel);
    target.add(targetLabel);
    // Two halves of 300 fill the 600 wide window, so x = 150 is the middle of the source and
    // anything past 300 is over the target.
    source.set_size_request(300, 300);
    target.set_size_request(300, 300);
    page.pack_start(source, true, true);
    page.pack_start(target, true, true);
    const std::vector<Gtk::TargetEntry> targets{Gtk::TargetEntry(kTarget, Gtk::TARGET_SAME_APP)};
    source.drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    source.signal_drag_data_get().connect(
        [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            // Eight bits per unit and a length of one byte: the target receives exactly the string
            // "7", which the wait below compares.
            data.set(kTarget, 8, reinterpret_cast<const guint8*>("7"), 1);
        });
    // With all defaults on, GTK itself answers the motion, asks for the data and finishes the
    // drag, so the target needs only the handler that receives the data.
    target.drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    std::string dropped;
    target.signal_drag_data_received().connect([&](const Glib::RefPtr<Gdk::DragContext>&, int, int,
                                                   const Gtk::SelectionData& data, guint,
                                                   guint) { dropped = data.get_data_as_string(); });
    frame.setPage(&page);
    // Two full-window layers that draw nothing, as the companions' are most of the time.
    Gtk::Fixed companions;
    Gtk::Fixed banner;
    frame.setLayer(FrameLayer::festiveBats, &companions);
    frame.setLayer(FrameLayer::firstSyncBanner, &banner);
    window.add(frame);
    window.show_all();
    // Pointer positions mean nothing until both halves are on screen.
    ASSERT_TRUE(pumpUntil([&] { return target.get_mapped() && source.get_mapped(); }, 5000));
    pump(200);

    gtk_test::pointerTo(GTK_WIDGET(source.gobj()), 150, 150);
    gtk_test::button(true);
    // Moves in small steps, since GTK starts a drag only once the pointer has gone past its
    // threshold with the button held. The steps run from 160 to 445, which crosses the boundary at
    // 300 and ends inside the target.
    for (int x = 160; x <= 450; x += 15) {
        gtk_test::pointerTo(GTK_WIDGET(source.gobj()), x, 150);
    }
    // Checked while the button is still down, because the layers are expected back once the drag
    // is over.
    EXPECT_TRUE(frame.layersAside());
    pump(300);
    gtk_test::button(false);
    EXPECT_TRUE(pumpUntil([&] { return dropped == "7"; }, 3000)) << "the drop landed nowhere";
    // The end of the drag is handled by the main loop, so the return is waited for and not read at
    // once.
    EXPECT_TRUE(pumpUntil([&] { return !frame.layersAside(); }, 3000));
    EXPECT_TRUE(companions.get_visible());
    EXPECT_TRUE(banner.get_visible());

    // The layers are declared after the frame and so are destroyed before it. Taking them out
    // first leaves the frame no pointer to a widget that is gone.
    window.remove();
    frame.setLayer(FrameLayer::festiveBats, nullptr);
    frame.setLayer(FrameLayer::firstSyncBanner, nullptr);
}

}  // namespace
}  // namespace kestrova::app
