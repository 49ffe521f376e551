// The task board on a fixture of tasks in two folders and the Inbox, driven with the real
// pointer: the columns in both themes at two widths, a checkbox click that completes a task with
// its undo toast, a card dragged onto another column after a long press, and a quick press and
// move that drags nothing.
#include <gtkmm/scrolledwindow.h>

#include "board_ui_support.h"
#include "design/widgets/app_state_views.h"
#include "design/widgets/sleek_task_checkbox.h"
#include "features/todos/widgets/kanban_column_view.h"
#include "features/todos/widgets/todo_overview_screen.h"
#include "notes/providers/folder_providers.h"
#include "support/widget_lookup.h"

namespace kestrova::board::testing {
namespace {

using todos::TodoOverviewScreen;
using TodoCard = todos::KanbanCardView;

// The ids that fill() hands to the tests. Two further tasks are created without being recorded
// here, so a column can hold more cards than this names.
struct Board {
    std::int64_t zeta = 0, alpha = 0;
    std::int64_t zetaTask = 0, alphaTask = 0, inboxTask = 0;
};

// Opens the board with hooks in place of the app's own: toasts are recorded instead of shown, and
// checkboxes are built by a factory. A test calls fill() first and open() second, because open()
// waits for the columns the fixture produces.
class TodoBoardUi : public BoardUiTest {
  protected:
    Board fill(ScreenRig& rig) {
        Board b;
        // The names differ in case on purpose: "Z" is 90 and "a" is 97, so code-unit order puts
        // "Zeta" first where an alphabetical order would put "alpha" first.
        b.zeta = wait(rig.rivers().createRiver("Zeta", 0xFF3F7FBF));
        b.alpha = wait(rig.rivers().createRiver("alpha", 0xFFBF7F3F));
        // A task given no river ends up in the Inbox column. The calls below make two tasks in
        // Zeta, one in alpha and two in the Inbox.
        const auto task = [&](const std::string& text, std::optional<std::int64_t> river) {
            notes::NewThoughtFields fields;
            fields.isTask = true;
            fields.riverId = river;
            return wait(rig.notes().create(text, fields));
        };
        b.zetaTask = task("Book the ferry tickets", b.zeta);
        task("Renew the passport before the trip in spring", b.zeta);
        b.alphaTask = task("Water the plants", b.alpha);
        b.inboxTask = task("Call the plumber", std::nullopt);
        task("Sort the receipts", std::nullopt);
        return b;
    }

    TodoOverviewScreen& open(ScreenRig& rig) {
        todos::TodoHost host;
        host.showToast = [this](Gtk::Widget&, todos::TodoToast t) { toasts.push_back(t); };
        // The board's callback moves into the checkbox settings, so a real click on the widget
        // runs the board's own completion code.
        host.checkboxFactory = [](bool checked, std::function<void(bool)> onChanged) {
            design::SleekTaskCheckboxSettings settings;
            settings.value = checked;
            settings.onChanged = std::move(onChanged);
            settings.size = 24;
            return std::unique_ptr<Gtk::Widget>(
                std::make_unique<design::SleekTaskCheckbox>(std::move(settings)));
        };
        auto screen = std::make_unique<TodoOverviewScreen>(rig.container(), std::move(host));
        // Taken before the pointer is moved into the rig, which owns the screen from then on. The
        // reference is valid as long as the rig.
        auto& ref = *screen;
        rig.show(std::move(screen));
        // Three columns are the Inbox and the two folders. EXPECT is used because ASSERT returns
        // without a value, which a function returning a reference cannot do; after a timeout the
        // screen is still handed back.
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return ref.columns().size() == 3; }, 10000));
        gtk_test::pump(200);
        return ref;
    }

    // The toast hook writes here through `this`. The rig is a local of the test body, so the
    // screen is gone before this vector is.
    std::vector<todos::TodoToast> toasts;
};

TEST_F(TodoBoardUi, ColumnsInBothThemesAtTwoWidths) {
    for (const auto& [width, tag] : {std::pair{1600, "wide"}, std::pair{500, "narrow"}}) {
        // The tag is part of the name, so the two passes get separate database files and start
        // from the same fixture.
        ScreenRig rig(std::string("board-") + tag, width, 720);
        const Board b = fill(rig);
        auto& screen = open(rig);
        // Code-unit order: "Zeta" before "alpha", the Inbox column of folder-less notes first.
        ASSERT_EQ(screen.columns().size(), 3u);
        EXPECT_FALSE(screen.columns()[0].riverId.has_value());
        EXPECT_EQ(screen.columns()[1].riverId, b.zeta);
        EXPECT_EQ(screen.columns()[2].riverId, b.alpha);
        ASSERT_NE(screen.columnView(b.zeta), nullptr);
        EXPECT_EQ(screen.columnView(b.zeta)->activeIds().size(), 2u);
        // The width is the same in both passes: three columns take at least 840 pixels, more than
        // the narrow window's 500, and still must not shrink.
        EXPECT_EQ(screen.columnView(b.zeta)->get_allocated_width(), 280);
        screenshot(rig.window(), std::string("todo-board-light-") + tag);
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        gtk_test::pump(200);
        screenshot(rig.window(), std::string("todo-board-dark-") + tag);
        // The theme belongs to the whole process, and TearDown() runs only after both passes.
        // Without this line the second pass would take its light screenshot in the dark theme.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
}

// The board's folders cannot be read: it shows the app's error view; "Try again" reads them again
// and, failing again, the view stays.
TEST_F(TodoBoardUi, AFailedReadShowsTheAppsErrorViewWithARetry) {
    using Folders = AsyncValue<std::vector<db::River>>;
    // The override puts a fixed error in place of the folder stream, so no disk fault is needed
    // and a retry meets the same error again.
    ScreenRig rig("board-failed", 1280, 720,
                  {notes::riversStreamProvider.overrideWithValue(
                      Folders::error(std::make_exception_ptr(std::runtime_error("disk I/O"))))});
    rig.show(std::make_unique<TodoOverviewScreen>(rig.container(), todos::TodoHost{}));
    design::AppErrorState* failed = nullptr;
    // Looks the view up anew on each call and leaves it in `failed`, since a retry may replace the
    // widget. The lines after the assertion use the pointer found last.
    const auto shown = [&] {
        failed = gtk_test::findOfType<design::AppErrorState>(rig.window());
        return failed != nullptr && failed->get_mapped();
    };
    ASSERT_TRUE(gtk_test::pumpUntil(shown, 5000));
    EXPECT_EQ(failed->message(), "Couldn't load your rivers");
    EXPECT_EQ(failed->retryButton().get_label(), "Try again");
    screenshot(rig.window(), "todo-board-failed");
    gtk_test::clickCentre(GTK_WIDGET(failed->retryButton().gobj()));
    // A fixed wait gives the retry time to run; the view was there before the click, so polling
    // for it would succeed at once.
    gtk_test::pump(300);
    EXPECT_TRUE(shown());
}

TEST_F(TodoBoardUi, CheckboxClickCompletesTheTaskWithAnUndoToast) {
    ScreenRig rig("board-check", 1280, 720);
    const Board b = fill(rig);
    auto& screen = open(rig);
    auto* card = screen.columnView(b.alpha)->card(b.alphaTask);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->checkbox(), nullptr);
    gtk_test::clickCentre(GTK_WIDGET(card->checkbox()->gobj()));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(b.alphaTask)->status == "done"; }, 5000));
    // Waited for on its own, because the stored status may change before the toast is raised.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    EXPECT_EQ(toasts.back().message, "Task \"Water the plants\" done");
    EXPECT_EQ(toasts.back().actionLabel, "Undo");
    // The click on the checkbox is not a click on the card: no editor sheet.
    EXPECT_FALSE(screen.editorSheetOpen());
    // Completed while shown, the card stays among the active ones, drawn done.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The card is fetched again on every poll instead of reusing `card`, as the column may
            // rebuild its cards when the task changes.
            auto* shown = screen.columnView(b.alpha)->card(b.alphaTask);
            return shown != nullptr && shown->item().isDone;
        },
        5000));
    EXPECT_EQ(screen.columnView(b.alpha)->activeIds(), std::vector{b.alphaTask});
    screenshot(rig.window(), "todo-board-checked");

    // The hook only records toasts, so there is no button to click and the undo action is called
    // directly.
    toasts.back().onAction();
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(b.alphaTask)->status == "open"; }, 5000));
}

TEST_F(TodoBoardUi, CardClickOpensTheEditorSheetThatEscapeCloses) {
    ScreenRig rig("board-sheet", 1280, 720);
    const Board b = fill(rig);
    auto& screen = open(rig);
    auto* card = screen.columnView(std::nullopt)->card(b.inboxTask);
    ASSERT_NE(card, nullptr);
    GtkWidget* w = GTK_WIDGET(card->gobj());
    gtk_test::pointerTo(w, gtk_widget_get_allocated_width(w) / 2,
                        gtk_widget_get_allocated_height(w) / 2);
    // Pressed and released on the spot, with neither a hold nor a move between, which is what
    // makes it a tap and not a drag.
    gtk_test::button(true);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return screen.editorSheetOpen(); }, 3000));
    screenshot(rig.window(), "todo-board-editor-sheet");
    gtk_test::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !screen.editorSheetOpen(); }, 3000));
    // Opening and closing the sheet must leave the task as it was.
    EXPECT_EQ(rig.thought(b.inboxTask)->status, "open");
}

TEST_F(TodoBoardUi, CardDraggedOntoAnotherColumnMovesItsNote) {
    ScreenRig rig("board-drag", 1280, 720);
    const Board b = fill(rig);
    auto& screen = open(rig);
    auto* card = screen.columnView(b.zeta)->card(b.zetaTask);
    auto* target = screen.columnView(b.alpha);
    ASSERT_NE(card, nullptr);
    GtkWidget* from = GTK_WIDGET(card->gobj());
    GtkWidget* to = GTK_WIDGET(target->gobj());
    const int fx = gtk_widget_get_allocated_width(from) / 3;
    const int fy = gtk_widget_get_allocated_height(from) / 2;
    gtk_test::pointerTo(from, fx, fy);
    gtk_test::button(true);
    // Held still, the press becomes a drag after half a second; then across to the other column.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return card->dragging(); }, 3000));
    // Small steps first, up to 24 pixels right and 12 down, so the drag gets under way near the
    // card before the long move.
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(from, fx + step * 4, fy + step * 2);
    }
    const int tx = gtk_widget_get_allocated_width(to) / 2;
    const int ty = gtk_widget_get_allocated_height(to) / 2;
    for (int step = 1; step <= 10; ++step) {
        int x = 0, y = 0;
        // pointerTo() takes positions relative to a widget, so the target's middle is converted
        // into the dragged card's coordinates. It is done again on every step in case either
        // widget has moved meanwhile.
        gtk_widget_translate_coordinates(to, from, tx, ty, &x, &y);
        // Multiplying before dividing makes the last step land exactly on the target: over a
        // distance of 285, step 1 moves 28 and step 10 the full 285, where dividing first would
        // stop at 280.
        gtk_test::pointerTo(from, fx + (x - fx) * step / 10, fy + (y - fy) * step / 10);
    }
    // Released only once the column shows it has noticed the pointer; an earlier release could
    // come before the board knows the target.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return target->dropHighlighted(); }, 5000));
    screenshot(rig.window(), "todo-board-dragging");
    gtk_test::button(false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(b.zetaTask)->riverId == b.alpha; }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    EXPECT_EQ(toasts.back().message, "Moved \"Book the ferry tickets\" to alpha");
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return screen.columnView(b.alpha)->card(b.zetaTask) != nullptr; }, 5000));
    // A drop on another column changes the folder and nothing else: released at half the column's
    // height, the card is not pinned.
    EXPECT_FALSE(rig.thought(b.zetaTask)->pinnedAt.has_value());
}

TEST_F(TodoBoardUi, OnlyALongPressStartsADrag) {
    ScreenRig rig("board-long-press", 1280, 720);
    const Board b = fill(rig);
    auto& screen = open(rig);
    auto* card = screen.columnView(b.zeta)->card(b.zetaTask);
    ASSERT_NE(card, nullptr);
    GtkWidget* w = GTK_WIDGET(card->gobj());
    const int x = gtk_widget_get_allocated_width(w) / 3;
    const int y = gtk_widget_get_allocated_height(w) / 2;

    // Moved away at once: no drag, and no tap either (no editor sheet), however long it is held.
    gtk_test::pointerTo(w, x, y);
    gtk_test::button(true);
    // The pointer leaves at once, ending 30 pixels right and 18 down, before the press has lasted
    // long enough to become a drag.
    for (int step = 1; step <= 6; ++step) {
        gtk_test::pointerTo(w, x + step * 5, y + step * 3);
    }
    // Held 200 ms beyond the delay, so a drag that was wrongly still pending would have started by
    // now. Something that must not happen needs a fixed wait, as there is nothing to poll for.
    gtk_test::pump(TodoCard::kDragPressDelay.count() + 200);
    EXPECT_FALSE(card->dragging());
    gtk_test::button(false);
    gtk_test::pump(200);
    EXPECT_FALSE(screen.editorSheetOpen());

    // Held still: not yet a drag at 300 ms, then one; let go in the top fifth of its own list
    // and the card is pinned.
    gtk_test::pointerTo(w, x, y);
    gtk_test::button(true);
    gtk_test::pump(300);
    EXPECT_FALSE(card->dragging());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return card->dragging(); }, 3000));
    auto* column = screen.columnView(b.zeta);
    for (int step = 1; step <= 4; ++step) {
        gtk_test::pointerTo(w, x, y - step * 3);
    }
    // The position is in the card's own coordinates, so this is 4 pixels below its top edge.
    gtk_test::pointerTo(w, x, 4);
    // As with the drop highlight, the release waits until the column reports that letting go here
    // would pin.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return column->pinFlags().pinHot; }, 3000));
    screenshot(rig.window(), "todo-board-long-press-pin");
    gtk_test::button(false);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.thought(b.zetaTask)->pinnedAt.has_value(); }, 5000));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !toasts.empty(); }, 5000));
    EXPECT_EQ(toasts.back().message, "Thought pinned.");
    // The release that ends a drag must not count as a tap as well, and a pin within the card's
    // own column leaves its folder unchanged.
    EXPECT_FALSE(screen.editorSheetOpen());
    EXPECT_EQ(rig.thought(b.zetaTask)->riverId, b.zeta);
}

}  // namespace
}  // namespace kestrova::board::testing
