// Tabs in the editor pane as a user switches between them: notes opened as tabs from quick open
// (Ctrl+Enter), the strip's "+" and the list, each inactive tab clicked on its title, its glyph
// and near its edges, tabs closed with their × and with Ctrl+W. After each switch the pane shows
// the clicked tab's note and the words typed next land in it.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {
// Named apart: the journeys build as one unit.
namespace tabwalk {

using namespace std::chrono_literals;

std::string tabNote(int id, const std::string& title, const std::string& body,
                    const std::string& t) {
    return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
           "created_at, updated_at, sync_id) VALUES (" +
           std::to_string(id) + ", '" + title + "', '" + body + "', 'markdown', '" + body + "', '" +
           title + "', " + t + ", " + t + ", 'b7a1c0de-0000-4000-8000-0000000000" +
           std::to_string(id) + "')";
}

std::string tabNoteText(const JourneyApp& app, int id) {
    return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = " + std::to_string(id))
        .value_or("");
}

GtkWidget* tabTitleLabel(const JourneyApp& app, const std::string& title) {
    return app.find([&](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "editor-tab-title" &&
               title == gtk_label_get_text(GTK_LABEL(w));
    });
}

// The part of the tab titled `title` named `name` (the tab itself: "editor-tab").
GtkWidget* tabPart(const JourneyApp& app, const std::string& title, const char* name) {
    GtkWidget* label = tabTitleLabel(app, title);
    GtkWidget* tab = label;
    while (tab != nullptr && std::string(gtk_widget_get_name(tab)) != "editor-tab") {
        tab = gtk_widget_get_parent(tab);
    }
    if (tab == nullptr || std::string(name) == "editor-tab") {
        return tab;
    }
    return app.find([&](GtkWidget* w) {
        return std::string(gtk_widget_get_name(w)) == name && gtk_widget_is_ancestor(w, tab);
    });
}

// The quick-open field while its sheet shows.
GtkWidget* tabQuickOpenField(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        const gchar* hint =
            GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
        return hint != nullptr && std::string(hint) == "Search thoughts and rivers";
    });
}

// Whether the tab titled `title` is its pane's active one (drawn with the emphasised title).
bool tabIsActive(const JourneyApp& app, const std::string& title) {
    GtkWidget* label = tabTitleLabel(app, title);
    return label != nullptr &&
           gtk_style_context_has_class(gtk_widget_get_style_context(label), "tab-title-emphasised");
}

}  // namespace tabwalk

TEST(TabsJourney, ClickedTabsShowTheirNoteAndTakeTheWordsTypedNext) {
    using namespace tabwalk;
    const std::string t = nowSeconds();
    const std::string earlier = nowSeconds(-std::chrono::hours(2));
    JourneyOptions options;
    options.seedSql = {tabNote(41, "Garden plan", "Dig the beds.", earlier),
                       tabNote(42, "Water the plants", "Tomatoes first.", earlier),
                       tabNote(43, "Watch the weather", "Rain at noon.", t)};
    options.arguments = {"kestrova://thought/41"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();

    // Quick open, Ctrl+Enter: a second tab.
    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* field = tabQuickOpenField(app);
        return field != nullptr && gtk_widget_has_focus(field);
    })) << app.describeShown();
    app.type("water");
    ASSERT_NE(app.waitForText("Water the plants"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] {
        return openTabTitles(app) == std::vector<std::string>{"Garden plan", "Water the plants"} &&
               tabIsActive(app, "Water the plants") &&
               textOfView(noteTextView(app)) == "Tomatoes first.";
    })) << app.describeShown();

    // The strip's "+": a blank note in a third tab, shown in the pane; a click on a row of the
    // list then shows that note in the tab instead.
    app.click(app.waitForNamed("editor-new-tab"));
    ASSERT_TRUE(app.waitFor([&] {
        return openTabTitles(app).size() == 3 && tabIsActive(app, "Untitled") &&
               noteTextView(app) != nullptr && textOfView(noteTextView(app)).empty();
    })) << "tabs: "
        << testing::PrintToString(openTabTitles(app))
        << "; shown: " << textOfView(noteTextView(app));
    GtkWidget* list = app.waitForNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(rowsOfNotes(app, list, {"Watch the weather"}).size(), 1u) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] {
        return openTabTitles(app) == std::vector<std::string>{"Garden plan", "Water the plants",
                                                              "Watch the weather"} &&
               textOfView(noteTextView(app)) == "Rain at noon.";
    })) << "tabs: "
        << testing::PrintToString(openTabTitles(app))
        << "; shown: " << textOfView(noteTextView(app));

    // Each inactive tab clicked at another spot; the words typed next land in its note.
    struct Switch {
        std::string title;
        int id;
        std::string body;
        const char* part;
        const char* where;  // "middle", "start" (3 px in), "end" (2 px in)
        std::string words;
    };
    const std::vector<Switch> switches = {
        {"Garden plan", 41, "Dig the beds.", "editor-tab-title", "middle", "alpha"},
        {"Water the plants", 42, "Tomatoes first.", "editor-tab-glyph", "middle", "bravo"},
        {"Watch the weather", 43, "Rain at noon.", "editor-tab", "start", "charlie"},
        {"Garden plan", 41, "Dig the beds.", "editor-tab", "end", "delta"},
        {"Water the plants", 42, "Tomatoes first.", "editor-tab-title", "middle", "echo"},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.title + " at " + s.part + " " + s.where);
        GtkWidget* part = nullptr;
        ASSERT_TRUE(app.waitFor([&] { return (part = tabPart(app, s.title, s.part)); }))
            << app.describeShown();
        ASSERT_TRUE(app.waitFor([&] { return gtk_widget_get_allocated_width(part) > 1; }));
        const int w = gtk_widget_get_allocated_width(part);
        const int h = gtk_widget_get_allocated_height(part);
        const int x = std::string(s.where) == "start" ? 3
                      : std::string(s.where) == "end" ? w - 2
                                                      : w / 2;
        app.clickAt(part, x, h / 2);
        ASSERT_TRUE(app.waitFor([&] {
            return tabIsActive(app, s.title) &&
                   textOfView(noteTextView(app)).find(s.body) != std::string::npos;
        })) << "shown: "
            << textOfView(noteTextView(app)) << "; " << app.describeShown();
        app.type(" " + s.words);
        EXPECT_TRUE(app.waitFor([&] {
            return tabNoteText(app, s.id).find(s.words) != std::string::npos;
        })) << "note "
            << s.id << " holds: " << tabNoteText(app, s.id);
    }

    // Ctrl+W closes the active tab (Water the plants); the pane shows a neighbour's note, which
    // takes the words typed next.
    app.keys({GDK_KEY_Control_L, GDK_KEY_w});
    ASSERT_TRUE(app.waitFor([&] { return openTabTitles(app).size() == 2; })) << app.describeShown();
    EXPECT_FALSE(showsOpenNote(app, "Water the plants"));
    std::string shown;
    ASSERT_TRUE(app.waitFor([&] {
        shown = textOfView(noteTextView(app));
        return shown.find("Dig the beds.") != std::string::npos ||
               shown.find("Rain at noon.") != std::string::npos;
    })) << "shown: "
        << shown;
    const int neighbour = shown.find("Dig the beds.") != std::string::npos ? 41 : 43;
    app.type(" foxtrot");
    EXPECT_TRUE(app.waitFor([&] {
        return tabNoteText(app, neighbour).find("foxtrot") != std::string::npos;
    })) << "note "
        << neighbour << " holds: " << tabNoteText(app, neighbour);

    // The × of the active tab: the one left shows and takes the words.
    const std::string closing = neighbour == 41 ? "Garden plan" : "Watch the weather";
    const std::string left = neighbour == 41 ? "Watch the weather" : "Garden plan";
    const int leftId = neighbour == 41 ? 43 : 41;
    GtkWidget* close = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (close = tabPart(app, closing, "editor-tab-close")); }))
        << app.describeShown();
    app.click(close);
    ASSERT_TRUE(app.waitFor([&] {
        return openTabTitles(app) == std::vector<std::string>{left} && tabIsActive(app, left);
    })) << app.describeShown();
    app.type(" golf");
    EXPECT_TRUE(app.waitFor([&] {
        return tabNoteText(app, leftId).find("golf") != std::string::npos;
    })) << "note "
        << leftId << " holds: " << tabNoteText(app, leftId);

    // Nothing typed landed in a note it was not typed into.
    for (const auto& [id, foreign] : std::vector<std::pair<int, std::vector<std::string>>>{
             {41, {"bravo", "charlie", "echo"}},
             {42, {"alpha", "charlie", "delta", "foxtrot", "golf"}},
             {43, {"alpha", "bravo", "delta", "echo"}}}) {
        for (const std::string& word : foreign) {
            EXPECT_EQ(tabNoteText(app, id).find(word), std::string::npos)
                << word << " in note " << id << ": " << tabNoteText(app, id);
        }
    }
}

}  // namespace
}  // namespace kestrova::journeys
