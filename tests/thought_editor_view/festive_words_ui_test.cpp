// Seasonal words typed into the real page: the cat call reaches the festive cat's channel at the
// caret, "boo" in the Halloween season asks for a ghost in the page's overlay, and reduced motion
// shows none.
#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "features/festive/widgets/cat_call.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

struct GhostAsked {
    Gtk::Overlay* overlay = nullptr;
    double x = 0, y = 0;
};

class FestiveWordsPageTest : public PageFixture {
  protected:
    void TearDown() override {
        festive::CatCall::instance().unlisten(catListener_);
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        PageFixture::TearDown();
    }

    // An empty note in a page whose festive hooks are the app's: the cat channel and a ghost.
    ThoughtEditorPage& openFestive(bool halloween) {
        // The desktop's choice, whatever the test session's settings say.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        ThoughtEditorServices s = services();
        s.readFestive = [halloween] { return EditorFestiveReading{true, halloween}; };
        ThoughtEditorPageOptions options;
        options.festive.callCat = [](double x, double y) {
            festive::CatCall::instance().call({x, y});
        };
        options.festive.showBooGhost = [this](Gtk::Overlay& overlay, double x, double y) {
            ghosts.push_back({&overlay, x, y});
        };
        page = std::make_unique<ThoughtEditorPage>(createNote("Festive\n"), s, std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 700);
        window->add(*page);
        window->show_all();
        settle();
        gtk_test::pump(30);
        catListener_ = festive::CatCall::instance().listen(
            [this](festive::CatCallPoint point) { calls.push_back(point); });
        view().grab_focus();
        auto buffer = view().get_buffer();
        buffer->place_cursor(buffer->end());
        settle();
        return *page;
    }

    // The caret's bottom-left corner in the window.
    std::pair<int, int> caretInWindow() {
        const auto caret = view().caretRect();
        EXPECT_TRUE(caret);
        int x = 0, y = 0;
        view().translate_coordinates(*window, static_cast<int>(caret->x),
                                     static_cast<int>(caret->y + caret->height), x, y);
        return {x, y};
    }

    // A few frames of the window, so any reaction waiting for a frame has run.
    void passFrames(int frames) {
        int seen = 0;
        const guint tick =
            window->add_tick_callback([&seen](const Glib::RefPtr<Gdk::FrameClock>&) -> bool {
                ++seen;
                return true;
            });
        gtk_test::pumpUntil([&] { return seen >= frames; }, 2000);
        window->remove_tick_callback(tick);
        settle();
    }

    std::vector<festive::CatCallPoint> calls;
    std::vector<GhostAsked> ghosts;

  private:
    int catListener_ = 0;
};

TEST_F(FestiveWordsPageTest, TypedCatCallCallsTheCatToTheCaret) {
    openFestive(false);
    for (guint keyval : {GDK_KEY_P, GDK_KEY_S, GDK_KEY_P}) {
        key(view(), keyval, GDK_SHIFT_MASK);
    }
    passFrames(3);
    EXPECT_TRUE(calls.empty()) << "p, s, p is no call";
    key(view(), GDK_KEY_S, GDK_SHIFT_MASK);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !calls.empty(); }, 3000));
    ASSERT_EQ(calls.size(), 1U);
    const auto [x, y] = caretInWindow();
    EXPECT_NEAR(calls[0].x, x, 2);
    EXPECT_NEAR(calls[0].y, y, 2);
    EXPECT_TRUE(ghosts.empty());

    key(view(), GDK_KEY_s);  // still a call, but this block was answered
    passFrames(3);
    EXPECT_EQ(calls.size(), 1U);
}

TEST_F(FestiveWordsPageTest, BooAsksForOneGhostInThePagesOverlayUnlessMotionIsReduced) {
    openFestive(true);
    for (guint keyval : {GDK_KEY_b, GDK_KEY_o, GDK_KEY_o}) {
        key(view(), keyval);
    }
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !ghosts.empty(); }, 3000));
    ASSERT_EQ(ghosts.size(), 1U);
    Gtk::Overlay& overlay = *ghosts[0].overlay;
    EXPECT_TRUE(view().is_ancestor(overlay));
    // Just below the caret, in the overlay's coordinates.
    const auto caret = view().caretRect();
    ASSERT_TRUE(caret);
    int x = 0, y = 0;
    view().translate_coordinates(overlay, static_cast<int>(caret->x),
                                 static_cast<int>(caret->y + caret->height + 6), x, y);
    EXPECT_NEAR(ghosts[0].x, x, 2);
    EXPECT_NEAR(ghosts[0].y, y, 2);
    EXPECT_TRUE(calls.empty());

    // A new paragraph, with animations switched off by the desktop.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    key(view(), GDK_KEY_Return);
    for (guint keyval : {GDK_KEY_B, GDK_KEY_o, GDK_KEY_o}) {
        key(view(), keyval);
    }
    passFrames(3);
    EXPECT_EQ(ghosts.size(), 1U) << "no ghost under reduced motion";
}

}  // namespace
}  // namespace kestrova::thought_editor::view
