// The note page's app bar and toolbar under real pointer and keyboard events: its buttons press
// down to 0.95 and run on release, fill under the pointer, stay still while turned off, are
// reached with Tab with a focus ring drawn and pressed with Enter, and "Note actions" looks
// selected while its menu shows.
#include <gtkmm/settings.h>

#include <cstring>

#include "page_fixture.h"
#include "support/xtest_input.h"

namespace kestrova::thought_editor::view {
namespace {

class HeaderButtons : public PageFixture {
  protected:
    void SetUp() override {
        PageFixture::SetUp();
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "no XTEST";
        }
        // The press scale is motion: under reduced motion it stays 1.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    }
    void TearDown() override {
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        PageFixture::TearDown();
    }
    ThoughtEditorPage& openRouted(std::int64_t id) {
        ThoughtEditorPageOptions o;
        o.leaveEditor = [this] { ++left; };
        auto& p = open(id, std::move(o));
        window->move(0, 0);
        gtk_test::waitLaidOut(GTK_WIDGET(p.actionsButton().gobj()));
        return p;
    }
    // What the widget shows on screen now (after the frames that were due).
    Glib::RefPtr<Gdk::Pixbuf> pixels(Gtk::Widget& w) {
        gtk_test::pump(60);
        int x = 0, y = 0;
        w.translate_coordinates(*window, 0, 0, x, y);
        return Gdk::Pixbuf::create(window->get_window(), x, y, w.get_allocated_width(),
                                   w.get_allocated_height());
    }
    static bool same(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
        if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) {
            return false;
        }
        const int row = a->get_width() * a->get_n_channels();
        for (int y = 0; y < a->get_height(); ++y) {
            if (std::memcmp(a->get_pixels() + y * a->get_rowstride(),
                            b->get_pixels() + y * b->get_rowstride(), row) != 0) {
                return false;
            }
        }
        return true;
    }
    // Real keys through the X server (the window under the pointer takes them there).
    void press(guint keyval) {
        gtk_test::pointerTo(GTK_WIDGET(page->titleEntry().gobj()), 10, 10);
        gtk_test::keyChord({keyval});
    }
    void tabUntil(Gtk::Widget& target) {
        for (int i = 0; i < 12 && !target.has_focus(); ++i) {
            press(GDK_KEY_Tab);
        }
    }
    int left = 0;
};

TEST_F(HeaderButtons, TheBarsButtonsPressFillUnderThePointerAndRunOnRelease) {
    auto& p = openRouted(createNote("Header\nbody"));
    auto& back = p.leaveButton();
    ASSERT_TRUE(back.get_visible());
    EXPECT_EQ(back.get_allocated_width(), 40) << "the bar's buttons are 40 square";
    EXPECT_EQ(p.linkNoteButton().get_allocated_width(), 30);
    EXPECT_EQ(back.get_tooltip_text(), "Back");
    EXPECT_EQ(back.get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);

    const auto idle = pixels(back);
    gtk_test::pointerTo(GTK_WIDGET(back.gobj()), 20, 20);
    EXPECT_FALSE(same(idle, pixels(back))) << "no hover fill under the pointer";
    gtk_test::button(true);
    EXPECT_DOUBLE_EQ(back.scaleTarget(), 0.95) << "a pressed button shrinks";
    EXPECT_EQ(left, 0) << "it runs on release, not on the press";
    gtk_test::button(false);
    EXPECT_DOUBLE_EQ(back.scaleTarget(), 1.0);
    EXPECT_EQ(left, 1);

    // Off (nothing to undo yet): drawn faded, no press, no action.
    auto& undo = p.undoButton();
    ASSERT_FALSE(undo.get_sensitive());
    EXPECT_FALSE(undo.enabled());
    const std::string before = p.titleEntry().get_text();
    gtk_test::clickCentre(GTK_WIDGET(undo.gobj()));
    EXPECT_DOUBLE_EQ(undo.scaleTarget(), 1.0);
    EXPECT_EQ(p.titleEntry().get_text(), before);
}

TEST_F(HeaderButtons, TabReachesTheButtonsWithARingAndEnterOpensTheSelectedLookingMenu) {
    auto& p = openRouted(createNote("Keys\nbody"));
    auto& actions = p.actionsButton();
    const auto unfocused = pixels(actions);
    p.titleEntry().grab_focus();
    tabUntil(actions);
    ASSERT_TRUE(actions.has_focus()) << "Tab never reached \"Note actions\"";
    EXPECT_TRUE(actions.has_visible_focus());
    EXPECT_FALSE(same(unfocused, pixels(actions))) << "the focused button draws no ring";
    EXPECT_DOUBLE_EQ(actions.scaleTarget(), 1.0);

    press(GDK_KEY_Return);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.actionsMenu().menuShown(); }, 3000));
    // Selected, unpressed: the open menu's button keeps the smaller scale.
    EXPECT_DOUBLE_EQ(actions.scaleTarget(), 0.95) << "the open menu's button looks selected";
    p.actionsMenu().toggle();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !p.actionsMenu().menuShown(); }, 3000));
    EXPECT_DOUBLE_EQ(actions.scaleTarget(), 1.0);
    EXPECT_DOUBLE_EQ(actions.scaleTarget(), 1.0);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
