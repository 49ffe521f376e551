// The search sheet's field under the virtual display: Down goes straight to the first hit, past
// the filter buttons, and Enter opens the top hit of what was typed, also when it was typed a
// moment ago and its search has not run yet. A result shows its folder path and its insight's
// marker, and the insight's chip opens the insight. While a search has no hits yet, the loader
// stands where "Searching…" would.
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "board_ui/board_ui_support.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "support/xtest_input.h"

namespace kestrova::board::testing {
namespace {

// Builds the key press by hand and hands it straight to the widget, so the tests that only type
// need no XTEST. The target must already be realized, because its GdkWindow goes into the event.
// Only the press is sent, never a release.
void press(Gtk::Widget& target, guint keyval) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    // Freeing the event drops a reference on its window, so one is taken for it here. Without
    // that, gdk_event_free would use up a reference the widget still counts on.
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target.gobj())));
    e->key.keyval = keyval;
    e->key.time = GDK_CURRENT_TIME;
    // GTK 3 expects a key event to name its device and warns when it has none, so the seat's
    // keyboard is filled in.
    gdk_event_set_device(
        e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(target.gobj(), e);
    gdk_event_free(e);
}

// Shows a search sheet over two notes that share no word of their titles. The sheet's callbacks
// only record what was opened and how often it asked to close, so a test can check both the target
// and the count.
class SearchSheetKeys : public BoardUiTest {
  protected:
    void SetUp() override {
        BoardUiTest::SetUp();
        // A skip in the base only returns from the base's SetUp, so this one has to stop by itself
        // before it builds the rig.
        if (IsSkipped()) {
            return;
        }
        rig = std::make_unique<ScreenRig>("search-sheet-keys", 900, 640);
        ferry = wait(rig->notes().create("Ferry plans\nBook the ferry tickets"));
        garden = wait(rig->notes().create("Garden\nWater the plants"));
        search::FinderNavigation navigation;
        navigation.openThought = [this](std::int64_t id, bool) { opened.push_back(id); };
        auto made = std::make_unique<search::SearchSheet>(
            rig->container().read(search::hybridSearchControllerProvider), nullptr, navigation,
            [this] { ++closes; });
        // The plain pointer is taken before ownership moves to the rig; it is good until TearDown
        // resets the rig.
        sheet = made.get();
        rig->show(std::move(made));
        gtk_test::pump(50);
    }
    void TearDown() override {
        // The sheet's callbacks capture this fixture, so the rig goes first, while the fixture's
        // members and the base are still intact.
        rig.reset();
        BoardUiTest::TearDown();
    }

    std::unique_ptr<ScreenRig> rig;
    search::SearchSheet* sheet = nullptr;
    std::int64_t ferry = 0, garden = 0;
    std::vector<std::int64_t> opened;
    int closes = 0;
};

TEST_F(SearchSheetKeys, DownGoesToTheFirstHitAndEnterOpensTheTopHitOfWhatWasTyped) {
    sheet->field().grab_focus();
    sheet->field().set_text("ferry");
    // Hits arrive asynchronously, and Down needs a first row to land on, so the row is waited for
    // before the key is sent.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet->results().get_row_at_index(0) != nullptr; },
                                    10000));
    press(sheet->field(), GDK_KEY_Down);
    // is_focus asks which widget holds the focus inside its own window, so the check does not
    // depend on the window being the active one on the display.
    EXPECT_TRUE(sheet->results().get_row_at_index(0)->is_focus());

    // Typed and entered at once: the search runs then and its top hit opens.
    sheet->field().grab_focus();
    // Nothing pumps the main loop between the text and Enter, so the list can still hold the hit
    // for "ferry". Expecting garden, and garden alone, shows that Enter waits for the new text's
    // hits instead of opening the old row.
    sheet->field().set_text("garden");
    press(sheet->field(), GDK_KEY_Return);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened, (std::vector<std::int64_t>{garden}));
    EXPECT_EQ(closes, 1);
}

// Searches depth first, the root included, and gives the first widget with that name, or null. GTK
// reports the type name for a widget that was given none, so the names looked up must be
// distinctive ones.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        return &root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = named(*child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

TEST_F(SearchSheetKeys, AResultShowsItsFolderPathAndItsInsightWhoseChipOpensIt) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    const auto travel = wait(rig->rivers().createRiver("Travel", 0xFF3F7FBF));
    // Created with Travel as its parent, which is where the two steps of the breadcrumb "Travel >
    // Ferries" come from.
    const auto ferries = wait(rig->rivers().createRiver("Ferries", 0xFF2E9D57, travel));
    notes::NewThoughtFields fields;
    fields.riverId = ferries;
    const auto source = wait(rig->notes().create("Harbour timetable\nNight sailings", fields));
    const auto insight = wait(rig->notes().create("Sailing insight\nWhat the trips share"));
    auto database = rig->container().read(databaseProvider);
    // The note's state is written straight into the table, before any query is typed, so the
    // search below already finds an insight and a source pointing to it.
    wait(database->customStatement("UPDATE thoughts SET is_insight = 1 WHERE id = " +
                                   std::to_string(insight)));
    wait(database->customStatement("UPDATE thoughts SET insight_id = " + std::to_string(insight) +
                                   " WHERE id = " + std::to_string(source)));
    sheet->showFolders(rig->container());
    sheet->field().set_text("harbour");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            // The row is fetched anew on every poll, because the list may change while the search
            // runs, and the wait ends only when the row also has its chip.
            auto* row = sheet->results().get_row_at_index(0);
            return row != nullptr && named(*row, "search-insight-chip") != nullptr;
        },
        10000));
    EXPECT_EQ(sheet->breadcrumbText(0), "Travel > Ferries");
    auto* row = sheet->results().get_row_at_index(0);
    auto* marker = dynamic_cast<Gtk::Label*>(named(*row, "search-marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->get_tooltip_text(), "Source of Sailing insight");
    // The aurora card's name carries the note's id. A source must not stand on such a card; the
    // insight searched for below must.
    EXPECT_EQ(named(*row, "insight-aurora-card-" + std::to_string(source)), nullptr);
    gtk_test::pump(100);
    gtk_test::clickCentre(GTK_WIDGET(named(*row, "search-insight-chip")->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened, (std::vector<std::int64_t>{insight}));

    // The insight itself stands on its aurora card, and a click on it opens it.
    opened.clear();
    // "Night sailings" in the source resembles this query too, so the wait looks at row 0 only and
    // ends once the insight itself is the top hit.
    sheet->field().set_text("sailing");
    Gtk::Widget* card = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* first = sheet->results().get_row_at_index(0);
            card =
                first ? named(*first, "insight-aurora-card-" + std::to_string(insight)) : nullptr;
            return card != nullptr;
        },
        10000));
    gtk_test::pump(100);
    gtk_test::clickCentre(GTK_WIDGET(card->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened, (std::vector<std::int64_t>{insight}));
}

TEST_F(SearchSheetKeys, TheLoaderStandsInForSearchingUntilTheHitsArrive) {
    auto spinner = std::make_unique<Gtk::Spinner>();
    Gtk::Spinner* loader = spinner.get();
    sheet->setLoader(std::move(spinner));
    EXPECT_FALSE(loader->get_visible()) << "no loader before a query";
    // A search starts: its loading state reaches the sheet before any of its work runs.
    spawn(rig->container().read(search::hybridSearchControllerProvider)->search("ferry"),
          "searching in the test");
    // The main loop has not run since the search was spawned, so this passes only if the loading
    // state reaches the sheet synchronously.
    EXPECT_TRUE(loader->get_visible()) << "the loader stands in while the search runs";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet->results().get_row_at_index(0) != nullptr; },
                                    10000));
    EXPECT_FALSE(loader->get_visible());
}

// The sources filter is the circled-S marker, and a click on it switches the sources.
TEST_F(SearchSheetKeys, TheSourcesFilterIsACircledSMarkerThatAClickSwitches) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    Gtk::ToggleButton* sources = nullptr;
    // A std::function, because the lambda calls itself by name. The walk does not stop at a match;
    // the button is known by its tooltip, as its label is just a symbol.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (auto* t = dynamic_cast<Gtk::ToggleButton*>(&w);
            t && t->get_tooltip_text() == "Include sources") {
            sources = t;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) {
                find(*child);
            }
        }
    };
    find(*sheet);
    ASSERT_NE(sources, nullptr);
    auto* mark = dynamic_cast<Gtk::Label*>(sources->get_child());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->get_text(), "\u24C8");
    EXPECT_TRUE(sources->get_style_context()->has_class("kv-filter-marker"));
    auto controller = rig->container().read(search::hybridSearchControllerProvider);
    // The starting value is read rather than assumed, so the test holds whichever way the filter
    // begins: the button must mirror it, and the click must flip it.
    const bool before = controller->state().includeSources;
    EXPECT_EQ(sources->get_active(), before);
    gtk_test::clickCentre(GTK_WIDGET(sources->gobj()));
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return controller->state().includeSources != before; }, 3000));
}

}  // namespace
}  // namespace kestrova::board::testing
