// Finding things in the composed app: Ctrl+K opens the command palette and runs a command,
// Ctrl+O quick-opens a note by a mistyped title, and the search sheet finds a note by a word of
// its body and opens it with the match lit. Screenshots of each sheet go to the artifacts.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <thread>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/database_provider.h"
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "notes/sensitive/sensitive_providers.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace gallery = design::gallery;
using testing::drainDetachedTasks;
using testing::privateDataHome;
using testing::pump;

// Hands a key press straight to the widget, with no display server or window focus involved. The
// handlers run before this returns, so callers can check the result of a shortcut at once. No
// release event follows.
void key(Gtk::Widget& target, guint keyval, guint state = 0) {
    // A sheet shown a moment ago may not be realized yet.
    for (int i = 0; i < 500 && !(target.get_realized() && target.get_mapped()); ++i) {
        // At most 500 rounds. Pumping happens only while the target is not ready, so a key sent to
        // a widget already mapped lets no idle handler run first.
        testing::pump(2);
        g_usleep(2000);
    }
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event is given one of its
    // own.
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target.gobj())));
    e->key.keyval = keyval;
    e->key.state = state;
    e->key.time = GDK_CURRENT_TIME;
    // GTK expects a key event to name the device it came from, and an event made by hand has none
    // until it is set.
    gdk_event_set_device(
        e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(target.gobj(), e);
    gdk_event_free(e);
}

// Runs the main loop in short turns until the condition holds or the time is up. Some callers
// ignore the result, where the wait only helps the next step along.
bool pumpUntil(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pump(2);
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true between the final check and the deadline.
    return done();
}

// Writes the row directly, with the same text as body and plain text, an empty preview and both
// times at 0. Returns the new row's id, which the tests compare with what the editor or picker
// reports. The last argument names the table the insert touches.
std::int64_t addNote(MainApp& app, const std::string& title, const std::string& body) {
    auto db = app.container().read(databaseProvider);
    return runUntilComplete(db->customInsert(
        "INSERT INTO thoughts (title, body, body_plaintext, preview, created_at, updated_at) "
        "VALUES (?, ?, ?, '', 0, 0)",
        {title, body, body}, {{"thoughts", db::UpdateKind::insert}}));
}

// Puts the composed app's root into an offscreen window, to which the tests send their shortcuts.
// The app and window are new for each test, but the router is shared by the whole process.
class FinderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before MainApp is built, so the app starts on the private data directory.
        privateDataHome();
        if (!gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // A later test in the same process finds the router already configured and keeps it.
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = std::make_unique<Gtk::OffscreenWindow>();
        window->set_default_size(1280, 720);
        window->set_size_request(1280, 720);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        pump();
        // The shared router may still be at the location an earlier test left, so each test is
        // brought back to the home page.
        appRouter().go("/");
        pump();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when neither the window nor the app was made.
        if (window) {
            // The app's root leaves the window before the window is destroyed, the app goes next,
            // and the tasks left behind are drained last.
            window->remove();
        }
        window.reset();
        app.reset();
        drainDetachedTasks();
    }
    search::PaletteHost& host() { return app->finder().host(); }
    void shot(const std::string& name) {
        // Twenty redraws with short sleeps, at least 40 ms in all, let animations and late layout
        // settle before the picture is taken.
        for (int i = 0; i < 20; ++i) {
            window->queue_draw();
            pump(2);
            g_usleep(2000);
        }
        // With no picture to take, nothing is saved and the test does not fail for it.
        if (auto pixels = window->get_pixbuf()) {
            gallery::saveArtifact(pixels->copy(), name);
        }
    }

    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::OffscreenWindow> window;
};

// Runs a command from the keyboard alone and checks its effect on the app's state as well as its
// place in the recent commands.
TEST_F(FinderTest, CtrlKOpensThePaletteAndRunsACommand) {
    // The starting state, without which the check for visible notes at the end would prove
    // nothing.
    ASSERT_TRUE(app->container().read(sensitive::sensitiveAccessProvider).isHidden());
    // Ctrl+P opens it too, and Escape closes it.
    key(*window, GDK_KEY_p, GDK_CONTROL_MASK);
    ASSERT_TRUE(host().sheetOpen());
    auto& field = dynamic_cast<search::CommandPaletteSheet*>(host().sheet())->scaffold().field();
    // Escape goes to the window, which passes it to the focused widget, so the field should have
    // the focus first.
    pumpUntil([&] { return field.has_focus(); }, 2);
    key(*window, GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    key(*window, GDK_KEY_k, GDK_CONTROL_MASK);
    ASSERT_TRUE(host().sheetOpen());
    auto* palette = dynamic_cast<search::CommandPaletteSheet*>(host().sheet());
    ASSERT_NE(palette, nullptr);
    // A second open request while a sheet is shown does nothing.
    key(*window, GDK_KEY_o, GDK_CONTROL_MASK);
    // The same pointer, so the palette was neither replaced nor rebuilt by the refused request.
    EXPECT_EQ(host().sheet(), palette);
    palette->scaffold().field().set_text("show sens");
    pump();
    // The first title is the one Enter runs, so the test makes sure of it before pressing the key.
    EXPECT_EQ(palette->scaffold().shownTitles().front(), "Show sensitive notes…");
    shot("palette-command");
    key(palette->scaffold().field(), GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    // Waited for separately, since the command's effect may arrive after the palette has closed.
    EXPECT_TRUE(pumpUntil([&] {
        return app->container().read(sensitive::sensitiveAccessProvider).isHidden() == false;
    }));
    // The recent list holds command ids, not the titles shown, with the latest run first.
    EXPECT_EQ(app->container().read(search::commandRecencyProvider)->ids().front(),
              "view.show-sensitive");
}

// The row the palette marks selected, and whether it lies inside the list's visible part.
struct ShownSelection {
    // Null when no row is marked, and `visible` is then false as well.
    Gtk::Widget* row = nullptr;
    bool visible = false;
};

// Compares the selected row's top and bottom with the scrolled range, allowing half a pixel for
// rounding. With the scroll value at 100 and a page of 300, a row at 360 of height 40 ends at 400
// and is visible; one at 380 ends at 420 and is not.
ShownSelection shownSelection(search::PaletteScaffold& scaffold) {
    ShownSelection out;
    const auto adjustment = scaffold.scroller().get_vadjustment();
    const double top = adjustment->get_value();
    const double bottom = top + adjustment->get_page_size();
    for (Gtk::Widget* row : scaffold.list().get_children()) {
        if (row->get_style_context()->has_class("kv-selected")) {
            const Gtk::Allocation a = row->get_allocation();
            out.row = row;
            out.visible = a.get_y() >= top - 0.5 && a.get_y() + a.get_height() <= bottom + 0.5;
        }
    }
    return out;
}

// Down past the last visible row scrolls it into view; a new query starts at the list's top on
// its best match, which is the one Enter runs; the first highlight is a command that can run.
TEST_F(FinderTest, PaletteKeepsTheKeyboardsRowInViewAndANewQueryAtItsTop) {
    key(*window, GDK_KEY_k, GDK_CONTROL_MASK);
    ASSERT_TRUE(host().sheetOpen());
    auto* palette = dynamic_cast<search::CommandPaletteSheet*>(host().sheet());
    ASSERT_NE(palette, nullptr);
    auto& scaffold = palette->scaffold();
    pump();
    const auto adjustment = scaffold.scroller().get_vadjustment();
    // The list has to be taller than its visible part, or the steps below would pass without any
    // scrolling.
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }))
        << "the full list fits: nothing to scroll";
    ASSERT_NE(shownSelection(scaffold).row, nullptr);
    EXPECT_FALSE(scaffold.list().get_children().empty());
    // Down to the last row (before the selection wraps to the first).
    const auto rows = scaffold.list().get_children();
    // Positions refer to the `rows` snapshot, so they hold only while moving the selection keeps
    // the same row widgets.
    const auto indexOf = [&](Gtk::Widget* row) {
        return std::find(rows.begin(), rows.end(), row) - rows.begin();
    };
    // Stops on the last row, since one more Down would wrap. With 10 rows the last key is sent
    // from index 8.
    for (auto at = indexOf(shownSelection(scaffold).row);
         at + 1 < static_cast<long>(rows.size());) {
        key(scaffold.field(), GDK_KEY_Down);
        pump(5);
        // Checked after every key and not just at the end, so a row that was skipped over out of
        // sight is noticed. It polls because the scroll can follow the key a little later.
        ASSERT_TRUE(pumpUntil([&] { return shownSelection(scaffold).visible; })) << "row " << at;
        const auto next = indexOf(shownSelection(scaffold).row);
        // Greater, not exactly one more, so the selection may pass over rows that it does not stop
        // on.
        ASSERT_GT(next, at);
        at = next;
    }
    // Confirms that the walk really moved the list, which also makes the return to 0 below
    // meaningful.
    EXPECT_GT(adjustment->get_value(), 0);

    scaffold.field().set_text("new");
    pump();
    EXPECT_TRUE(pumpUntil([&] { return adjustment->get_value() == 0; }));
    ASSERT_FALSE(scaffold.shownTitles().empty());
    EXPECT_EQ(scaffold.shownTitles().front(), "New note");
    EXPECT_TRUE(pumpUntil([&] { return shownSelection(scaffold).visible; }))
        << "selected row " << (shownSelection(scaffold).row != nullptr) << " at "
        << (shownSelection(scaffold).row ? shownSelection(scaffold).row->get_allocation().get_y()
                                         : -1)
        << " of " << adjustment->get_value() << "+" << adjustment->get_page_size();
    key(*window, GDK_KEY_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
}

// A toplevel window whose content holds a widget of type W.
template <typename W>
Gtk::Window* windowShowing() {
    // Walks each toplevel with a stack of pending widgets. The fixture's offscreen window is a
    // toplevel too, so a view shown as a page inside the app yields that window, while a view in a
    // dialog yields the dialog.
    for (auto* window : Gtk::Window::list_toplevels()) {
        std::vector<Gtk::Widget*> pending{window};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            // is_visible() also asks the widget's parents, so a view kept inside a hidden parent
            // does not count.
            if (dynamic_cast<W*>(widget) != nullptr && widget->is_visible()) {
                return window;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
                for (auto* child : container->get_children()) {
                    pending.push_back(child);
                }
            }
        }
    }
    return nullptr;
}

// Each case names a query, the title that has to come first for it, and a lookup that finds the
// window showing the view.
TEST_F(FinderTest, PaletteOpensTheAiViews) {
    const struct {
        std::string query;
        std::string title;
        std::function<Gtk::Window*()> opened;
    } cases[] = {
        {"skills and mem", "Skills and memory", windowShowing<ai::AiSkillsAndMemoryView>},
        {"set up local", "Set up local AI", windowShowing<ai::LocalAiSetupWizardCard>},
    };
    for (const auto& c : cases) {
        key(*window, GDK_KEY_k, GDK_CONTROL_MASK);
        auto* palette = dynamic_cast<search::CommandPaletteSheet*>(host().sheet());
        ASSERT_NE(palette, nullptr);
        auto& field = palette->scaffold().field();
        // The result is not checked: the text is set directly and the Return key is sent to the
        // field itself.
        pumpUntil([&] { return field.has_focus(); }, 2);
        field.set_text(c.query);
        pump();
        ASSERT_FALSE(palette->scaffold().shownTitles().empty());
        EXPECT_EQ(palette->scaffold().shownTitles().front(), c.title);
        key(palette->scaffold().field(), GDK_KEY_Return);
        // The palette has to be gone before the view is looked for. `palette` and `field` must not
        // be used after this.
        ASSERT_TRUE(pumpUntil([&] { return !host().sheetOpen(); })) << c.title;
        ASSERT_TRUE(pumpUntil([&] { return c.opened() != nullptr; })) << c.title;
        // Closing takes effect through the main loop, so the end of the view is polled for below.
        // The next case then starts with no view left open.
        c.opened()->close();
        pump();
        EXPECT_TRUE(pumpUntil([&] { return c.opened() == nullptr; })) << c.title;
    }
}

// Below 600 px the view is a page over the app's content, closed by its back button.
TEST_F(FinderTest, SkillsAndMemoryIsAPageOnASmallWindow) {
    // The size request is a minimum, so the fixture's 1280 by 720 has to be lowered before the
    // resize can shrink the window.
    window->set_size_request(480, 560);
    window->resize(480, 560);
    pump();
    key(*window, GDK_KEY_k, GDK_CONTROL_MASK);
    auto* palette = dynamic_cast<search::CommandPaletteSheet*>(host().sheet());
    ASSERT_NE(palette, nullptr);
    auto& field = palette->scaffold().field();
    pumpUntil([&] { return field.has_focus(); }, 2);
    field.set_text("skills and mem");
    pump();
    ASSERT_FALSE(palette->scaffold().shownTitles().empty());
    EXPECT_EQ(palette->scaffold().shownTitles().front(), "Skills and memory");
    key(field, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    ASSERT_TRUE(pumpUntil([&] { return windowShowing<ai::AiSkillsAndMemoryView>() != nullptr; }));
    // The view's toplevel is the app's own window, which tells a page from a separate dialog.
    EXPECT_EQ(windowShowing<ai::AiSkillsAndMemoryView>(), window.get());
    shot("skills-and-memory-page");

    Gtk::Button* back = nullptr;
    // The button is found by its tooltip. The search ends at the first visible one, and `back`
    // stays null when there is none.
    std::vector<Gtk::Widget*> pending{window.get()};
    while (!pending.empty() && back == nullptr) {
        auto* widget = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<Gtk::Button*>(widget);
            button != nullptr && button->get_tooltip_text() == "Back" && button->is_visible()) {
            back = button;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (auto* child : container->get_children()) {
                pending.push_back(child);
            }
        }
    }
    ASSERT_NE(back, nullptr);
    // Emits the button's signal directly, without a pointer event.
    back->clicked();
    EXPECT_TRUE(pumpUntil([&] { return windowShowing<ai::AiSkillsAndMemoryView>() == nullptr; }));
}

// Both words of the query are misspelt, and a second note is there to show that the search narrows
// the list.
TEST_F(FinderTest, CtrlOQuickOpensANoteByAMistypedTitle) {
    const auto id = addNote(*app, "Quarterly planning", "numbers for the board");
    addNote(*app, "Shopping list", "milk");
    key(*window, GDK_KEY_o, GDK_CONTROL_MASK);
    auto* quick = dynamic_cast<search::QuickOpenSheet*>(host().sheet());
    ASSERT_NE(quick, nullptr);
    quick->scaffold().field().set_text("quartely planing");
    // Asking for exactly one title waits out any list shown before the search has answered, and
    // requires "Shopping list" to be left out.
    ASSERT_TRUE(pumpUntil([&] {
        const auto titles = quick->scaffold().shownTitles();
        return titles.size() == 1 && titles[0] == "Quarterly planning";
    }));
    shot("quick-open-typo");
    key(quick->scaffold().field(), GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    // In the home's workspace, not on a page of its own.
    EXPECT_EQ(appRouter().currentLocation(), "/");
    // The page widget is looked up by the router's top page on each poll. The check holds only
    // when that page is the home screen and its editor has the note that was added.
    EXPECT_TRUE(pumpUntil([&] {
        auto* home = dynamic_cast<home::HomeScreen*>(
            app->routerView().pageWidget(appRouter().top().pageKey));
        return home != nullptr && home->editorPane().thoughtId() == id;
    }));
}

TEST_F(FinderTest, NotePickerPicksANoteAndLeavesFoldersAndExclusionsOut) {
    const auto open = addNote(*app, "Recipe cake", "flour");
    const auto other = addNote(*app, "Recipe bread", "flour");
    // The outer optional tells whether the callback has run, the inner one whether a note was
    // picked. A dismissal is therefore a set outer value holding an empty inner one.
    std::optional<std::optional<std::int64_t>> result;
    // The set holds the ids to leave out, here the note called "Recipe cake".
    ASSERT_TRUE(search::pickThoughtToLink(
        host(), app->container().read(search::quickOpenSearchProvider), {open},
        [] { return false; }, [&](std::optional<std::int64_t> id) { result = id; }));
    auto* picker = dynamic_cast<search::QuickOpenSheet*>(host().sheet());
    ASSERT_NE(picker, nullptr);
    picker->scaffold().field().set_text("recipe");
    // Both notes match "recipe", so a list of only "Recipe bread" shows the exclusion at work.
    ASSERT_TRUE(pumpUntil([&] {
        return picker->scaffold().shownTitles() == std::vector<std::string>{"Recipe bread"};
    }));
    // Return is sent with Ctrl held, and the choice still comes back through the callback.
    key(picker->scaffold().field(), GDK_KEY_Return, GDK_CONTROL_MASK);
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, other);
    // Dismissed: nothing picked.
    result.reset();
    ASSERT_TRUE(
        search::pickThoughtToLink(host(), app->container().read(search::quickOpenSearchProvider),
                                  {}, {}, [&](std::optional<std::int64_t> id) { result = id; }));
    // Closing the sheet without a choice still has to call back, or a caller waiting for an answer
    // would never get one.
    host().closeSheet();
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    // Looks at the inner optional; the wait above has already shown that the outer one is set.
    EXPECT_FALSE(*result);
}

// A sheet closed stays in the window until the next idle; the next sheet opens meanwhile: the
// palette's "Search notes" and "Quick open" (run as the palette goes), and a sheet's shortcut
// handled before that idle (typed in one burst after Escape). Both were refused as a second
// sheet. A close asked by a sheet already gone leaves the next one open.
TEST_F(FinderTest, ASheetOpensWhileTheOneBeforeIsStillGoing) {
    // Each command closes the palette and opens another sheet, and `opened` checks the type of the
    // sheet the host then holds.
    const struct {
        std::string query;
        std::string title;
        std::function<bool(Gtk::Widget*)> opened;
    } cases[] = {
        {"search notes", "Search notes",
         [](Gtk::Widget* s) { return dynamic_cast<search::SearchSheet*>(s) != nullptr; }},
        {"quick open", "Quick open",
         [](Gtk::Widget* s) { return dynamic_cast<search::QuickOpenSheet*>(s) != nullptr; }},
    };
    for (const auto& c : cases) {
        key(*window, GDK_KEY_k, GDK_CONTROL_MASK);
        auto* palette = dynamic_cast<search::CommandPaletteSheet*>(host().sheet());
        ASSERT_NE(palette, nullptr) << c.query;
        palette->scaffold().field().set_text(c.query);
        pump();
        ASSERT_FALSE(palette->scaffold().shownTitles().empty()) << c.query;
        ASSERT_EQ(palette->scaffold().shownTitles().front(), c.title);
        key(palette->scaffold().field(), GDK_KEY_Return);
        // Checked with no pump after the key, while the old palette may still be in the window, so
        // the host must already report the new sheet.
        EXPECT_TRUE(c.opened(host().sheet())) << c.query;
        host().closeSheet();
        ASSERT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
        // Lets the closed sheet leave the window before the next case starts.
        pump();
    }

    key(*window, GDK_KEY_o, GDK_CONTROL_MASK);
    auto* quick = dynamic_cast<search::QuickOpenSheet*>(host().sheet());
    ASSERT_NE(quick, nullptr);
    // Placed: a key sent to a window not yet shown is dropped.
    ASSERT_TRUE(pumpUntil(
        [&] { return gdk_window_is_viewable(quick->scaffold().field().get_window()->gobj()); }));
    key(quick->scaffold().field(), GDK_KEY_Escape);
    // The window is already mapped, so key() does not pump and this shortcut is handled before the
    // idle that clears the sheet closed by Escape.
    key(*window, GDK_KEY_f, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    auto* sheet = dynamic_cast<search::SearchSheet*>(host().sheet());
    ASSERT_NE(sheet, nullptr) << "the shortcut after Escape was refused";
    // is_focus() asks only whether the field is the focus widget of its window, not whether the
    // window itself has the keyboard.
    EXPECT_TRUE(sheet->field().is_focus());
    host().closeSheet();
    ASSERT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    pump();

    int closedCount = 0;
    std::function<void()> closeFirst;
    std::function<void()> closeSecond;
    // Makes a sheet builder that stores the host's closer while its sheet is being built, which
    // ties each closer to its own sheet.
    const auto label = [&](std::function<void()>& closer) {
        return [&](bool) {
            closer = host().closer();
            return std::make_unique<Gtk::Label>("A sheet");
        };
    };
    ASSERT_TRUE(host().showSheet(label(closeFirst), false, [&] { ++closedCount; }));
    closeFirst();
    // The host counts the sheet as closed at once, with no turn of the main loop in between.
    EXPECT_FALSE(host().sheetOpen());
    ASSERT_TRUE(host().showSheet(label(closeSecond), false, [&] { ++closedCount; }));
    // The first closer is called a second time, now that another sheet is up, and must do nothing
    // to it.
    closeFirst();
    EXPECT_TRUE(host().sheetOpen()) << "a late close of the first sheet closed the second";
    closeSecond();
    EXPECT_FALSE(host().sheetOpen());
    // The closed callbacks may arrive later than the close itself, so the count is polled: one for
    // each of the two sheets.
    EXPECT_TRUE(pumpUntil([&] { return closedCount == 2; }));
}

// The word is in the body only, on its second line, so the title "Trip" cannot account for the
// hit.
TEST_F(FinderTest, SearchSheetFindsABodyWordAndJumpsToTheMatch) {
    const auto id = addNote(*app, "Trip", "Packing\nThe ferry leaves at nine\nSnacks");
    addNote(*app, "Other", "nothing here");
    key(*window, GDK_KEY_f, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    auto* sheet = dynamic_cast<search::SearchSheet*>(host().sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->field().set_text("ferry");
    // The wait is on the search controller's own state, since results arrive after the text is
    // set. Only one of the two notes contains "ferry".
    ASSERT_TRUE(pumpUntil([&] {
        return app->container().read(search::hybridSearchControllerProvider)->state().hits.size() ==
               1;
    }));
    pump();
    // With a single hit the status uses the singular.
    EXPECT_EQ(sheet->status().get_text(), "1 keyword hit");
    shot("search-sheet");
    auto jumps = app->container().read(search::searchJumpsProvider);
    // Opens the first hit by index, so there has to be at least one, which the wait above has made
    // sure of.
    sheet->openHit(0);
    EXPECT_TRUE(pumpUntil([&] { return !host().sheetOpen(); }));
    EXPECT_EQ(appRouter().currentLocation(), "/");
    // The workspace's note takes the jump once its text is shown.
    EXPECT_TRUE(pumpUntil([&] { return !jumps->hasPendingJump(id); }));
    shot("search-jump");
}

}  // namespace
}  // namespace kestrova::app
