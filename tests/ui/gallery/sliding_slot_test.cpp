// A collapsed slot costs its window nothing (its child is neither shown nor laid out) and still
// slides: the child shows as the slot starts to reveal and stays until it has slid shut.
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <chrono>

#include <glibmm/main.h>

#include "design/widgets/sliding_slot.h"
#include "gallery_support.h"

namespace kestrova::design {
namespace {

// A wrapping label that counts how often its height is laid out.
class CountedLabel : public Gtk::Label {
  public:
    explicit CountedLabel(const char* text) : Gtk::Label(text) { set_line_wrap(true); }
    int measured = 0;

  protected:
    void get_preferred_height_for_width_vfunc(int width, int& minimum,
                                              int& natural) const override {
        ++const_cast<CountedLabel*>(this)->measured;
        Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
    }
};

// Runs the main loop until `done` holds; false if it never did.
template <typename F>
bool pumpUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Glib::MainContext::get_default()->iteration(false);
    }
    return true;
}

void pumpPending() {
    while (Glib::MainContext::get_default()->pending())
        Glib::MainContext::get_default()->iteration(false);
}

// The slide plays only with animations on (the gallery turns them off).
struct Animations {
    Animations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    ~Animations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
};

struct SlotWindow {
    Gtk::Window window;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    SlidingSlot slot;
    Gtk::Box card{Gtk::ORIENTATION_VERTICAL};
    CountedLabel text{"A sentence long enough to wrap over several lines in a narrow card."};
    Gtk::Label note{"shown later on demand"};

    explicit SlotWindow(bool revealed) {
        slot.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
        slot.set_transition_duration(150);
        card.pack_start(text);
        card.pack_start(note);
        slot.add(card);
        slot.set_reveal_child(revealed);
        column.pack_start(slot, Gtk::PACK_SHRINK);
        window.add(column);
        window.set_default_size(320, 200);
    }

    // Shows the whole window, as the app does at start, and waits for its first layout.
    bool show() {
        window.show_all();
        return pumpUntil([&] { return window.get_mapped() && column.get_allocated_width() > 1; });
    }
};

TEST(SlidingSlot, ACollapsedSlotsChildIsNeitherShownNorLaidOut) {
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    SlotWindow w(false);
    ASSERT_TRUE(w.show());
    pumpPending();
    EXPECT_FALSE(w.card.get_visible());
    EXPECT_EQ(w.text.measured, 0);

    // Revealing shows the child at once, with what the window's show_all would have shown.
    w.slot.set_reveal_child(true);
    EXPECT_TRUE(w.card.get_visible());
    EXPECT_TRUE(w.text.get_visible());
    ASSERT_TRUE(pumpUntil([&] { return w.slot.get_allocated_height() > 10; }));
    EXPECT_GT(w.text.measured, 0);
}

TEST(SlidingSlot, TheChildStaysWhileSlidingShutAndKeepsWhatItHid) {
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    Animations animations;
    SlotWindow w(true);
    ASSERT_TRUE(w.show());
    ASSERT_TRUE(pumpUntil([&] { return w.slot.get_child_revealed(); }));
    ASSERT_TRUE(w.card.get_visible());

    w.slot.set_reveal_child(false);
    EXPECT_TRUE(w.card.get_visible()) << "hidden before the slide shut";
    ASSERT_TRUE(pumpUntil([&] { return !w.card.get_visible(); }));
    EXPECT_FALSE(w.slot.get_child_revealed());

    // What the card hides of its own stays hidden when the slot opens again.
    w.note.hide();
    w.slot.set_reveal_child(true);
    EXPECT_TRUE(w.card.get_visible());
    EXPECT_FALSE(w.note.get_visible());
    // Reopened mid-slide, the child stays.
    w.slot.set_reveal_child(false);
    w.slot.set_reveal_child(true);
    ASSERT_TRUE(pumpUntil([&] { return w.slot.get_child_revealed(); }));
    EXPECT_TRUE(w.card.get_visible());
}

TEST(SlidingSlot, ACardMadeAfterTheWindowShowsItsWidgetsAndKeepsWhatItsReadyStepHid) {
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    SlotWindow w(false);
    SlidingSlot slot;
    Gtk::Label* hint = nullptr;
    SlotChild<Gtk::Box> card(
        slot,
        [&] {
            auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            box->pack_start(*Gtk::make_managed<Gtk::Label>("text"));
            hint = Gtk::make_managed<Gtk::Label>("hint");
            box->pack_start(*hint);
            return box;
        },
        [&](Gtk::Box&) { hint->hide(); });
    w.column.pack_start(slot, Gtk::PACK_SHRINK);
    ASSERT_TRUE(w.show());
    EXPECT_EQ(card.made(), nullptr);

    slot.set_reveal_child(true);
    Gtk::Box& made = card.get();
    EXPECT_EQ(card.made(), &made);
    EXPECT_TRUE(made.get_visible());
    EXPECT_TRUE(made.get_children().front()->get_visible());
    EXPECT_FALSE(hint->get_visible());
}

}  // namespace
}  // namespace kestrova::design
