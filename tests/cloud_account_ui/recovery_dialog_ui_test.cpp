// The wipe's progress dialog under the virtual display, clicked through XTEST: a failure marks
// the step it stopped in and hands its error to the clipboard; a success offers to stay or go
// home; while a step runs nothing closes it.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>

#include "core/async/main_loop.h"
#include "design/widgets/theme_runtime.h"
#include "features/cloud_sync/account/widgets/account_dialogs.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::cloud_account {
namespace {

using cloud_sync::DbRecoveryPhase;
using Mark = RecoveryStepMark;

// Drives a real progress dialog through the notifier it shares with the fixture, then reads the
// result from view(), the buttons and the closed list. SetUp builds a parent window and the dialog
// over it and waits until the dialog is on screen; each test then moves the notifier through
// phases to an end state and leaves by a real mouse click. Phases are set by hand, so no database
// is touched. Without a display that has XTEST the tests are skipped.
class RecoveryDialogUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        parent = std::make_unique<Gtk::Window>();
        parent->set_default_size(600, 500);
        parent->show_all();
        dialog = std::make_unique<DbRecoveryProgressDialog>(parent.get(), "Clearing local data",
                                                            recovery);
        // Keeps every callback in order, so comparing with a one-element vector checks both the
        // answer and that it came exactly once.
        dialog->setOnClosed([this](bool home) { closed.push_back(home); });
        dialog->show();
        dialog->present();
        // XTEST clicks land at screen positions, so the dialog must be mapped first. A failed
        // ASSERT here keeps the test body from running.
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog->get_mapped(); }, 3000));
    }
    void TearDown() override {
        // The dialog goes first because it was built with a raw pointer to the parent. After a
        // skipped SetUp both pointers are null and the resets do nothing.
        dialog.reset();
        parent.reset();
        gtk_test::pump(20);
    }
    // The dialog as drawn, for review (build/test-artifacts/cloud-account).
    void shot(const std::string& name) {
        // Gives GTK time to lay out changed labels and buttons, so the sizes read below belong to
        // the current state.
        dialog->queue_draw();
        gtk_test::pump(150);
        const int w = dialog->get_allocated_width();
        const int h = dialog->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        // Draws the widget into the image surface instead of reading the screen, so a window lying
        // on top cannot spoil the picture.
        gtk_widget_draw(GTK_WIDGET(dialog->gobj()), cr->cobj());
        surface->flush();
        // gdk_pixbuf_get_from_surface returns a new reference and Glib::wrap takes it over, so no
        // unref is needed.
        design::gallery::saveArtifact(
            Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h)), name);
    }
    std::vector<Mark> marks() const {
        std::vector<Mark> out;
        for (const auto& step : dialog->view().steps) {
            out.push_back(step.mark);
        }
        return out;
    }

    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery =
        std::make_shared<cloud_sync::DbRecoveryNotifier>();
    std::unique_ptr<Gtk::Window> parent;
    std::unique_ptr<DbRecoveryProgressDialog> dialog;
    std::vector<bool> closed;
};

TEST_F(RecoveryDialogUi, AFailureMarksItsStepAndCopiesTheError) {
    recovery->reset();
    // Nothing pumps the loop between these calls and the first expectations, so the dialog has to
    // update within the notifier's own calls.
    recovery->setPhase(DbRecoveryPhase::closing);
    recovery->setPhase(DbRecoveryPhase::deletingStorage, "Removing the local database file");
    // The blank line and the trace line matter: the clipboard must later hold the whole text, not
    // just its first line.
    const std::string error = "No space left on device\n\n#0 wipe at local_database_wipe.cpp:90";
    recovery->fail(error, "Clearing local data failed");

    EXPECT_EQ(dialog->get_title(), "Something went wrong");
    // The failure came during deletingStorage, the second step: closing before it counts as done
    // and the two after it were never reached.
    EXPECT_EQ(marks(), (std::vector{Mark::done, Mark::failed, Mark::pending, Mark::pending}));
    EXPECT_EQ(dialog->view().steps[1].label, "Deleting local storage");
    EXPECT_TRUE(dialog->copyButton().get_visible());
    EXPECT_EQ(dialog->closeButton().get_label(), "Close");
    EXPECT_FALSE(dialog->homeButton().get_visible());
    shot("wipe-failed");

    // Puts other text on the clipboard first, so the check below can pass only if the click really
    // copied.
    Gtk::Clipboard::get()->set_text("something else");
    gtk_test::clickCentre(GTK_WIDGET(dialog->copyButton().gobj()));
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), error);
    EXPECT_TRUE(dialog->get_visible()) << "copying keeps the dialog open";
    EXPECT_TRUE(closed.empty());

    gtk_test::clickCentre(GTK_WIDGET(dialog->closeButton().gobj()));
    EXPECT_FALSE(dialog->get_visible());
    // Close reports false, meaning stay; exactly one entry also shows that copying reported
    // nothing.
    EXPECT_EQ(closed, std::vector{false});
}

TEST_F(RecoveryDialogUi, WhileAStepRunsNothingClosesItAndASuccessOffersHome) {
    recovery->reset();
    recovery->setPhase(DbRecoveryPhase::closing);
    recovery->setPhase(DbRecoveryPhase::deletingStorage, "Removing the local database file");
    EXPECT_EQ(dialog->get_title(), "Clearing local data");
    EXPECT_EQ(marks(), (std::vector{Mark::done, Mark::active, Mark::pending, Mark::pending}));
    EXPECT_FALSE(dialog->copyButton().get_visible());
    EXPECT_FALSE(dialog->closeButton().get_visible());
    EXPECT_FALSE(dialog->homeButton().get_visible());
    shot("wipe-running");

    // Key events go to the focused window. Without this wait Escape could land elsewhere and the
    // check would pass without testing anything.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog->is_active(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(dialog->get_visible()) << "Escape closed a running wipe's dialog";

    recovery->setPhase(DbRecoveryPhase::reopening);
    recovery->succeed("Local data cleared", "Your cloud data is downloading in the background.");
    EXPECT_EQ(dialog->get_title(), "Local data cleared");
    // The wipe skips "Verifying storage is clear"; a success still shows it done.
    EXPECT_EQ(marks(), (std::vector{Mark::done, Mark::done, Mark::done, Mark::done}));
    EXPECT_EQ(dialog->view().detail, "Your cloud data is downloading in the background.");
    EXPECT_FALSE(dialog->copyButton().get_visible());
    EXPECT_EQ(dialog->closeButton().get_label(), "Stay here");
    shot("wipe-succeeded");

    gtk_test::clickCentre(GTK_WIDGET(dialog->homeButton().gobj()));
    EXPECT_FALSE(dialog->get_visible());
    EXPECT_EQ(closed, std::vector{true});
}

}  // namespace
}  // namespace kestrova::cloud_account
