// A note dragged with the real pointer onto another note row: the row glows while hovered, the
// drop turns it into an insight with a snackbar naming it, and Undo takes the note back out. An
// insight dragged over a row finds no target there.
#include <gtest/gtest.h>

#include "features/home_screen/services/home_absorb.h"
#include "home_ui_support.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::pointAtEntry;

class InsightDropUi : public HomeUiTest {
  protected:
    // Plain notes (neither insights nor sources) of the list, in list order.
    std::vector<int> plainRows(NoteListView& list, std::size_t count) {
        std::vector<int> out;
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size() && out.size() < count; ++i) {
            const NoteListEntry& e = entries[i];
            if (e.kind == NoteListEntryKind::thought && !e.thought->isInsight &&
                !e.thought->insightId && !e.thought->pinnedAt) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    // Presses on `from` and carries the note over `to` in small steps, still held.
    void dragOver(NoteListView& list, int from, int to) {
        pointAtEntry(list, from);
        gtk_test::button(true);
        const Gdk::Rectangle a = list.rowRect(from);
        const Gdk::Rectangle b = list.rowRect(to);
        auto* canvas = GTK_WIDGET(list.canvas().gobj());
        for (int step = 1; step <= 8; ++step) {
            const int y = a.get_y() + a.get_height() / 2 + (b.get_y() - a.get_y()) * step / 8;
            gtk_test::pointerTo(canvas, a.get_x() + 80 + step * 4, y);
        }
        // The drag holds the pointer before it is carried on: moves before that are not its own.
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000));
        gtk_test::pointerTo(canvas, b.get_x() + 120, b.get_y() + b.get_height() / 2);
        gtk_test::pointerTo(canvas, b.get_x() + 124, b.get_y() + b.get_height() / 2);
    }
    std::optional<std::int64_t> insightOf(db::AppDatabase& database, std::int64_t id) {
        const auto rows = runUntilComplete(database.customSelect(
            "SELECT insight_id FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        const auto* value = std::get_if<std::int64_t>(&rows.at(0)["insight_id"]);
        return value ? std::optional(*value) : std::nullopt;
    }
    bool isInsight(db::AppDatabase& database, std::int64_t id) {
        const auto rows = runUntilComplete(database.customSelect(
            "SELECT is_insight FROM thoughts WHERE id = ?", {db::SqlValue(id)}));
        return std::get<std::int64_t>(rows.at(0)["is_insight"]) == 1;
    }
};

TEST_F(InsightDropUi, ANoteDroppedOnAnotherMakesAnInsightAndUndoRestoresIt) {
    HomeRig rig(freshFile("insight-drop"), 1280, 720, true);
    NoteListView& list = rig.screen().list();
    const std::vector<int> rows = plainRows(list, 3);
    ASSERT_EQ(rows.size(), 3u);
    const db::Thought source = *list.data()->model.entries[rows[0]].thought;
    const db::Thought target = *list.data()->model.entries[rows[1]].thought;

    dragOver(list, rows[0], rows[1]);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return list.insightHoverTarget() == target.id; }, 3000));
    gtk_test::pump(300);  // the sweep turns a little
    list.queue_draw();
    gtk_test::pump(100);
    auto shot = design::gallery::drawWindow(rig.window());
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "home-insight-backlight");
    gtk_test::button(false);

    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return insightOf(rig.database(), source.id) == target.id; }, 5000));
    EXPECT_TRUE(isInsight(rig.database(), target.id));
    EXPECT_FALSE(list.insightHoverTarget().has_value());
    EXPECT_EQ(list.absorbTarget(), target.id);  // the absorbing highlight holds for a moment
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig.snackbars.empty(); }, 3000));
    const HomeSnackbar created = rig.snackbars.back();
    EXPECT_EQ(created.message, "Created insight");
    EXPECT_EQ(created.tappableText, insightTargetLabel(target));
    EXPECT_EQ(created.actionLabel, "Undo");
    EXPECT_EQ(created.duration, std::chrono::milliseconds(5000));

    // The new insight, dragged over a plain row, finds no target there. The rows are read once
    // the list shows the insight (its reload comes after the write, later on a slow machine),
    // and once the absorbed note's exit has run, so the pointer lands on the rows it names.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const int i = list.thoughtIndex(target.id);
            return i >= 0 && list.data()->model.entries[i].thought->isInsight;
        },
        5000));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return list.thoughtIndex(source.id) < 0 && !rig.screen().rowLeaving(source.id) &&
                   !rig.screen().rowMotion(source.id).has_value();
        },
        5000));
    const std::vector<int> after = plainRows(list, 2);
    ASSERT_FALSE(after.empty());
    const int insightRow = list.thoughtIndex(target.id);
    ASSERT_GE(insightRow, 0);
    dragOver(list, insightRow, after.front());
    gtk_test::pump(200);
    EXPECT_FALSE(list.insightHoverTarget().has_value());
    gtk_test::button(false);
    gtk_test::pump(300);

    created.onAction();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return !insightOf(rig.database(), source.id) && !isInsight(rig.database(), target.id);
        },
        5000));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return rig.snackbars.back().message == "Insight creation undone."; }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return list.thoughtIndex(source.id) >= 0; }, 3000));
}

}  // namespace
}  // namespace kestrova::home
