// The row a note is dropped onto (with the real pointer) settles its title once, on the suite's
// manual clock, and wears no drop fill meanwhile; with animations off its title stays plain.
#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "design/motion/motion_clock.h"
#include "home_ui_support.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;

// Two plain notes (neither insights nor sources, not pinned) of the list, in list order.
std::vector<int> twoPlainRows(NoteListView& list) {
    std::vector<int> out;
    const auto& entries = list.data()->model.entries;
    for (std::size_t i = 0; i < entries.size() && out.size() < 2; ++i) {
        const NoteListEntry& e = entries[i];
        if (e.kind == NoteListEntryKind::thought && !e.thought->isInsight &&
            !e.thought->insightId && !e.thought->pinnedAt) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

// Presses on `from`, carries the note onto `to` and lets go there.
void dropOnto(NoteListView& list, int from, int to) {
    pointAtEntry(list, from);
    gtk_test::button(true);
    const Gdk::Rectangle a = list.rowRect(from);
    const Gdk::Rectangle b = list.rowRect(to);
    auto* canvas = GTK_WIDGET(list.canvas().gobj());
    for (int step = 1; step <= 8; ++step) {
        const int y = a.get_y() + a.get_height() / 2 + (b.get_y() - a.get_y()) * step / 8;
        gtk_test::pointerTo(canvas, a.get_x() + 80 + step * 4, y);
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000));
    gtk_test::pointerTo(canvas, b.get_x() + 120, b.get_y() + b.get_height() / 2);
    gtk_test::pointerTo(canvas, b.get_x() + 124, b.get_y() + b.get_height() / 2);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return list.insightHoverTarget() == list.data()->model.entries[to].thought->id; },
        3000));
    gtk_test::button(false);
}

// The colours the window shows at two points of the list canvas, from one frame. The window is
// drawn again until it has laid out what the list last changed (a frame drawn before that is
// blank).
std::pair<design::Argb, design::Argb> shownAt(HomeRig& rig, NoteListView& list,
                                              const std::function<Gdk::Point(int)>& point) {
    std::pair<design::Argb, design::Argb> shown{};
    const bool drawn = gtk_test::pumpUntil(
        [&] {
            gtk_test::pump(30);
            auto shot = design::gallery::drawWindow(rig.window());
            if (!shot) {
                return false;
            }
            design::Argb colors[2];
            for (int i = 0; i < 2; ++i) {
                const Gdk::Point p = point(i);
                int wx = 0, wy = 0;
                list.canvas().translate_coordinates(rig.window(), p.get_x(), p.get_y(), wx, wy);
                colors[i] = design::gallery::pixelAt(shot, wx, wy);
                if ((colors[i] >> 24) != 0xFF) {
                    return false;
                }
            }
            shown = {colors[0], colors[1]};
            return true;
        },
        3000);
    EXPECT_TRUE(drawn);
    return shown;
}

class AbsorbingTitleUi : public HomeUiTest {
  protected:
    void SetUp() override {
        HomeUiTest::SetUp();
        if (auto settings = Gtk::Settings::get_default()) {
            animations_ = settings->property_gtk_enable_animations();
            settings->property_gtk_enable_animations() = true;
        }
    }
    void TearDown() override {
        if (auto settings = Gtk::Settings::get_default()) {
            settings->property_gtk_enable_animations() = animations_;
        }
    }

  private:
    bool animations_ = false;
};

TEST_F(AbsorbingTitleUi, TheDropTargetSettlesItsTitleOnceWithoutADropFill) {
    HomeRig rig(freshFile("absorbing-title"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = twoPlainRows(list);
    ASSERT_EQ(rows.size(), 2u);
    const std::int64_t target = list.data()->model.entries[rows[1]].thought->id;

    std::optional<design::ManualMotionClock> clock;
    clock.emplace();
    dropOnto(list, rows[0], rows[1]);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.absorbTarget() == target; }, 3000));
    // Away from the rows, so no hover fill stands for the one the target must not wear.
    gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), -40, -40);
    gtk_test::pump(100);

    // While it holds (2350 ms after the write) the target is filled like any row at rest.
    bool held = true;
    // The target and another plain row at rest, at the same place near their top right.
    const auto [targetFill, restFill] = shownAt(rig, list, [&](int which) {
        held = held && list.absorbTarget() == target;
        const auto& entries = list.data()->model.entries;
        int index = list.thoughtIndex(target);
        for (std::size_t i = 0; which == 1 && i < entries.size(); ++i) {
            if (entries[i].kind == NoteListEntryKind::thought && entries[i].thought->id != target &&
                !entries[i].thought->pinnedAt) {
                index = static_cast<int>(i);
                break;
            }
        }
        const Gdk::Rectangle r = list.rowRect(std::max(index, 0));
        return Gdk::Point(r.get_x() + r.get_width() - 30, r.get_y() + 3);
    });
    ASSERT_TRUE(held);
    EXPECT_EQ(targetFill, restFill);

    // Frames on the manual clock: plain at its start, settling through it, plain again after.
    EXPECT_FALSE(list.titleSettleMs(target).has_value());
    clock->advanceMs(300);
    EXPECT_NEAR(list.titleSettleMs(target).value_or(-1), 300, 1);
    clock->advanceMs(800);
    EXPECT_NEAR(list.titleSettleMs(target).value_or(-1), 1100, 1);
    clock->advanceMs(400);
    EXPECT_FALSE(list.titleSettleMs(target).has_value());

    clock.reset();

    // With animations off, a new target's title stays plain.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !list.absorbTarget().has_value(); }, 5000));
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    design::ManualMotionClock still;
    list.setAbsorbTarget(target);
    still.advanceMs(300);
    EXPECT_FALSE(list.titleSettleMs(target).has_value());
    list.setAbsorbTarget(std::nullopt);
}

}  // namespace
}  // namespace kestrova::home
