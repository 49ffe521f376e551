// The text of the keys held for a note that could not be made: what they type, as the note would
// have received it, with the shortcuts among them left out.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/widgets/type_ahead.h"

namespace kestrova::design {
namespace {

// Value-initialising the event leaves each field not set here at zero, is_modifier included, so a
// test that presses a modifier key has to set that flag itself.
GdkEventKey press(guint keyval, guint state = 0) {
    GdkEventKey key{};
    key.type = GDK_KEY_PRESS;
    key.keyval = keyval;
    key.state = state;
    return key;
}

// Steps by UTF-8 character, not by byte, so "café" gives four presses although it is five bytes
// long. A line feed is mapped by hand because gdk_unicode_to_keyval would not turn it into the
// Return key.
std::vector<GdkEventKey> typing(const std::string& text) {
    std::vector<GdkEventKey> keys;
    for (const char* c = text.c_str(); *c != '\0'; c = g_utf8_next_char(c)) {
        const gunichar u = g_utf8_get_char(c);
        keys.push_back(press(u == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(u)));
    }
    return keys;
}

TEST(TypeAheadText, HeldKeysTypeTheirTextAndShortcutsTypeNothing) {
    struct Case {
        const char* name;
        std::vector<GdkEventKey> keys;
        std::string text;
    };
    auto with = [](std::vector<GdkEventKey> keys, std::vector<GdkEventKey> more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // In the second case BackSpace must drop both bytes of "é", leaving "caf" before the "e"
    // arrives. In the last, "ab" stays as it is through the two chords, Left, Escape and the lone
    // Control, then Shift+A adds "A" and the keypad Enter adds the line break.
    const std::vector<Case> cases = {
        {"letters and a line break", typing("Seed the\ntomatoes"), "Seed the\ntomatoes"},
        {"Backspace takes back a whole character",
         with(typing("café"), {press(GDK_KEY_BackSpace), press(GDK_KEY_e)}), "cafe"},
        {"Backspace on nothing", {press(GDK_KEY_BackSpace), press(GDK_KEY_a)}, "a"},
        {"chords and keys that type nothing",
         with(typing("ab"), {press(GDK_KEY_q, GDK_CONTROL_MASK), press(GDK_KEY_f, GDK_MOD1_MASK),
                             press(GDK_KEY_Left), press(GDK_KEY_Escape), press(GDK_KEY_Control_L),
                             press(GDK_KEY_A, GDK_SHIFT_MASK), press(GDK_KEY_KP_Enter)}),
         "abA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These pointers refer into c.keys, which stays alive and unchanged until typedText has
        // returned.
        std::vector<const GdkEventKey*> presses;
        for (const GdkEventKey& key : c.keys) {
            presses.push_back(&key);
        }
        EXPECT_EQ(TypeAhead::typedText(presses), c.text);
    }
}

TEST(TypeAheadText, ACommandOrEscapeEndsTheTakingAndTheKeysThatTypeDoNot) {
    GdkEventKey control = press(GDK_KEY_Control_L, 0);
    control.is_modifier = 1;
    // Carries the same state mask as the Ctrl+Q press below, so the state alone cannot decide the
    // answer.
    GdkEventKey heldControl = press(GDK_KEY_Control_L, GDK_CONTROL_MASK);
    heldControl.is_modifier = 1;
    EXPECT_FALSE(TypeAhead::endsTaking(control));
    EXPECT_FALSE(TypeAhead::endsTaking(heldControl));  // Ctrl alone, before its key
    EXPECT_FALSE(TypeAhead::endsTaking(press(GDK_KEY_A, GDK_SHIFT_MASK)));
    EXPECT_FALSE(TypeAhead::endsTaking(press(GDK_KEY_Return)));
    // Left types no text, yet unlike Escape it does not end the taking.
    EXPECT_FALSE(TypeAhead::endsTaking(press(GDK_KEY_Left)));
    EXPECT_TRUE(TypeAhead::endsTaking(press(GDK_KEY_q, GDK_CONTROL_MASK)));
    EXPECT_TRUE(TypeAhead::endsTaking(press(GDK_KEY_F4, GDK_MOD1_MASK)));
    EXPECT_TRUE(TypeAhead::endsTaking(press(GDK_KEY_Escape)));
}

}  // namespace
}  // namespace kestrova::design
