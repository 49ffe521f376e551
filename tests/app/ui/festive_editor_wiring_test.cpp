// The note editor's festive hooks as the app fills them: the cat call reaches the festive cat's
// channel, and the boo ghost lives in the page's overlay for its rise only.
#include "app/ui/festive_editor_wiring.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "features/festive/widgets/cat_call.h"
#include "features/festive/widgets/festive_editor_decor.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

// Builds a small window whose overlay has one main child, a label, so that whatever else turns up
// in the overlay came from the code under test.
class FestiveEditorWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 300);
        overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*Gtk::make_managed<Gtk::Label>("note"));
        window->add(*overlay);
        window->show_all();
        gtk_test::pump(20);
    }
    // Runs after a skipped SetUp as well, when there is no window and perhaps no display, hence
    // the check. The animation setting is shared by the whole process, so it is switched back on
    // for the next test.
    void TearDown() override {
        if (window) {
            Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        }
        window.reset();
    }
    // The overlay's children besides its main one.
    std::size_t extras() { return overlay->get_children().size() - 1; }

    std::unique_ptr<Gtk::Window> window;
    // Owned by the window through its managed widgets, so it must not be used once the window is
    // reset.
    Gtk::Overlay* overlay = nullptr;
};

TEST_F(FestiveEditorWiringTest, BothHooksAreFilledAndTheCatCallReachesTheCat) {
    thought_editor::view::ThoughtEditorPageOptions options;
    wireFestiveEditor(options);
    // Both hooks must be set before one is called, since calling an empty std::function throws.
    ASSERT_TRUE(options.festive.callCat);
    ASSERT_TRUE(options.festive.showBooGhost);
    std::optional<festive::CatCallPoint> heard;
    const int id = festive::CatCall::instance().listen([&](festive::CatCallPoint p) { heard = p; });
    options.festive.callCat(120, 48);
    // The channel is a shared instance and the listener writes to a local variable, so it is
    // removed before that variable goes away.
    festive::CatCall::instance().unlisten(id);
    ASSERT_TRUE(heard);
    EXPECT_DOUBLE_EQ(heard->x, 120);
    EXPECT_DOUBLE_EQ(heard->y, 48);
}

TEST_F(FestiveEditorWiringTest, TheGhostRisesThenLeavesTheOverlay) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    festive::showBooGhost(*overlay, 100, 150);
    // The ghost is expected as soon as the call returns, without running the loop.
    ASSERT_EQ(extras(), 1U);
    auto* ghost = overlay->get_children().back();
    EXPECT_TRUE(overlay->get_overlay_pass_through(*ghost)) << "the ghost never takes the pointer";
    EXPECT_FALSE(ghost->get_can_focus());
    // Its 1.5 s rise, then it is gone.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return extras() == 0; }, 5000));
}

TEST_F(FestiveEditorWiringTest, NoGhostUnderReducedMotion) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    festive::showBooGhost(*overlay, 100, 150);
    // As a ghost would be added within the call itself, a count of zero here needs no waiting.
    EXPECT_EQ(extras(), 0U);
}

}  // namespace
}  // namespace kestrova::app
