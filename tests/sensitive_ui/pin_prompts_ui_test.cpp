// The settings page of sensitive notes and the PIN prompts as a user meets them: a PIN set up
// through the master password, an unlock with five misses, the lock-out countdown and the right
// PIN after it, both prompt forms (dialog on wide windows, sheet on narrow ones) and both themes.
#include <gtkmm/button.h>

#include "features/sensitive/widgets/master_password_sheet.h"
#include "features/sensitive/widgets/pin_sheets.h"
#include "features/sensitive/widgets/sensitive_settings_screen.h"
#include "sensitive_ui_support.h"

namespace kestrova::sensitive::testing {
namespace {

// The screen is built on the fixture's container and its toast callback captures the fixture, so
// both must outlive it. Each test opens the page through openSettings, and TearDown takes it apart
// before the base class drops the window and the container.
class PinPromptsUi : public SensitiveUiTest {
  protected:
    // The host is filled before it is moved into the screen. The page counts as ready once it is
    // mapped and pinActions() is no longer empty, because a mapped page may not have its cards yet
    // and pressPinCard looks titles up in that list. The reference stays valid until TearDown
    // resets screen_.
    SensitiveSettingsScreen& openSettings(Gtk::Window& window) {
        SensitiveSettingsHost host;
        host.showToast = [this](Gtk::Widget&, const std::string& text) { toasts.push_back(text); };
        screen_ = std::make_unique<SensitiveSettingsScreen>(*container_, std::move(host));
        window.add(*screen_);
        window.show_all();
        window.present();
        gtk_test::pumpUntil([&] { return screen_->get_mapped() && !screen_->pinActions().empty(); },
                            5000);
        return *screen_;
    }
    // Cards are named by position, so the title is first turned into its index: with {"Change
    // PIN", "Remove PIN"}, "Remove PIN" is at 1 and the widget is "sensitive-pin-1". An unknown
    // title gives the index one past the last card, and the assertion then prints the title. That
    // assertion returns from this helper, not from the calling test.
    void pressPinCard(const std::string& title) {
        const auto actions = screen_->pinActions();
        const auto at = std::find(actions.begin(), actions.end(), title) - actions.begin();
        auto* card = findNamed(screen_.get(), "sensitive-pin-" + std::to_string(at));
        ASSERT_NE(card, nullptr) << title;
        gtk_test::clickCentre(GTK_WIDGET(card->gobj()));
    }
    // The screen is a member, not owned by the window, so it is taken out of the window before it
    // is destroyed. Both steps come before the base TearDown, which releases the container the
    // screen refers to. window_ is null when SetUp skipped, since TearDown runs then too.
    void TearDown() override {
        if (window_) {
            window_->remove();
        }
        screen_.reset();
        SensitiveUiTest::TearDown();
    }

    std::unique_ptr<SensitiveSettingsScreen> screen_;
};

TEST_F(PinPromptsUi, SetsAPinThroughTheMasterPasswordFromTheSettingsPage) {
    Gtk::Window& win = window(1600, 900);
    auto& screen = openSettings(win);
    // With nothing in the memory store the page offers a single card; the pair for changing and
    // removing appears at the end of this test.
    EXPECT_EQ(screen.pinActions(), std::vector<std::string>{"Set up a PIN"});
    EXPECT_FALSE(screen.showSwitch().get_active());
    screenshot(win, "sensitive-settings-light-wide");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(win, "sensitive-settings-dark-wide");
    // The theme runtime is one shared instance, so the light theme is put back before the prompts
    // open and their screenshots are taken.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    pressPinCard("Set up a PIN");
    auto* master = waitForPromptContent<MasterPasswordSheet>("master-password-sheet");
    ASSERT_NE(master, nullptr);
    // The mode is waited for separately from the sheet itself, since the sheet can be on screen
    // before it is known. The account starts without a password and signed out, which leads to
    // create.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return master->mode() == MasterPasswordMode::create; }, 5000));
    EXPECT_EQ(openPrompt()->get_name(), "sensitive-modal-dialog");
    EXPECT_LE(openPrompt()->get_allocated_width(), 440);

    // Twelve lowercase letters and digits: long enough, but only two kinds.
    gtk_test::pumpUntil([&] { return master->password().has_focus(); }, 2000);
    typeText("abcdefgh1234");
    // Read while the confirmation is still empty. The first flag is the length, met by exactly 12
    // characters; the second fails on the two kinds. All three turn true further down, once a
    // stronger password stands in both entries.
    EXPECT_EQ(master->rulesMet(), (std::vector<bool>{true, false, false}));
    master->confirmation().grab_focus();
    typeText("abcdefgh1234");
    // Called directly here to test the refusal by itself; the second attempt goes through the
    // Enter key instead.
    master->submit();
    EXPECT_EQ(master->errorText(),
              "Use at least 12 characters and include 3 of: uppercase, lowercase, number, symbol.");
    screenshot(*openPrompt(), "sensitive-master-password-refused");
    // Typing clears the error.
    master->password().grab_focus();
    typeText("X");
    EXPECT_EQ(master->errorText(), "");
    // Both entries are emptied so that nothing of the refused attempt mixes with the next one.
    // "Correct-Horse9" then has 14 characters and all four kinds, where 12 and three are asked
    // for.
    master->password().set_text("");
    master->confirmation().set_text("");
    master->password().grab_focus();
    typeText("Correct-Horse9");
    master->confirmation().grab_focus();
    typeText("Correct-Horse9");
    EXPECT_EQ(master->rulesMet(), (std::vector<bool>{true, true, true}));
    gtk_test::keyChord({XK_Return});  // Enter in the confirmation submits

    // The PIN set-up follows: choose, then confirm.
    auto* setup = waitForPromptContent<PinSetupSheet>("sensitive-pin-setup-sheet");
    // A null here means the wait ran out, so the message tells whether the password was saved and
    // whether a prompt is still open, which separates a failed save from a missing second sheet.
    ASSERT_NE(setup, nullptr) << "saved: " << account_->savedPassword.value_or("none")
                              << " error: " << (openPrompt() ? "open" : "closed");
    EXPECT_EQ(account_->savedPassword, "Correct-Horse9");
    EXPECT_EQ(setup->header().titleLabel().get_text(), "Set up a PIN");
    gtk_test::pumpUntil([&] { return setup->field().input().has_focus(); }, 2000);
    typeText("135790");
    // The sixth digit moves the sheet on by itself, with no Enter. The step must have changed
    // before the PIN is typed again, or the repeated digits could land in the first entry.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return setup->step() == PinSetupStep::confirm; }, 3000));
    EXPECT_EQ(setup->header().messageLabel().get_text(), "Enter the same PIN again.");
    screenshot(*openPrompt(), "sensitive-pin-setup-confirm");
    typeText("135790");
    // The matching second entry closes the prompt without a button. The toast and the new cards
    // may come later than the closing, so each is polled for rather than read at once.
    ASSERT_TRUE(waitPromptClosed());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    EXPECT_EQ(toasts, std::vector<std::string>{"PIN set."});
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return screen.pinActions() == std::vector<std::string>{"Change PIN", "Remove PIN"};
        },
        5000));
    // Asks the store itself, so the test shows that the PIN was really kept and not just that the
    // page says so.
    EXPECT_TRUE(std::holds_alternative<PinAccepted>(runUntilComplete(store().check("135790"))));
    screenshot(win, "sensitive-settings-pin-set");
}

// A keyring that refuses the new password (locked, or none running) is said on the sheet, which
// keeps both entries: once it takes the password, Continue goes on to the PIN.
TEST_F(PinPromptsUi, AMasterPasswordTheKeyringRefusesStaysOnTheSheetInWords) {
    Gtk::Window& win = window(1600, 900);
    openSettings(win);
    // One refusal: the fake's first save throws and counts this down to 0, so the second save
    // succeeds with no further change to the account.
    account_->refusedSaves = 1;
    pressPinCard("Set up a PIN");
    auto* master = waitForPromptContent<MasterPasswordSheet>("master-password-sheet");
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return master->mode() == MasterPasswordMode::create; }, 5000));
    gtk_test::pumpUntil([&] { return master->password().has_focus(); }, 2000);
    typeText("Correct-Horse9");
    master->confirmation().grab_focus();
    typeText("Correct-Horse9");
    gtk_test::keyChord({XK_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !master->errorText().empty(); }, 5000))
        << (openPrompt() ? "open" : "closed");
    EXPECT_EQ(master->errorText(), kPasswordNotStored);
    EXPECT_EQ(openPrompt()->get_name(), "sensitive-modal-dialog");
    EXPECT_EQ(master->password().get_text(), "Correct-Horse9");
    EXPECT_EQ(master->confirmation().get_text(), "Correct-Horse9");
    // The fake throws before it assigns, so a refused save must leave no password behind. The
    // empty toast list shows that the refusal was not announced there as well.
    EXPECT_FALSE(account_->savedPassword.has_value());
    EXPECT_TRUE(toasts.empty());
    screenshot(*openPrompt(), "sensitive-master-password-not-stored");

    // Nothing is typed again, so reaching the PIN sheet with the right password saved proves that
    // the kept entries are the ones submitted.
    master->submit();  // the keyring takes it now
    auto* setup = waitForPromptContent<PinSetupSheet>("sensitive-pin-setup-sheet");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(account_->savedPassword, "Correct-Horse9");
}

TEST_F(PinPromptsUi, UnlockLocksOutAfterFiveMissesThenTakesTheRightPin) {
    account_->savedPassword = "Correct-Horse9";
    // The PIN is set before the page opens, so the page starts with the cards for an existing PIN.
    runUntilComplete(store().setPin("246810"));
    // At 500 wide the prompt is expected as a sheet; the 1600 wide windows above get the dialog.
    Gtk::Window& win = window(500, 800);
    auto& screen = openSettings(win);
    ASSERT_EQ(screen.pinActions(), (std::vector<std::string>{"Change PIN", "Remove PIN"}));
    screenshot(win, "sensitive-settings-light-narrow");

    gtk_test::clickCentre(GTK_WIDGET(screen.showSwitch().gobj()));
    auto* unlock = waitForPromptContent<UnlockSheet>("sensitive-unlock-sheet");
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(openPrompt()->get_name(), "sensitive-modal-sheet");
    EXPECT_FALSE(screen.showSwitch().get_active()) << "the switch waits for the PIN";
    gtk_test::pumpUntil([&] { return unlock->field().input().has_focus(); }, 2000);

    // The texts for misses one to four of the five allowed. The first gives no count; after the
    // second, 5 - 2 = 3 tries are left, after the third 2, and the fourth has its own wording for
    // the last try.
    const char* messages[] = {"Wrong PIN.", "Wrong PIN. 3 tries left before a wait.",
                              "Wrong PIN. 2 tries left before a wait.",
                              "Wrong PIN. One more miss and you will have to wait."};
    for (const char* expected : messages) {
        typeText("111111");
        // The field must be empty again as well as the message right. Otherwise the next six
        // digits could join leftovers of the previous try, and the misses would no longer match
        // the table.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return unlock->messageLine().text() == expected && unlock->field().digits() == 0;
            },
            5000))
            << expected;
    }
    // The fifth miss starts the lock-out. The full 0:30 can be compared exactly because the store
    // reads the test's clock, which stands still until advance() moves it.
    typeText("111111");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return unlock->locked(); }, 5000));
    EXPECT_EQ(unlock->messageLine().text(), "Too many tries. Try again in 0:30.");
    EXPECT_FALSE(unlock->field().enabled());
    screenshot(*openPrompt(), "sensitive-unlock-locked-sheet");
    // The countdown follows the clock once a second.
    advance(10);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return unlock->messageLine().text() == "Too many tries. Try again in 0:20."; },
        3000));
    // Digits typed meanwhile reach nothing.
    typeText("246810");
    EXPECT_EQ(unlock->field().digits(), 0);
    // With the 10 seconds from before this reaches the full 30, so the wait ends exactly at its
    // limit and the field opens again.
    advance(20);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return unlock->field().enabled(); }, 3000));
    EXPECT_FALSE(unlock->messageLine().showsText());
    // The keys go to whatever has the focus, so the reopened field must have it back before the
    // right PIN is typed.
    gtk_test::pumpUntil([&] { return unlock->field().input().has_focus(); }, 2000);
    typeText("246810");
    ASSERT_TRUE(waitPromptClosed());
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return screen.showSwitch().get_active(); }, 3000));
    EXPECT_FALSE(container_->read(sensitiveAccessProvider).isHidden());

    // Off again hides at once; the dark theme at this width.
    gtk_test::clickCentre(GTK_WIDGET(screen.showSwitch().gobj()));
    EXPECT_TRUE(container_->read(sensitiveAccessProvider).isHidden());
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot(win, "sensitive-settings-dark-narrow");
}

TEST_F(PinPromptsUi, OpeningDuringALockoutShowsTheCountdownAndCancelChangesNothing) {
    runUntilComplete(store().setPin("246810"));
    // The misses go straight to the store with no prompt open, so the lock-out has to be kept
    // there and picked up by a sheet opened later.
    for (int i = 0; i < 5; ++i) {
        runUntilComplete(store().check("000000"));
    }
    // 5 of the 30 seconds pass before the sheet exists, so it must start at 0:25 and not at a
    // fresh 0:30.
    advance(5);
    Gtk::Window& win = window(1200, 800);
    auto& screen = openSettings(win);
    gtk_test::clickCentre(GTK_WIDGET(screen.showSwitch().gobj()));
    auto* unlock = waitForPromptContent<UnlockSheet>("sensitive-unlock-sheet");
    ASSERT_NE(unlock, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return unlock->locked(); }, 3000));
    EXPECT_EQ(unlock->messageLine().text(), "Too many tries. Try again in 0:25.");
    screenshot(*openPrompt(), "sensitive-unlock-locked-dialog");
    // Escape stands for cancel. It must work while the field is locked, and it leaves the switch
    // off and the notes hidden.
    gtk_test::keyChord({XK_Escape});
    ASSERT_TRUE(waitPromptClosed());
    EXPECT_FALSE(screen.showSwitch().get_active());
    EXPECT_TRUE(container_->read(sensitiveAccessProvider).isHidden());
}

}  // namespace
}  // namespace kestrova::sensitive::testing
