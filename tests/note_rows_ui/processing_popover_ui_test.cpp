// The desktop processing popover's own motion: it slides in from the left and fades up, goes out
// the same way before the pane closes (its close button, or a click outside it), and under
// reduced motion only fades in and closes at once.
#include <gtkmm/settings.h>

#include "note_rows_ui_support.h"
#include "notes/providers/task_providers.h"

namespace kestrova::home {
namespace {

using testing::NoteRowsUi;

// Animations on (or off) for one test; the display's setting comes back afterwards.
class Animations {
  public:
    explicit Animations(bool on) : settings_(Gtk::Settings::get_default()) {
        before_ = settings_->property_gtk_enable_animations();
        settings_->property_gtk_enable_animations() = on;
    }
    ~Animations() { settings_->property_gtk_enable_animations() = before_; }

  private:
    Glib::RefPtr<Gtk::Settings> settings_;
    bool before_ = false;
};

TEST_F(NoteRowsUi, TheDesktopPopoverSlidesInAndGoesOutBeforeItCloses) {
    const Animations animations(true);
    auto rig = start("processing-popover");
    const auto id = note(*rig, "Sort the seed packets");
    ASSERT_GE(entryOf(*rig, id), 0);
    auto processing = rig->container().notifier(notes::processingThoughtIdProvider);
    processing->set(id);
    ProcessingPopoverMotion* motion = rig->screen().processingMotion();
    ASSERT_NE(motion, nullptr);
    // It starts 34 px left of its place, at 0.7 opacity, and no GTK transition runs as well.
    EXPECT_EQ(motion->entrance(), 0);
    EXPECT_DOUBLE_EQ(motion->shift(), 34);
    EXPECT_DOUBLE_EQ(motion->scale(), 0.975) << "the content grows in from 97.5 %";
    auto* popover =
        dynamic_cast<Gtk::Popover*>(rig->screen().processingPane()->get_ancestor(GTK_TYPE_POPOVER));
    ASSERT_NE(popover, nullptr);
    EXPECT_NEAR(popover->get_opacity(), 0.7, 0.01);
    EXPECT_FALSE(popover->get_transitions_enabled());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return motion->entrance() >= 1; }, 3000));
    EXPECT_EQ(motion->shift(), 0);
    EXPECT_EQ(motion->scale(), 1);
    EXPECT_NEAR(popover->get_opacity(), 1, 0.01);
    screenshot(rig->window(), "note-rows-processing-popover");

    // The pane's close: the popover goes out first; the pane is closed afterwards.
    rig->screen().processingPane()->closeButton().clicked();
    EXPECT_TRUE(motion->closing());
    EXPECT_EQ(rig->container().read(notes::processingThoughtIdProvider), id);
    EXPECT_TRUE(popover->get_visible()) << "still there while it goes out";
    // The way out ends with the motion gone: only read through the screen from here on.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig->container().read(notes::processingThoughtIdProvider).has_value(); },
        3000));
    EXPECT_EQ(rig->screen().processingMotion(), nullptr);

    // A click outside the popover (on the dimmed list) closes it the same way.
    processing->set(id);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* m = rig->screen().processingMotion();
            return m != nullptr && m->entrance() >= 1;
        },
        3000));
    pointAtRow(*rig, id, 40, 10);
    click();
    EXPECT_TRUE(rig->screen().processingMotion() == nullptr ||
                rig->screen().processingMotion()->closing());
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig->container().read(notes::processingThoughtIdProvider).has_value(); },
        3000));
}

TEST_F(NoteRowsUi, UnderReducedMotionThePopoverOnlyFadesInAndClosesAtOnce) {
    const Animations animations(false);
    auto rig = start("processing-popover-reduced");
    const auto id = note(*rig, "Label the jars");
    ASSERT_GE(entryOf(*rig, id), 0);
    rig->container().notifier(notes::processingThoughtIdProvider)->set(id);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig->screen().processingMotion() != nullptr; }, 3000));
    ProcessingPopoverMotion* motion = rig->screen().processingMotion();
    EXPECT_EQ(motion->shift(), 0) << "no slide";
    EXPECT_EQ(motion->scale(), 1) << "no scale";
    rig->screen().processingPane()->closeButton().clicked();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !rig->container().read(notes::processingThoughtIdProvider).has_value(); },
        5000));
    EXPECT_FALSE(rig->container().read(notes::processingThoughtIdProvider).has_value());
}

}  // namespace
}  // namespace kestrova::home
