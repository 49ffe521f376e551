// Dragging into the editor area with the real pointer: a note from the list arms every strip's
// drop outline and lights the strip it hovers; a long press on a tab starts the tab's drag.
#include <gtest/gtest.h>

#include <cmath>

#include "features/home_screen/widgets/editor_tab_strip.h"
#include "home_ui_support.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::HomeRig;

class EditorDragUi : public ::testing::Test {
  protected:
    void SetUp() override {
        dataHome();
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
        if (!gtk_test::hasXTest())
            GTEST_SKIP() << "the display has no XTEST";
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    fs::path freshFile(const std::string& name) {
        const fs::path file = dataHome() / (name + ".sqlite");
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(file.string() + suffix);
        return file;
    }
    static std::vector<int> thoughtRows(NoteListView& list, std::size_t count) {
        std::vector<int> out;
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size() && out.size() < count; ++i) {
            if (entries[i].kind == NoteListEntryKind::thought)
                out.push_back(static_cast<int>(i));
        }
        return out;
    }
    static bool settled(const EditorTabStrip& strip, double opacity) {
        return std::abs(strip.outlineOpacity() - opacity) < 0.01;
    }
    void screenshot(Gtk::Window& window, const std::string& name) {
        window.queue_draw();
        gtk_test::pump(150);
        auto shot = design::gallery::drawWindow(window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }
};

TEST_F(EditorDragUi, ANoteDraggedFromTheListArmsTheStripsAndLightsTheOneItHovers) {
    HomeRig rig(freshFile("drag-outline"), 1700, 900, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    EditorWorkspaceView& area = screen.workspace();
    const auto rows = thoughtRows(list, 4);
    ASSERT_EQ(rows.size(), 4u);
    const auto idOf = [&](int row) { return list.data()->model.entries[row].thought->id; };
    // Two panes: the first with two tabs.
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(idOf(rows[0])); });
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(idOf(rows[1])); });
    area.workspace().apply(
        [&](const EditorWorkspace& w) { return w.openBeside(idOf(rows[2]), 6).value_or(w); });
    gtk_test::pump(300);
    ASSERT_EQ(area.paneCount(), 2);
    const std::int64_t first = area.workspace().state().panes()[0].id;
    const std::int64_t second = area.workspace().state().panes()[1].id;
    EditorTabStrip* strip = area.stripOf(first);
    EditorTabStrip* other = area.stripOf(second);
    ASSERT_TRUE(strip && other);
    EXPECT_DOUBLE_EQ(strip->outlineOpacity(), 0);

    // Lift the fourth note off the list: every strip shows the outline faintly.
    testing::pointAtEntry(list, rows[3]);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(rows[3]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                            r.get_y() + r.get_height() / 2);
    }
    EXPECT_DOUBLE_EQ(strip->outlineTarget(), 0.6);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return settled(*strip, 0.6) && settled(*other, 0.6); }, 2000));

    // Over the first strip, between its two tabs: that strip lights fully, the other stays faint.
    Gtk::Widget& row = strip->scroller();
    const int y = row.get_allocated_height() / 2;
    gtk_test::pointerTo(GTK_WIDGET(row.gobj()), 220, y);
    gtk_test::pointerTo(GTK_WIDGET(row.gobj()), 226, y);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return settled(*strip, 1.0); }, 2000));
    EXPECT_TRUE(settled(*other, 0.6));
    EXPECT_EQ(strip->markIndex(), 1);
    screenshot(rig.window(), "home-editor-note-drag-outline");

    gtk_test::button(false);
    gtk_test::pumpUntil([&] { return area.workspace().state().panes()[0].tabs.size() == 3; }, 3000);
    const auto& tabs = area.workspace().state().panes()[0].tabs;
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[1].thoughtId, idOf(rows[3]));
    // The drag is over: the outlines fade away.
    strip = area.stripOf(first);
    other = area.stripOf(second);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return settled(*strip, 0) && settled(*other, 0); }, 2000));
}

}  // namespace
}  // namespace kestrova::home
