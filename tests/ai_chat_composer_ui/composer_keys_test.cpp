// Enter in the composer, pressed on the real keyboard: plain Enter sends in the wide layout and,
// outside it, through the field's own send action unless the panel is docked; Enter with any
// modifier makes a new line and sends nothing.
#include <gtkmm/clipboard.h>

#include "composer_rig.h"

namespace kestrova::ai::testing {
namespace {

// The keys pressed in order and released in reverse, as a user holds a modifier.
void chord(const std::vector<unsigned int>& keysyms) {
    // XTEST keys go to whatever holds the keyboard focus, so callers focus the field first. Each
    // keysym is turned into the keycode that the current keyboard layout gives it.
    Display* x = gtk_test::xDisplay();
    for (const unsigned int sym : keysyms)
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, sym), True, CurrentTime);
    // Going backwards lets Enter come up while its modifier is still down.
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, *it), False, CurrentTime);
    // Xlib buffers requests. The flush hands them to the server before the loop runs, so that GTK
    // can receive the events.
    XFlush(x);
    gtk_test::pump(60);
}

struct KeyCase {
    const char* name;
    bool wide;
    bool docked;
    std::vector<unsigned int> chord;
    bool sends;
};

// One composer serves every row of the table. The layout flags are read through callbacks, so
// changing the variables is enough to switch a case without opening a new window.
TEST_F(ComposerUi, EnterSendsOnlyWithoutModifiers) {
    bool docked = false;
    std::string told;
    AiChatComposerSources sources;
    sources.docked = [&docked] { return docked; };
    sources.textChanged = [&told](const std::string& text) { told = text; };
    open(std::move(sources));
    const std::vector<KeyCase> cases = {
        {"wide Enter", true, false, {XK_Return}, true},
        {"wide keypad Enter", true, false, {XK_KP_Enter}, true},
        {"wide Shift+Enter", true, false, {XK_Shift_L, XK_Return}, false},
        {"wide Ctrl+Enter", true, false, {XK_Control_L, XK_Return}, false},
        {"wide Alt+Enter", true, false, {XK_Alt_L, XK_Return}, false},
        {"wide Meta+Enter", true, false, {XK_Super_L, XK_Return}, false},
        {"narrow Enter", false, false, {XK_Return}, true},
        {"narrow Shift+Enter", false, false, {XK_Shift_L, XK_Return}, false},
        {"narrow Ctrl+Enter", false, false, {XK_Control_L, XK_Return}, false},
        {"narrow Alt+Enter", false, false, {XK_Alt_L, XK_Return}, false},
        {"narrow Meta+Enter", false, false, {XK_Super_L, XK_Return}, false},
        {"docked Enter", false, true, {XK_Return}, false},
    };
    for (const auto& c : cases) {
        wide = c.wide;
        docked = c.docked;
        // What an earlier case sent or left in the field would otherwise satisfy the wait below at
        // once.
        sent.clear();
        composer->field().setText("hello");
        gtk_test::pump(30);
        focusField();
        // Without focus the keys would land elsewhere and the cases that expect no send would be
        // judged on a press the field never got.
        ASSERT_TRUE(composer->field().has_focus()) << c.name;
        chord(c.chord);
        // Either outcome ends the wait, so a wrong one is reported by the checks below and not as
        // a timeout.
        gtk_test::pumpUntil([&] { return !sent.empty() || composer->field().text() != "hello"; },
                            2000);
        if (c.sends) {
            EXPECT_EQ(sent, std::vector<std::string>{"hello"}) << c.name;
            // The rig's send callback empties the controller's text, and the field has to follow
            // it.
            EXPECT_EQ(composer->field().text(), "") << c.name;
            EXPECT_EQ(controller->composerText(), "") << c.name;
        } else {
            EXPECT_TRUE(sent.empty()) << c.name;
            // The new line lands at the end because the caret stands behind "hello" after setText.
            // Field, controller and the textChanged callback must agree on it.
            EXPECT_EQ(composer->field().text(), "hello\n") << c.name;
            EXPECT_EQ(controller->composerText(), "hello\n") << c.name;
            EXPECT_EQ(told, "hello\n") << c.name;
        }
    }
}

TEST_F(ComposerUi, AnAddressInTheMessageGetsACopyButtonOutsideTheText) {
    open();
    const std::string message = "ask ana@example.org";
    composer->field().setText(message);
    ASSERT_NE(composer->field().emailCopyButtons(), nullptr);
    // A reference to the live list, so the wait sees a button that is placed after this line.
    const auto& placed = composer->field().emailCopyButtons()->buttons();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return placed.size() == 1; }, 5000));
    EXPECT_EQ(placed[0].address, "ana@example.org");
    // Ensures that the address found later was put there by the click and not by an earlier copy.
    Gtk::Clipboard::get()->set_text("something else");
    gtk_test::clickCentre(placed[0].widget->gobj());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return Gtk::Clipboard::get()->wait_for_text() == "ana@example.org"; }, 5000));
    // The click went to another widget, so the field is focused again before Enter is pressed.
    focusField();
    chord({XK_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !sent.empty(); }, 2000));
    EXPECT_EQ(sent, std::vector<std::string>{message});  // sent as typed
}

// With no text, Enter acts as the dictation button does: it reports through a toast, sends nothing
// and leaves no line break behind.
TEST_F(ComposerUi, EnterOnAnEmptyFieldOffersDictationInstead) {
    open();
    focusField();
    gtk_test::keyChord({XK_Return});
    gtk_test::pumpUntil([&] { return !toasts.empty(); }, 2000);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(toasts,
              std::vector<std::string>{"Voice transcription is not supported on Linux yet."});
    EXPECT_EQ(composer->field().text(), "");
}

}  // namespace
}  // namespace kestrova::ai::testing
