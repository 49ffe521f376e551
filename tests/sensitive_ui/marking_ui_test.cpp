// The follow-up of a mark as the user meets it: the PIN offer on the very first mark of a device
// without a PIN, then only a toast (also after the offer was declined), and the offer's
// "Set a PIN" leading to a PIN when the device already holds an encryption password.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/async/task.h"
#include "features/sensitive/widgets/pin_sheets.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "notes/providers/repository_providers.h"
#include "sensitive_ui_support.h"

namespace kestrova::sensitive::testing {
namespace {

// Adds to the shared fixture a label standing for the item being marked, and a way to announce a
// mark on it. The label belongs to the test, not to the window.
class MarkingUi : public SensitiveUiTest {
  protected:
    Gtk::Label& showView(int width) {
        Gtk::Window& win = window(width, 700);
        label_ = std::make_unique<Gtk::Label>("A note about to be marked");
        win.add(*label_);
        win.show_all();
        win.present();
        // The window only reaches the screen while the main loop runs, so this pumps until the
        // label is mapped, for at most 3 seconds.
        gtk_test::pumpUntil([&] { return label_->get_mapped(); }, 3000);
        return *label_;
    }
    void TearDown() override {
        if (window_) {
            // The label is taken out of the window before it is destroyed, and both happen before
            // the base fixture tears down. A test may end without opening a window, hence the
            // check.
            window_->remove();
        }
        label_.reset();
        SensitiveUiTest::TearDown();
    }
    // Starts the announcement without waiting for it, so the test can go on to answer the offer.
    // Tests then pump until a prompt or a toast appears.
    void mark() { spawn(SensitiveMarking::of(*container_, *label_).announce(), "test mark"); }

    std::unique_ptr<Gtk::Label> label_;
};

TEST_F(MarkingUi, FirstMarkOffersAPinAndLaterMarksOnlyTell) {
    showView(1200);
    mark();
    auto* offer = waitForPromptContent<PinOfferSheet>("sensitive-pin-offer");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->header().titleLabel().get_text(), "Marked sensitive and hidden");
    screenshot(*openPrompt(), "sensitive-pin-offer");
    gtk_test::clickCentre(GTK_WIDGET(findNamed(offer, "sensitive-pin-offer-later")->gobj()));
    ASSERT_TRUE(waitPromptClosed());
    // The offer itself tells about the mark, so no toast comes on top of it.
    EXPECT_TRUE(toasts.empty());
    // The first mark sets both flags. The second is the one that dismissing the hidden notice also
    // sets, so somebody who has seen the offer isn't told the same thing again.
    EXPECT_EQ(prefs_->getBool("sensitive_first_mark_v1"), true);
    EXPECT_EQ(prefs_->getBool("sensitive_hidden_notice_v1"), true);

    mark();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return toasts.size() == 1; }, 3000));
    EXPECT_EQ(toasts.back(), "Marked sensitive. It's hidden until you show sensitive notes.");
    EXPECT_EQ(openPrompt(), nullptr);
    // With the vault unlocked sensitive items stay in view, so the next toast leaves out the part
    // about hiding.
    runUntilComplete(container_->notifier(sensitiveVaultProvider)->unlock());
    mark();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return toasts.size() == 2; }, 3000));
    EXPECT_EQ(toasts.back(), "Marked sensitive.");
}

TEST_F(MarkingUi, OfferLeadsToAPinOnADeviceWithAPassword) {
    // Saved before the mark, so that the offer can go straight to choosing a PIN without asking
    // for a master password.
    account_->savedPassword = "Correct-Horse9";
    showView(500);
    mark();
    auto* offer = waitForPromptContent<PinOfferSheet>("sensitive-pin-offer");
    ASSERT_NE(offer, nullptr);
    // At this width of 500 the offer opens as a modal sheet.
    EXPECT_EQ(openPrompt()->get_name(), "sensitive-modal-sheet");
    screenshot(*openPrompt(), "sensitive-pin-offer-sheet");
    gtk_test::clickCentre(GTK_WIDGET(findNamed(offer, "sensitive-pin-offer-set")->gobj()));
    auto* setup = waitForPromptContent<PinSetupSheet>("sensitive-pin-setup-sheet");
    ASSERT_NE(setup, nullptr) << "no master password is asked: the device holds one";
    // The typed keys have to land in the PIN field, so typing waits until it has the focus.
    gtk_test::pumpUntil([&] { return setup->field().input().has_focus(); }, 2000);
    typeText("112233");
    // The sixth digit moves to the next step by itself; no button is pressed.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return setup->step() == PinSetupStep::confirm; }, 3000));
    typeText("445566");  // a different second entry goes back to the first
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return setup->step() == PinSetupStep::choose; }, 3000));
    EXPECT_EQ(setup->messageLine().text(), "The PINs didn't match. Choose one again.");
    // After a mismatch neither entry is kept, so the PIN has to be typed twice again.
    typeText("112233");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return setup->step() == PinSetupStep::confirm; }, 3000));
    typeText("112233");
    ASSERT_TRUE(waitPromptClosed());
    // Waited for separately, because the toast may come after the prompt has closed.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    // Comparing the whole list also shows that the mark raised no toast of its own.
    EXPECT_EQ(toasts, std::vector<std::string>{"PIN set."});
    EXPECT_TRUE(runUntilComplete(store().isPinSet()));
}

TEST_F(MarkingUi, HiddenNoticeShowsForASensitiveNoteUntilGotIt) {
    Gtk::Window& win = window(500, 400);
    auto notes = container_->read(notes::thoughtsRepositoryProvider);
    auto notice = std::make_unique<SensitiveHiddenNotice>(*container_);
    win.add(*notice);
    win.show_all();
    win.present();
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives the
    // card a chance to appear wrongly.
    gtk_test::pump(300);
    EXPECT_FALSE(notice->showsCard()) << "nothing is sensitive yet";
    // The note is created and marked while the notice is already on screen, so the card has to
    // follow the change without being rebuilt.
    const auto id = runUntilComplete(notes->create("Private"));
    runUntilComplete(notes->setThoughtSensitive(id, true));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return notice->showsCard(); }, 5000));
    // No PIN on this device: the card offers one.
    auto* setPin = findNamed(notice.get(), "sensitive-hidden-notice-pin");
    ASSERT_NE(setPin, nullptr);
    EXPECT_TRUE(setPin->get_visible());
    screenshot(win, "sensitive-hidden-notice");
    gtk_test::clickCentre(
        GTK_WIDGET(findNamed(notice.get(), "sensitive-hidden-notice-dismiss")->gobj()));
    EXPECT_FALSE(notice->showsCard());
    EXPECT_EQ(prefs_->getBool("sensitive_hidden_notice_v1"), true);
    // The notice is owned here, so it leaves the window before it is destroyed.
    win.remove();
    notice.reset();
    // The next view (the next start) keeps it dismissed.
    auto again = std::make_unique<SensitiveHiddenNotice>(*container_);
    win.add(*again);
    win.show_all();
    gtk_test::pump(300);
    // The note is still sensitive, so only the stored dismissal keeps the card away.
    EXPECT_FALSE(again->showsCard());
    win.remove();
}

}  // namespace
}  // namespace kestrova::sensitive::testing
