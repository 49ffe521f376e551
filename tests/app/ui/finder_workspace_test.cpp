// The finders in the running app, driven with the real keyboard: the command palette lists the
// screens' own commands under sections shown once and runs them; quick open and the search sheet
// open notes in the home's workspace (Enter: the focused pane, Ctrl+Enter: a new tab); a
// mistyped body word is found and marked. Screenshots go to the artifacts.
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <set>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/database_provider.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "home_window_support.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

// Types plain lower-case text (letters, digits and spaces) key by key.
void type(const std::string& text) {
    for (const char c : text) {
        gtk_test::keyChord({c == ' ' ? static_cast<unsigned>(GDK_KEY_space)
                                     : static_cast<unsigned>(static_cast<unsigned char>(c))});
    }
}

std::int64_t addNote(MainApp& app, const std::string& title, const std::string& body) {
    auto db = app.container().read(databaseProvider);
    return runUntilComplete(db->customInsert(
        "INSERT INTO thoughts (title, body, body_plaintext, preview, created_at, updated_at) "
        "VALUES (?, ?, ?, '', 0, 0)",
        {title, body, body}, {{"thoughts", db::UpdateKind::insert}}));
}

class FinderWorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        window = testing::showAtHome(*app, 1400, 800);
        ASSERT_NE(window, nullptr) << "the home never showed its notes with the keyboard";
        pump();
    }
    void TearDown() override {
        if (window) {
            runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
            window->remove();
            window.reset();
        }
        app.reset();
        drainDetachedTasks();
    }
    home::HomeScreen* home() { return testing::homeOnTop(*app); }
    search::PaletteHost& host() { return app->finder().host(); }
    template <typename Sheet>
    Sheet* openSheet(std::initializer_list<unsigned int> chord) {
        gtk_test::keyChord(chord);
        Sheet* sheet = nullptr;
        gtk_test::pumpUntil(
            [&] {
                sheet = dynamic_cast<Sheet*>(host().sheet());
                return sheet != nullptr && sheet->get_mapped();
            },
            5000);
        return sheet;
    }
    const home::EditorWorkspace& workspace() {
        return app->container().read(notes::editorWorkspaceProvider)->state();
    }
    void shot(const std::string& name) {
        for (int i = 0; i < 10; ++i) {
            window->queue_draw();
            pump(2);
        }
        auto gdkWindow = window->get_window();
        if (auto pixels = Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(),
                                              gdkWindow->get_height())) {
            design::gallery::saveArtifact(pixels, name);
        }
    }

    std::unique_ptr<MainApp> app;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(FinderWorkspaceTest, PaletteListsTheScreensCommandsInSectionsShownOnce) {
    auto* palette = openSheet<search::CommandPaletteSheet>({GDK_KEY_Control_L, GDK_KEY_k});
    ASSERT_NE(palette, nullptr);
    auto& scaffold = palette->scaffold();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return scaffold.field().has_focus(); }, 3000));
    const auto titles = scaffold.shownTitles();
    for (const std::string wanted :
         {"New note", "New folder", "Quick capture", "Search notes", "Quick open",
          "Export note as PDF", "Hide thought list", "New tab", "Show sensitive notes…"}) {
        EXPECT_NE(std::find(titles.begin(), titles.end(), wanted), titles.end()) << wanted;
    }
    const bool dark =
        std::find(titles.begin(), titles.end(), "Switch to light theme") != titles.end();
    EXPECT_TRUE(dark ||
                std::find(titles.begin(), titles.end(), "Switch to dark theme") != titles.end());
    const auto headers = scaffold.shownHeaders();
    EXPECT_EQ(std::set<std::string>(headers.begin(), headers.end()).size(), headers.size());
    EXPECT_FALSE(scaffold.emptyTextShown());
    shot("palette-all-commands");

    type("zzqx");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return scaffold.shownTitles().empty(); }, 3000));
    EXPECT_TRUE(scaffold.emptyTextShown());
    for (int i = 0; i < 4; ++i) {
        gtk_test::keyChord({GDK_KEY_BackSpace});
    }
    type("new");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return scaffold.shownTitles().size() >= 2; }, 3000));
    const auto found = scaffold.shownTitles();
    EXPECT_TRUE(found[0] == "New note" || found[1] == "New note");
    EXPECT_FALSE(scaffold.emptyTextShown());
    shot("palette-new");
    // Run "New note": the home opens a new note in its focused pane.
    if (found[0] != "New note") {
        gtk_test::keyChord({GDK_KEY_Down});
    }
    const auto before = workspace().openThoughtIds().size();
    gtk_test::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !host().sheetOpen(); }, 3000));
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return home()->editorPane().thoughtId().has_value(); }, 10000));
    EXPECT_GE(workspace().openThoughtIds().size(), before);
}

// The tooltip GTK shows now ("" when none is up).
std::string shownTooltipText() {
    std::string text;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        GtkWidget* w = GTK_WIDGET(window->gobj());
        if (!window->get_mapped() ||
            g_strcmp0(gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(w)), "tooltip") != 0) {
            continue;
        }
        std::vector<GtkWidget*> todo{w};
        while (!todo.empty()) {
            GtkWidget* at = todo.back();
            todo.pop_back();
            if (GTK_IS_LABEL(at) && gtk_widget_get_visible(at)) {
                text += gtk_label_get_text(GTK_LABEL(at));
            }
            if (GTK_IS_CONTAINER(at)) {
                GList* children = gtk_container_get_children(GTK_CONTAINER(at));
                for (GList* c = children; c != nullptr; c = c->next) {
                    todo.push_back(GTK_WIDGET(c->data));
                }
                g_list_free(children);
            }
        }
    }
    return text;
}

// The palette's scrim says "Dismiss" under a resting pointer. When the palette closes and a
// toast comes up (what a command that reports does), the tooltip goes, and neither the toast nor
// the page below brings it back while the pointer moves on.
TEST_F(FinderWorkspaceTest, TheScrimsDismissTooltipGoesWithThePaletteAndStaysGoneUnderAToast) {
    auto* palette = openSheet<search::CommandPaletteSheet>({GDK_KEY_Control_L, GDK_KEY_k});
    ASSERT_NE(palette, nullptr);
    Gtk::Widget& root = *Glib::wrap(app->rootWidget());
    const int h = root.get_allocated_height();
    // Low on the window, clear of the sheet at the top; two moves start GTK's tooltip timer.
    gtk_test::pointerTo(GTK_WIDGET(root.gobj()), 200, h - 60);
    gtk_test::pointerTo(GTK_WIDGET(root.gobj()), 204, h - 64);
    ASSERT_TRUE(gtk_test::pumpUntil([] { return shownTooltipText() == "Dismiss"; }, 5000))
        << "the scrim's tooltip never showed: " << shownTooltipText();
    gtk_test::keyChord({GDK_KEY_Escape});
    showCustomSnackbar(app->frame(), "Note exported");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !host().sheetOpen(); }, 3000));
    EXPECT_TRUE(gtk_test::pumpUntil([] { return shownTooltipText().empty(); }, 3000))
        << "stayed: " << shownTooltipText();
    // Over where the toast stands (the bottom middle), then back where the scrim was.
    const int w = root.get_allocated_width();
    for (const auto& [x, y] : {std::pair{w / 2, h - 40}, std::pair{w / 2 + 4, h - 44},
                               std::pair{200, h - 60}, std::pair{204, h - 64}}) {
        gtk_test::pointerTo(GTK_WIDGET(root.gobj()), x, y);
    }
    gtk_test::pump(800);  // past the tooltip's delay: it must not come back
    EXPECT_NE(shownTooltipText(), "Dismiss");
}

// The settings drawer's "Close" tooltip goes with the drawer, and the home below never shows it
// again: the real pointer rests on the drawer's × until its tooltip is up, Escape closes the
// drawer, and the pointer moves on over the home where the drawer stood and beside it.
TEST_F(FinderWorkspaceTest, TheSettingsDrawersTooltipLeavesWithTheDrawer) {
    Gtk::Widget& root = *Glib::wrap(app->rootWidget());
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Escape", [] { gtk_test::keyChord({GDK_KEY_Escape}); }},
        {"its close button",
         [] {
             gtk_test::button(true);
             gtk_test::button(false);
         }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        appRouter().push("/settings");
        Gtk::Widget* close = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                close = gtk_test::findNamed(root, "settings-drawer-close");
                return close != nullptr && close->get_mapped() && !app->routerView().isAnimating();
            },
            5000));
        ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(close->gobj())));
        gtk_test::pointerTo(GTK_WIDGET(close->gobj()), 6, 6);
        ASSERT_TRUE(gtk_test::pumpUntil([] { return shownTooltipText() == "Close"; }, 5000))
            << "the close button's tooltip never showed: " << shownTooltipText();
        leave();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return appRouter().stack().size() == 1 && !app->routerView().isAnimating(); },
            5000));
        EXPECT_TRUE(gtk_test::pumpUntil([] { return shownTooltipText().empty(); }, 3000))
            << "stayed: " << shownTooltipText();
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(home()->gobj()), GTK_WIDGET(root.gobj()), 0, 0,
                                         &x, &y);
        for (const auto& [px, py] :
             {std::pair{380, 24}, std::pair{384, 28}, std::pair{700, 400}, std::pair{704, 404}}) {
            gtk_test::pointerTo(GTK_WIDGET(root.gobj()), x + px, y + py);
        }
        gtk_test::pump(800);  // past the tooltip's delay: the drawer's must not come back
        EXPECT_NE(shownTooltipText(), "Close");
    }
}

TEST_F(FinderWorkspaceTest, QuickOpenAndSearchOpenNotesInTheWorkspace) {
    const auto plan = addNote(*app, "Quarterly planning", "numbers for the board");
    const auto pudding =
        addNote(*app, "Sunday lunch", "Roast first, then pour the custard over the crumble");
    // Enter: the focused pane shows the note, on the home screen, not on a page of its own.
    auto* quick = openSheet<search::QuickOpenSheet>({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return quick->scaffold().field().has_focus(); }, 3000));
    type("quarterly");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto t = quick->scaffold().shownTitles();
            return !t.empty() && t[0] == "Quarterly planning";
        },
        5000));
    gtk_test::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !host().sheetOpen(); }, 3000));
    EXPECT_EQ(appRouter().currentLocation(), "/");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return home() && home()->editorPane().thoughtId() == plan; }, 10000));
    const auto* pane = workspace().focusedPane();
    ASSERT_NE(pane, nullptr);
    const auto tabsBefore = pane->tabs.size();

    // The search sheet: a mistyped body word finds the note, marks the meant word, and Ctrl+Enter
    // opens it in a new tab beside the first.
    auto* sheet = openSheet<search::SearchSheet>({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet->field().has_focus(); }, 3000));
    type("custrad");
    auto controller = app->container().read(search::hybridSearchControllerProvider);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto& s = controller->state();
            return s.query == "custrad" && !s.isLoading && s.hits.size() == 1;
        },
        10000));
    EXPECT_EQ(controller->state().hits[0].thought.id, pudding);
    pump();
    EXPECT_EQ(sheet->status().get_text(), "1 fuzzy");
    auto* snippet = gtk_test::findNamed<Gtk::Label>(sheet->results(), "search-snippet");
    ASSERT_NE(snippet, nullptr);
    const std::string markup = snippet->get_label();
    EXPECT_NE(markup.find(">custard</span>"), std::string::npos) << markup;
    shot("search-typo-marked");
    auto* row = sheet->results().get_row_at_index(0);
    ASSERT_NE(row, nullptr);
    row->grab_focus();
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !host().sheetOpen(); }, 3000));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return home() && home()->editorPane().thoughtId() == pudding; }, 10000));
    pane = workspace().focusedPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->tabs.size(), tabsBefore + 1);
    EXPECT_TRUE(workspace().findThoughtTab(plan).has_value());  // the first note kept its tab
    shot("search-opened-in-new-tab");
}

}  // namespace
}  // namespace kestrova::app
