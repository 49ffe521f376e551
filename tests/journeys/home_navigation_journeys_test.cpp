// The home's navigation as a new user meets it: switching on a Labs view in Settings puts its
// entry in the sidebar, and the entry opens that view.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// The switch of a settings row, by the row's title (the switch's tooltip).
GtkWidget* settingsSwitch(const JourneyApp& app, const std::string& title) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_SWITCH(w)) {
            return false;
        }
        gchar* tip = gtk_widget_get_tooltip_text(w);
        const bool match = tip != nullptr && title == tip;
        g_free(tip);
        return match;
    });
}

// The quick-open field as it shows: the entry with its hint.
GtkWidget* quickOpenField(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        if (!GTK_IS_ENTRY(w) || !gtk_widget_is_visible(w)) {
            return false;
        }
        const gchar* hint = gtk_entry_get_placeholder_text(GTK_ENTRY(w));
        return hint != nullptr && std::string(hint) == "Search thoughts and rivers";
    });
}

bool rowSelected(GtkWidget* row) {
    return row != nullptr && gtk_list_box_row_is_selected(GTK_LIST_BOX_ROW(row));
}

bool looksChosen(GtkWidget* row) {
    return row != nullptr &&
           gtk_style_context_has_class(gtk_widget_get_style_context(row), "kv-selected-look");
}

// A folder, the Archive over it from the palette and back with Escape: "Home" is Home again,
// the folder is not what it opens for the rest of the run.
TEST(HomeNavigationJourney, HomeAfterThePalettesArchiveOverAFolderShowsHome) {
    JourneyOptions options;
    const std::string t = nowSeconds();
    options.seedSql = {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (5, 'Trips', 4283215696, 0, " +
        t + ", " + t + ")"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* folder = app.waitForNamed("desktop-sidebar-folder-5");
    ASSERT_NE(folder, nullptr) << app.describeShown();
    app.click(folder);
    ASSERT_TRUE(app.waitFor([&] { return rowSelected(app.findNamed("desktop-sidebar-folder-5")); }))
        << app.describeShown();

    ASSERT_TRUE(runPaletteCommand(app, "archive", "Go to Archive")) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("home-note-list") == nullptr; }));
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] {
        return homeOnTop(app) && app.findNamed("archive-screen") == nullptr;
    })) << app.describeShown();
    // Back on the folder, which Home is not.
    EXPECT_TRUE(rowSelected(app.findNamed("desktop-sidebar-folder-5")));
    EXPECT_FALSE(looksChosen(app.findNamed("desktop-sidebar-home")));

    app.click(app.waitForNamed("desktop-sidebar-home"));
    EXPECT_TRUE(app.waitFor([&] {
        return !rowSelected(app.findNamed("desktop-sidebar-folder-5")) &&
               looksChosen(app.findNamed("desktop-sidebar-home"));
    })) << "folder row selected: "
        << rowSelected(app.findNamed("desktop-sidebar-folder-5"))
        << ", Home looks chosen: " << looksChosen(app.findNamed("desktop-sidebar-home"));
}

// The sidebar's search box and the empty pane's "Search notes" each open quick open, as Ctrl+O
// does, and Escape closes it again.
TEST(HomeNavigationJourney, TheSidebarsSearchBoxAndTheEmptyPaneOpenQuickOpen) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-search"), nullptr) << app.describeShown();
    ASSERT_EQ(quickOpenField(app), nullptr);

    app.click(app.findNamed("desktop-sidebar-search"));
    ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) != nullptr; })) << app.describeShown();
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) == nullptr; })) << app.describeShown();

    GtkWidget* paneSearch = app.waitForNamed("start-search-notes");
    ASSERT_NE(paneSearch, nullptr) << app.describeShown();
    app.click(paneSearch);
    ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) != nullptr; })) << app.describeShown();
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] { return quickOpenField(app) == nullptr; })) << app.describeShown();
}

TEST(HomeNavigationJourney, TheLabsTasksSwitchPutsTasksInTheSidebarAndItOpensTheTaskBoard) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findNamed("desktop-sidebar-tasks"), nullptr);

    app.click(app.findNamed("desktop-sidebar-settings"));
    GtkWidget* general = app.waitForText("General");
    ASSERT_NE(general, nullptr) << app.describeShown();
    app.click(general);
    GtkWidget* tasksSwitch = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        tasksSwitch = settingsSwitch(app, "Tasks in the header");
        return tasksSwitch != nullptr && gtk_widget_is_sensitive(tasksSwitch);
    })) << app.describeShown();
    scrollIntoView(tasksSwitch);
    app.pump(300ms);
    app.click(tasksSwitch);
    ASSERT_TRUE(app.waitFor([&] { return gtk_switch_get_active(GTK_SWITCH(tasksSwitch)); }));

    // Back home: the sidebar now has Tasks, and it leads to the task board.
    // (On the desktop Settings lies over the home screen: Escape steps back out of it.)
    const auto settingsGone = [&] {
        return app.findNamed("DesktopSettingsOverlayScreen") == nullptr && homeOnTop(app);
    };
    for (int i = 0; i < 3 && !settingsGone(); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor(settingsGone, 3s);
    }
    ASSERT_TRUE(settingsGone()) << app.describeShown();
    ASSERT_TRUE(homeOnTop(app)) << app.describeShown();
    GtkWidget* tasks = app.waitForNamed("desktop-sidebar-tasks");
    ASSERT_NE(tasks, nullptr) << app.describeShown();
    app.click(tasks);
    EXPECT_NE(app.waitForNamed("todo-overview-screen"), nullptr) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
