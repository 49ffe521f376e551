// Dragging into the editor area with the real pointer: a note from the list arms every strip's
// drop outline and lights the strip it hovers; a long press on a tab starts the tab's drag.
#include <gtest/gtest.h>

#include <gtkmm/settings.h>

#include <cmath>

#include "design/chrome/pointer_modality.h"
#include "features/home_screen/widgets/editor_tab_strip.h"
#include "home_ui_support.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::screenshot;

class EditorDragUi : public HomeUiTest {
  protected:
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
    // A finger on `widget` at (x, y) of its own coordinates, handed to the widget as the display
    // would send it (the first finger drives the emulated pointer).
    static void touch(Gtk::Widget& widget, GdkEventType type, double x, double y) {
        GdkWindow* window = gtk_widget_get_window(widget.gobj());
        if (auto* button = GTK_IS_BUTTON(widget.gobj()) ? GTK_BUTTON(widget.gobj()) : nullptr)
            window = gtk_button_get_event_window(button);
        GdkEvent* event = gdk_event_new(type);
        event->touch.window = GDK_WINDOW(g_object_ref(window));
        event->touch.send_event = TRUE;
        event->touch.time = gtk_get_current_event_time();
        event->touch.x = x;
        event->touch.y = y;
        int rx = 0;
        int ry = 0;
        gdk_window_get_root_coords(window, static_cast<int>(x), static_cast<int>(y), &rx, &ry);
        event->touch.x_root = rx;
        event->touch.y_root = ry;
        // A new finger at each begin.
        static std::uintptr_t finger = 0;
        if (type == GDK_TOUCH_BEGIN)
            ++finger;
        event->touch.sequence = reinterpret_cast<GdkEventSequence*>(finger);
        event->touch.emulating_pointer = TRUE;
        GdkDevice* pointer =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gdk_event_set_device(event, pointer);
        gdk_event_set_source_device(event, pointer);
        gtk_widget_event(widget.gobj(), event);
        gdk_event_free(event);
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
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 2; }, 5000));
    ASSERT_EQ(area.paneCount(), 2);
    const std::int64_t first = area.workspace().state().panes()[0].id;
    const std::int64_t second = area.workspace().state().panes()[1].id;
    EditorTabStrip* strip = area.stripOf(first);
    EditorTabStrip* other = area.stripOf(second);
    ASSERT_TRUE(strip && other);
    EXPECT_DOUBLE_EQ(strip->outlineOpacity(), 0);

    // Lift the fourth note off the list: every strip shows the outline faintly (fading in).
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = true;
    testing::pointAtEntry(list, rows[3]);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(rows[3]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                            r.get_y() + r.get_height() / 2);
    }
    // The drag starts once GTK has the pointer's grab: waited for, not assumed.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return strip->outlineTarget() == 0.6; }, 3000));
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
    settings->property_gtk_enable_animations() = false;
}

TEST_F(EditorDragUi, ANoteDraggedOverTheStartPaneLightsTheAreaAndOpensInTheFirstPane) {
    HomeRig rig(freshFile("drag-start"), 1500, 900, true);
    HomeScreen& screen = rig.screen();
    NoteListView& list = screen.list();
    EditorWorkspaceView& area = screen.workspace();
    ASSERT_EQ(area.paneCount(), 0);
    const auto rows = thoughtRows(list, 1);
    ASSERT_EQ(rows.size(), 1u);
    const std::int64_t id = list.data()->model.entries[rows[0]].thought->id;

    testing::pointAtEntry(list, rows[0]);
    gtk_test::button(true);
    const Gdk::Rectangle r = list.rowRect(rows[0]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + 60 + step * 8,
                            r.get_y() + r.get_height() / 2);
    }
    // The drag holds the pointer before the note is carried on.
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3000));
    Gtk::Widget& start = area.focusedEditor();
    gtk_test::pointerTo(GTK_WIDGET(start.gobj()), 200, 300);
    gtk_test::pointerTo(GTK_WIDGET(start.gobj()), 210, 305);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return area.startHighlight().zone() == EditorPaneDropZone::center; }, 3000));
    screenshot(rig.window(), "home-editor-start-drop");
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 1; }, 3000));
    EXPECT_EQ(area.workspace().state().panes()[0].activeTab()->thoughtId, id);
    EXPECT_FALSE(area.startHighlight().zone().has_value());

    // A second note over that pane's editor lights the whole pane and opens beside it when
    // there is room, else as a tab of that pane.
    const auto more = thoughtRows(list, 2);
    const std::int64_t second = list.data()->model.entries[more[1]].thought->id;
    testing::pointAtEntry(list, more[1]);
    gtk_test::button(true);
    const Gdk::Rectangle r2 = list.rowRect(more[1]);
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r2.get_x() + 60 + step * 8,
                            r2.get_y() + r2.get_height() / 2);
    }
    const std::int64_t pane = area.workspace().state().panes()[0].id;
    Gtk::Widget& editor = area.focusedEditor();
    gtk_test::pointerTo(GTK_WIDGET(editor.gobj()), 200, 300);
    gtk_test::pointerTo(GTK_WIDGET(editor.gobj()), 210, 305);
    EXPECT_EQ(area.highlightOf(pane), EditorPaneDropZone::center);
    const bool room = area.paneLimit() > 1;
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return area.workspace().state().openThoughtIds().count(second) > 0; }, 3000));
    const auto& panes = area.workspace().state().panes();
    ASSERT_EQ(panes.size(), room ? 2u : 1u);
    EXPECT_EQ(panes.back().activeTab()->thoughtId, second);
}

TEST_F(EditorDragUi, ALongPressLiftsATabIntoTheDragAMouseStarts) {
    HomeRig rig(freshFile("drag-long-press"), 1700, 900, true);
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    NoteListView& list = screen.list();
    const auto rows = thoughtRows(list, 3);
    ASSERT_EQ(rows.size(), 3u);
    for (const int row : rows) {
        const std::int64_t id = list.data()->model.entries[row].thought->id;
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    }
    gtk_test::pump(300);
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    const auto tabAt = [&](std::size_t i) { return area.workspace().state().panes()[0].tabs[i]; };
    const std::int64_t first = tabAt(0).id;
    const std::int64_t firstNote = tabAt(0).thoughtId;
    Gtk::Widget* face = area.stripOf(pane)->tabWidget(first);
    ASSERT_NE(face, nullptr);
    Gtk::Widget* select = gtk_test::findNamed(*face, "editor-tab-select");
    ASSERT_NE(select, nullptr);

    // A quick tap selects the tab and lifts nothing.
    touch(*select, GDK_TOUCH_BEGIN, 30, 12);
    gtk_test::pump(60);
    touch(*select, GDK_TOUCH_END, 30, 12);
    gtk_test::pumpUntil([&] { return area.workspace().state().panes()[0].activeTabId == first; },
                        1000);
    EXPECT_EQ(area.workspace().state().panes()[0].activeTabId, first);
    face = area.stripOf(pane)->tabWidget(first);
    select = gtk_test::findNamed(*face, "editor-tab-select");
    ASSERT_NE(select, nullptr);
    EXPECT_DOUBLE_EQ(face->get_opacity(), 1.0);

    // Held still for 300 ms: the tab lifts, its place stays faint while it is carried. The
    // first touch after a mouse turns the app to finger sizes; the tab it holds stays until the
    // drag ends.
    auto& modality = design::PointerModality::instance();
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::mouse);
    gtk_test::pump(100);
    face = area.stripOf(pane)->tabWidget(first);
    select = gtk_test::findNamed(*face, "editor-tab-select");
    ASSERT_NE(select, nullptr);
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::touch);
    touch(*select, GDK_TOUCH_BEGIN, 30, 12);
    gtk_test::pump(150);
    EXPECT_DOUBLE_EQ(face->get_opacity(), 1.0);  // not yet
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return face->get_opacity() < 0.5; }, 1500));

    // Carried to the end of the strip and let go there: the same drop as a mouse's drag.
    Gtk::Widget& row = area.stripOf(pane)->scroller();
    const int y = row.get_allocated_height() / 2;
    gtk_test::pointerTo(GTK_WIDGET(row.gobj()), 3 * 220 + 20, y);
    gtk_test::pointerTo(GTK_WIDGET(row.gobj()), 3 * 220 + 30, y);
    EXPECT_EQ(area.stripOf(pane)->markIndex(), 3);
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return tabAt(2).thoughtId == firstNote; }, 3000));
    EXPECT_EQ(area.workspace().state().panes()[0].tabs.size(), 3u);
    // Then the tabs take finger size.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            Gtk::Widget* tab = area.stripOf(pane)->tabWidget(tabAt(0).id);
            return tab != nullptr && tab->get_allocated_height() == kEditorTouchTabHeight;
        },
        2000));
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::mouse);
}

}  // namespace
}  // namespace kestrova::home
