// "Link a note" in the composed app, with real clicks and keys: the quick-open sheet opens in
// link mode (its own hint, without the open note and without folders), a typed query and Enter
// link the chosen note at the caret, and Escape links nothing.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/router/app_router.h"
#include "app/router/ui/router_view.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "document/attributed_text.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/thought_editor/state/wiki_link_panel.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;
using thought_editor::view::DocumentView;
using thought_editor::view::ThoughtEditorPage;

// The app lives in the fixture, already showing the home's content when a test body starts. Clicks
// and keys are real input events, so they go to whatever is under the pointer or has the focus;
// the helpers therefore wait for a mapped, focused widget before they return.
class NoteLinkPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
            GTEST_SKIP() << skip;
        }
        pump();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        window->move(0, 0);
        app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, window->gobj(), nullptr);
        window->add(*Glib::wrap(app->rootWidget()));
        window->show_all();
        window->present();
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto* home = dynamic_cast<home::HomeScreen*>(
                    app->routerView().pageWidget(appRouter().top().pageKey));
                return home != nullptr && home->get_mapped() && home->mainState() == "content";
            },
            15000));
    }
    void TearDown() override {
        // The app is null when SetUp skipped before building it. Otherwise the order matters:
        // leave the editor page while the app can still handle it, take the root out of the
        // window, destroy the app before the window whose pointer it was given, then drain what is
        // left.
        if (app) {
            appRouter().go("/");
            pump();
            window->remove();
        }
        app.reset();
        window.reset();
        drainDetachedTasks();
    }

    notes::ThoughtsRepository& thoughts() {
        return *app->container().read(notes::thoughtsRepositoryProvider);
    }

    // The note open in its editor, the caret at the end of its text.
    void openNote(std::int64_t id) {
        // An id of 7 opens `/edit-thought/7`. A failed ASSERT in here returns from this helper
        // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        appRouter().push("/edit-thought/" + std::to_string(id));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                page = dynamic_cast<ThoughtEditorPage*>(
                    app->routerView().pageWidget(appRouter().top().pageKey));
                view = page != nullptr ? page->documentView() : nullptr;
                // The page can be up before its note has loaded, so the wait also asks for a
                // current note and a document with content. The height makes sure that there is
                // something to click.
                return view != nullptr && view->get_mapped() && view->get_allocated_height() > 20 &&
                       page->state().currentThought() && !view->editor().document().empty();
            },
            15000));
        // The click gives the view the keyboard but also puts the caret where it landed;
        // Control+End then moves it to the end.
        gtk_test::clickCentre(GTK_WIDGET(view->gobj()));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->has_focus(); }, 3000));
        gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_End});
    }

    // "Link a note" pressed: the sheet it opens.
    search::QuickOpenSheet* pressLinkANote() {
        // Waits for the sheet's field to have the focus, since the keys that follow go to the
        // focused widget. The result of the wait is not checked here: null comes back when no
        // sheet was open at the last look, so callers test for it.
        gtk_test::clickCentre(GTK_WIDGET(page->linkNoteButton().gobj()));
        search::QuickOpenSheet* sheet = nullptr;
        gtk_test::pumpUntil(
            [&] {
                sheet = dynamic_cast<search::QuickOpenSheet*>(app->finder().host().sheet());
                return sheet != nullptr && sheet->scaffold().field().has_focus();
            },
            5000);
        return sheet;
    }

    // The whole text of the document's first node, as UTF-8.
    std::string firstLine() { return page->state().document().at(0)->text.toUtf8(); }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<MainApp> app;
    // Neither pointer owns anything: `openNote` sets both to widgets of the page on top, so they
    // hold good while that page stays open.
    ThoughtEditorPage* page = nullptr;
    DocumentView* view = nullptr;
};

TEST_F(NoteLinkPickerTest, LinkANoteLinksTheNoteChosenInQuickOpen) {
    // Two notes and a folder all begin with "Recipe", so the query below fits each of them by
    // name. That the list comes down to "Recipe bread" shows that the open note and the folder
    // were left out.
    const auto open = runUntilComplete(thoughts().create("Recipe cake\nflour"));
    const auto other = runUntilComplete(thoughts().create("Recipe bread\nyeast"));
    runUntilComplete(
        app->container().read(notes::riversRepositoryProvider)->createRiver("Recipe box", 0));
    ASSERT_NO_FATAL_FAILURE(openNote(open));
    const std::string before = firstLine();

    // Escape: the sheet closes and nothing is linked.
    auto* sheet = pressLinkANote();
    ASSERT_NE(sheet, nullptr);
    gtk_test::keyChord({GDK_KEY_Escape});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !app->finder().host().sheetOpen(); }, 5000));
    // A few more turns of the loop, so that a link inserted late would show up in the comparison.
    pump(20);
    EXPECT_EQ(firstLine(), before);

    sheet = pressLinkANote();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->scaffold().field().get_placeholder_text(), "Search thoughts to link");
    // Typed in lower case against titles with a capital R, so the search has to ignore case.
    for (const guint key : {GDK_KEY_r, GDK_KEY_e, GDK_KEY_c, GDK_KEY_i, GDK_KEY_p, GDK_KEY_e}) {
        gtk_test::keyChord({key});
    }
    // Neither the open note nor the folder of the same name is offered.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return sheet->scaffold().shownTitles() == std::vector<std::string>{"Recipe bread"}; },
        10000))
        << sheet->scaffold().shownTitles().size();
    // Enter comes after the list has settled on one entry, so there is no other result it could
    // take.
    gtk_test::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !app->finder().host().sheetOpen(); }, 5000));
    // The search starts behind the old text, so a match can come from nothing but the insertion.
    // It has its own wait, as the text may change after the sheet has closed.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return firstLine().find("Recipe bread", before.size()) != std::string::npos; },
        10000))
        << firstLine();
    const auto row = runUntilComplete(thoughts().getThoughtById(other));
    ASSERT_TRUE(row);
    const auto& text = page->state().document().at(0)->text;
    // One past the start, to land inside the link rather than on its edge: a title found at 18
    // gives 19, the first "e" of "Recipe". `find` counts bytes, which equal characters in this
    // plain ASCII text.
    const auto at = firstLine().find("Recipe bread", before.size()) + 1;
    EXPECT_TRUE(text.hasAttributionAt(
        thought_editor::Attribution::link(
            thought_editor::wikiLinkAddress(thought_editor::wikiLinkTargetText(*row))),
        at));
    // The old text must still stand unchanged in front of the link.
    EXPECT_EQ(firstLine().substr(0, before.size()), before);
}

}  // namespace
}  // namespace kestrova::app
