// Links between notes and finding notes, with real keys: "[[" and a few letters bring the link
// suggestions, a row chosen with the arrows and Enter lands in the text as a link and is stored;
// the link opens its note in place, Back and Forward walk between them, the linked note counts
// the backlink. Quick open and the find bar take what is typed fast, and the right note opens.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {
// Named apart: the journeys build as one unit.
namespace links {

using namespace std::chrono_literals;

std::string syncIdOf(int id) {
    const std::string n = std::to_string(id);
    return "b7a1c0de-0000-4000-8000-" + std::string(12 - n.size(), '0') + n;
}

std::string linkTo(int id) {
    return "kestrova://thought/" + syncIdOf(id);
}

// A note whose markdown is `body` (and whose plain text is `plain`).
std::string noteWithBody(int id, const std::string& title, const std::string& body,
                         const std::string& plain, const std::string& t) {
    return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
           "created_at, updated_at, sync_id) VALUES (" +
           std::to_string(id) + ", '" + title + "', '" + body + "', 'markdown', '" + plain +
           "', '" + title + "', " + t + ", " + t + ", '" + syncIdOf(id) + "')";
}

std::string textOf(GtkWidget* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text;
}

// The open note's text as its view shows it (empty without one).
std::string shownText(const JourneyApp& app) {
    GtkWidget* view = noteTextView(app);
    return view != nullptr ? textOf(view) : std::string();
}

std::string stored(const JourneyApp& app, int id, const std::string& column = "body") {
    return app.queryValue("SELECT " + column + " FROM thoughts WHERE id = " + std::to_string(id))
        .value_or("");
}

// The "Link to note" card while it shows.
GtkWidget* linkPanel(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-wiki-link-panel");
    });
}

// The titles of the card's rows, and which one is highlighted (-1: none).
struct PanelRows {
    std::vector<std::string> titles;
    int highlighted = -1;
};

PanelRows panelRows(const JourneyApp& app) {
    PanelRows rows;
    GtkWidget* panel = linkPanel(app);
    if (panel == nullptr) {
        return rows;
    }
    for (GtkWidget* row : app.findAll([&](GtkWidget* w) {
             return GTK_IS_LIST_BOX_ROW(w) && gtk_widget_is_ancestor(w, panel);
         })) {
        // The row's first label is its title.
        GtkWidget* title = app.find(
            [&](GtkWidget* w) { return GTK_IS_LABEL(w) && gtk_widget_is_ancestor(w, row); });
        if (gtk_list_box_row_is_selected(GTK_LIST_BOX_ROW(row))) {
            rows.highlighted = static_cast<int>(rows.titles.size());
        }
        rows.titles.emplace_back(title != nullptr ? gtk_label_get_text(GTK_LABEL(title)) : "");
    }
    return rows;
}

bool panelLists(const JourneyApp& app, const std::string& title) {
    for (const std::string& t : panelRows(app).titles) {
        if (t == title) {
            return true;
        }
    }
    return false;
}

// Clicks the text view on the first character of `part` as shown.
bool clickOnText(JourneyApp& app, const std::string& part) {
    GtkWidget* view = noteTextView(app);
    if (view == nullptr) {
        return false;
    }
    const std::string text = textOf(view);
    const auto at = text.find(part);
    if (at == std::string::npos) {
        return false;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(
        buffer, &iter, static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(at))) + 1);
    GdkRectangle place;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &iter, &place);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, place.x,
                                          place.y, &x, &y);
    app.clickAt(view, x + 2, y + place.height / 2);
    return true;
}

// The pointer over the middle of the first character of `part` as shown; with `click`, a click
// there.
bool pointAtText(JourneyApp& app, const std::string& part, bool click = false) {
    GtkWidget* view = noteTextView(app);
    if (view == nullptr) {
        return false;
    }
    const std::string text = textOf(view);
    const auto at = text.find(part);
    if (at == std::string::npos) {
        return false;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(
        buffer, &iter, static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(at))));
    GdkRectangle place;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &iter, &place);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, place.x,
                                          place.y, &x, &y);
    const int px = x + std::max(1, place.width / 2);
    const int py = y + place.height / 2;
    {  // DEBUG
        GSList* tags = gtk_text_iter_get_tags(&iter);
        std::string names;
        for (GSList* t = tags; t != nullptr; t = t->next) {
            gchar* n = nullptr;
            g_object_get(t->data, "name", &n, nullptr);
            names += std::string(n ? n : "(anon)") + ",";
            g_free(n);
        }
        g_slist_free(tags);
        g_printerr("DEBUG at %d,%d size %dx%d tags %s\n", px, py, place.width, place.height,
                   names.c_str());
    }
    click ? app.clickAt(view, px, py) : app.pointerTo(view, px, py);
    return true;
}

// The text of the pointer's tooltip while one shows (empty otherwise).
std::string shownTooltip(const JourneyApp& app) {
    GtkWidget* label = app.find([](GtkWidget* w) {
        GtkWidget* top = gtk_widget_get_toplevel(w);
        return GTK_IS_LABEL(w) && GTK_IS_WINDOW(top) &&
               gtk_window_get_type_hint(GTK_WINDOW(top)) == GDK_WINDOW_TYPE_HINT_TOOLTIP;
    });
    return label != nullptr ? gtk_label_get_text(GTK_LABEL(label)) : std::string();
}

// The open note's text with the keyboard and the caret at its end.
void typeAtTheEnd(JourneyApp& app) {
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        view = noteTextView(app);
        return view != nullptr && !textOf(view).empty();
    })) << app.describeShown();
    app.pump(300ms);
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
}

JourneyOptions gardenNotes() {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteWithBody(21, "Garden plan", "Dig the beds.", "Dig the beds.", t),
                       noteSeed(22, "Water the plants", t), noteSeed(23, "Watch the weather", t)};
    options.arguments = {"kestrova://thought/21"};
    return options;
}

// "[[Water" and Enter at a typist's pace, before the suggestions for the typed letters are in:
// the best note is linked (the key was swallowed while the card still listed nothing). Typing
// goes on after the link; Escape closes the card and the typed brackets stay as text; the arrows
// pick another row. The link then opens its note in the pane, Back and Forward walk between them,
// and the linked note counts its backlink.
TEST(LinksJourney, ALinkTypedWithBracketsLandsIsStoredAndIsFollowedThereAndBack) {
    JourneyApp app(gardenNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app));

    app.type(" See [[Water");
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] {
        return stored(app, 21).find("[[Water the plants|" + syncIdOf(22) + "]]") !=
               std::string::npos;
    })) << "stored: "
        << stored(app, 21) << "; shown: " << shownText(app);
    EXPECT_EQ(shownText(app), "Dig the beds. See Water the plants");
    app.type(" daily.");
    EXPECT_TRUE(app.waitFor([&] {
        return stored(app, 21, "body_plaintext") == "Dig the beds. See Water the plants daily.";
    })) << stored(app, 21, "body_plaintext");

    // Escape: the card goes, the brackets and letters stay as typed, nothing else is linked.
    app.type(" [[Wea");
    ASSERT_TRUE(app.waitFor([&] { return linkPanel(app) != nullptr; })) << app.describeShown();
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] { return linkPanel(app) == nullptr; })) << "Escape left the card";
    EXPECT_TRUE(showsOpenNote(app, "Garden plan")) << "Escape left the note";
    EXPECT_EQ(shownText(app), "Dig the beds. See Water the plants daily. [[Wea");

    // The arrows: Down moves the highlight, Enter links the highlighted row.
    app.keys({GDK_KEY_Return});
    app.type("And [[W");
    ASSERT_TRUE(app.waitFor([&] {
        return panelLists(app, "Water the plants") && panelLists(app, "Watch the weather");
    })) << app.describeShown();
    const PanelRows before = panelRows(app);
    app.keys({GDK_KEY_Down});
    PanelRows after;
    ASSERT_TRUE(app.waitFor([&] {
        after = panelRows(app);
        return after.highlighted >= 0 && after.highlighted != before.highlighted;
    })) << "Down did not move the highlight";
    const std::string chosen = after.titles[static_cast<std::size_t>(after.highlighted)];
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return linkPanel(app) == nullptr; }));
    EXPECT_TRUE(app.waitFor([&] {
        return stored(app, 21, "body_plaintext").ends_with("\nAnd " + chosen);
    })) << stored(app, 21, "body_plaintext");

    // The link opens its note in place; Back and Forward walk between the two.
    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    EXPECT_EQ(shownText(app), "Some words.");
    GtkWidget* back = app.waitForText("Back");
    ASSERT_NE(back, nullptr) << app.describeShown();
    app.click(back);
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    GtkWidget* forward = app.waitForText("Forward");
    ASSERT_NE(forward, nullptr);
    app.click(forward);
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    // The linked note counts the note that links it.
    app.click(app.waitForText("Note actions"));
    EXPECT_NE(app.waitForText("1 linking thought"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Escape});
    // Nothing typed on the way landed in the linked note.
    EXPECT_EQ(stored(app, 22, "body_plaintext"), "Some words.");
}

// "[[Water", Enter and the words after it in one burst, as a quick typist's keys reach a busy
// window: Enter comes before the card has looked for the letters (or even opened) and waits for
// its answer, then links the best note, and the words typed after it follow the link in order.
// A title no note has, the same way: the note is made and linked, and the words follow it. The
// link then opens its note in the pane.
TEST(LinksJourney, ALinkTypedInOneBurstWithTheWordsAfterItLinksTheBestNoteFirst) {
    JourneyApp app(gardenNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app));

    app.typeWhileBusy(" See [[Water");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy(" daily.");
    const std::string linked = "Dig the beds. See Water the plants daily.";
    EXPECT_TRUE(app.waitFor(
        [&] {
            return stored(app, 21, "body_plaintext") == linked &&
                   stored(app, 21).find("[[Water the plants|" + syncIdOf(22) + "]] daily.") !=
                       std::string::npos;
        },
        15s))
        << "stored: " << stored(app, 21) << "; shown: " << shownText(app);
    EXPECT_EQ(shownText(app), linked);

    app.typeWhileBusy(" Then [[Zinnia bed");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy(" soon.");
    const std::string made = linked + " Then Zinnia bed soon.";
    EXPECT_TRUE(app.waitFor([&] { return stored(app, 21, "body_plaintext") == made; }, 15s))
        << "stored: " << stored(app, 21) << "; shown: " << shownText(app);
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE title = 'Zinnia bed'"), "1");
    const std::string zinnia =
        app.queryValue(
               "SELECT COALESCE(NULLIF(TRIM(sync_id), ''), id) FROM thoughts "
               "WHERE title = 'Zinnia bed'")
            .value_or("?");
    EXPECT_NE(stored(app, 21).find("[[Zinnia bed|" + zinnia + "]] soon."), std::string::npos)
        << stored(app, 21);
    EXPECT_EQ(shownText(app), made);

    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    EXPECT_EQ(shownText(app), "Some words.");
    EXPECT_EQ(stored(app, 22, "body_plaintext"), "Some words.");
}

// The quick-open field as it shows: the entry with its hint.
GtkWidget* quickOpenField(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        const gchar* hint =
            GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
        return hint != nullptr && std::string(hint) == "Search thoughts and rivers";
    });
}

// The note the pane shows, as its text reads.
bool paneShows(const JourneyApp& app, const std::string& text) {
    return quickOpenField(app) == nullptr && shownText(app) == text;
}

// Quick open typed into at a typist's pace and Enter before the list for the typed letters is
// in: the note typed for opens, not the top row of the list shown before. Typed while the window
// is busy (Ctrl+O, the letters and Enter in one burst): the same. Escape gives the keyboard back
// to the note that had it, and the words typed then land there.
TEST(LinksJourney, QuickOpenTypedFastOpensTheNoteTypedForAndEscapeGivesTheKeysBack) {
    const std::string t = nowSeconds();
    const std::string earlier = nowSeconds(-std::chrono::hours(2));
    JourneyOptions options;
    options.seedSql = {
        noteWithBody(21, "Garden plan", "Dig the beds.", "Dig the beds.", t),
        noteWithBody(22, "Water the plants", "Tomatoes first.", "Tomatoes first.", earlier),
        noteWithBody(23, "Watch the weather", "Rain at noon.", "Rain at noon.", earlier)};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app));

    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* field = quickOpenField(app);
        return field != nullptr && gtk_widget_has_focus(field);
    })) << app.describeShown();
    app.type("water");
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] { return paneShows(app, "Tomatoes first."); }))
        << "shown: " << shownText(app) << "; " << app.describeShown();

    // In one burst while the window is busy.
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_o});
    app.typeWhileBusy("garden");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy(" Then rake.");
    EXPECT_TRUE(app.waitFor([&] { return paneShows(app, "Dig the beds. Then rake."); }, 15s))
        << "shown: " << shownText(app) << "; " << app.describeShown();

    // Escape: the sheet goes and the words typed next go on in the note.
    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) != nullptr; }));
    app.type("wea");
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) == nullptr; }));
    app.type(" Water.");
    EXPECT_TRUE(app.waitFor([&] {
        return stored(app, 21, "body_plaintext") == "Dig the beds. Then rake. Water.";
    })) << stored(app, 21, "body_plaintext");
    EXPECT_EQ(stored(app, 22, "body_plaintext"), "Tomatoes first.");
    EXPECT_EQ(stored(app, 23, "body_plaintext"), "Rain at noon.");
}

// The sidebar's search box clicked, then typed into with Enter in one burst while the window is
// busy (the list not loaded yet): Enter opens the note typed for. Quick open and then the search
// sheet (Ctrl+Shift+F) typed into in one burst: quick open's note (the one open already) shows at
// once while its sheet is still going, the search sheet opens all the same, its top hit opens and
// the words typed after Enter land in that note. The search sheet's shortcut was refused while the
// closed sheet waited to be destroyed, and the keys after it went into the note behind. The
// palette's "Search notes" typed in one burst with the search after it: the same.
TEST(LinksJourney, TheSearchBoxAndTheSearchSheetTypedAheadOpenTheNoteTypedFor) {
    const std::string t = nowSeconds();
    const std::string earlier = nowSeconds(-std::chrono::hours(2));
    JourneyOptions options;
    options.seedSql = {
        noteWithBody(21, "Garden plan", "Dig the beds.", "Dig the beds.", t),
        noteWithBody(22, "Water the plants", "Tomatoes first.", "Tomatoes first.", earlier)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* search = app.waitForNamed("desktop-sidebar-search");
    ASSERT_NE(search, nullptr) << app.describeShown();
    app.click(search);
    app.typeWhileBusy("water");
    app.keysWhileBusy({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] { return paneShows(app, "Tomatoes first."); }, 15s))
        << "shown: " << shownText(app) << "; " << app.describeShown();

    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_o});
    app.typeWhileBusy("water");
    app.keysWhileBusy({GDK_KEY_Return});
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
    app.typeWhileBusy("beds");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy(" Rake.");
    EXPECT_TRUE(app.waitFor(
        [&] { return stored(app, 21, "body_plaintext") == "Dig the beds. Rake."; }, 15s))
        << "stored: " << stored(app, 21, "body_plaintext") << "; shown: " << shownText(app) << "; "
        << app.describeShown();
    EXPECT_EQ(stored(app, 22, "body_plaintext"), "Tomatoes first.");

    // The palette's "Search notes" in one burst with what follows: the search sheet opens as the
    // palette goes, and takes the rest.
    app.keysWhileBusy({GDK_KEY_Control_L, GDK_KEY_p});
    app.typeWhileBusy("search notes");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy("tomatoes");
    app.keysWhileBusy({GDK_KEY_Return});
    app.typeWhileBusy(" Hose.");
    EXPECT_TRUE(app.waitFor(
        [&] { return stored(app, 22, "body_plaintext") == "Tomatoes first. Hose."; }, 15s))
        << "stored: " << stored(app, 22, "body_plaintext") << "; shown: " << shownText(app) << "; "
        << app.describeShown();
    EXPECT_EQ(stored(app, 21, "body_plaintext"), "Dig the beds. Rake.");
}

GtkWidget* findField(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        const gchar* hint =
            GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
        return hint != nullptr && std::string(hint) == "Find in note";
    });
}

// The text the open note has selected.
std::string selectedText(const JourneyApp& app) {
    GtkWidget* view = noteTextView(app);
    if (view == nullptr) {
        return "";
    }
    GtkTextIter start;
    GtkTextIter end;
    if (!gtk_text_buffer_get_selection_bounds(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &start,
                                              &end)) {
        return "";
    }
    g_autofree char* text = gtk_text_iter_get_text(&start, &end);
    return text;
}

// The character offset where the open note's selection starts.
int selectionStart(const JourneyApp& app) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(noteTextView(app)));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
    return gtk_text_iter_get_offset(&start);
}

// Ctrl+F, the word typed, Enter and Shift+Enter step through the matches (the keyboard stays in
// the field), Escape closes the bar and gives the keyboard back to the text at the match, and
// what is typed then lands in the note.
TEST(LinksJourney, FindInNoteStepsThroughTheMatchesAndEscapeGivesTheCaretBack) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    const std::string body = "Plant beans. Water the beans. Pick beans.";
    options.seedSql = {noteWithBody(21, "Beans", body, body, t)};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Beans"); })) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(typeAtTheEnd(app));
    app.keys({GDK_KEY_Control_L, GDK_KEY_f});
    GtkWidget* field = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        field = findField(app);
        return field != nullptr && gtk_widget_has_focus(field);
    })) << app.describeShown();
    app.type("bean");
    EXPECT_NE(app.waitForText("1/3"), nullptr) << app.describeShown();
    EXPECT_EQ(selectionStart(app), 6);
    app.keys({GDK_KEY_Return});
    EXPECT_NE(app.waitForText("2/3"), nullptr) << app.describeShown();
    EXPECT_EQ(selectionStart(app), 23);
    app.keys({GDK_KEY_Return});
    app.keys({GDK_KEY_Return});
    EXPECT_NE(app.waitForText("1/3"), nullptr) << "the steps do not wrap round";
    app.keys({GDK_KEY_Shift_L, GDK_KEY_Return});
    EXPECT_NE(app.waitForText("3/3"), nullptr) << app.describeShown();
    EXPECT_TRUE(gtk_widget_has_focus(field)) << "a step took the keyboard from the field";
    EXPECT_EQ(stored(app, 21, "body_plaintext"), body) << "a key landed in the note";

    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return findField(app) == nullptr; })) << "Escape left the bar";
    EXPECT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << "the keyboard went nowhere";
    EXPECT_EQ(selectedText(app), "bean");
    EXPECT_EQ(selectionStart(app), 35);
    app.keys({GDK_KEY_End});
    app.type(" Soon.");
    EXPECT_TRUE(app.waitFor([&] { return stored(app, 21, "body_plaintext") == body + " Soon."; }))
        << stored(app, 21, "body_plaintext");
}

// A widget with `text` inside a popover (the note actions menu), not the window's own.
GtkWidget* inPopover(JourneyApp& app, const std::string& text) {
    GtkWidget* found = nullptr;
    app.waitFor([&] {
        found = app.find([&](GtkWidget* w) {
            if (gtk_widget_get_ancestor(w, GTK_TYPE_POPOVER) == nullptr) {
                return false;
            }
            const gchar* label = GTK_IS_LABEL(w) ? gtk_label_get_text(GTK_LABEL(w)) : nullptr;
            const gchar* name = atk_object_get_name(gtk_widget_get_accessible(w));
            return (label != nullptr && text == label) || (name != nullptr && text == name);
        });
        return found != nullptr;
    });
    return found;
}

void noteAction(JourneyApp& app, const std::string& action) {
    GtkWidget* actions = app.waitForText("Note actions");
    ASSERT_NE(actions, nullptr) << app.describeShown();
    app.click(actions);
    GtkWidget* button = inPopover(app, action);
    ASSERT_NE(button, nullptr) << app.describeShown();
    app.click(button);
}

// The linked note renamed in its title: the link in the note that links it reads the new title
// (in the text shown and stored). Archived (its tab closes), the link still opens it; deleted,
// the link says it finds no note, and the linking note stays open with its text whole.
TEST(LinksJourney, ALinkFollowsItsNoteThroughARenameAnArchiveAndADelete) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        noteWithBody(21, "Garden plan", "See [Water the plants](" + linkTo(22) + ") daily.",
                     "See Water the plants daily.", t),
        noteWithBody(22, "Water the plants", "Tomatoes first.", "Tomatoes first.", t)};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "See Water the plants daily."; }))
        << app.describeShown();
    app.pump(300ms);
    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "Tomatoes first."; }))
        << app.describeShown();

    GtkWidget* title = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        title = app.findNamed("thought-editor-title");
        return title != nullptr && gtk_widget_get_mapped(title);
    }));
    ASSERT_TRUE(app.clickToFocus(title));
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" twice");
    ASSERT_TRUE(app.waitFor([&] { return stored(app, 22, "title") == "Water the plants twice"; }))
        << stored(app, 22, "title");
    // The linking note's link is relabelled a little after the typing stopped.
    EXPECT_TRUE(app.waitFor(
        [&] {
            return stored(app, 21, "body_plaintext") == "See Water the plants twice daily." &&
                   stored(app, 21).find(syncIdOf(22)) != std::string::npos;
        },
        15s))
        << stored(app, 21);
    GtkWidget* back = app.waitForText("Back");
    ASSERT_NE(back, nullptr);
    app.click(back);
    EXPECT_TRUE(app.waitFor([&] { return shownText(app) == "See Water the plants twice daily."; }))
        << shownText(app);

    // Archived, the note still opens from the link.
    app.pump(300ms);
    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "Tomatoes first."; }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(noteAction(app, "Archive"));
    ASSERT_TRUE(app.waitFor([&] { return stored(app, 22, "archived") == "1"; }))
        << "the archive never reached the database";
    app.pump(500ms);
    // The toast stands over the pane's header until it goes.
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Note archived") == nullptr; }, 15s));
    // The archived note's tab closes with it: the linking note is opened again from quick open.
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) != "Tomatoes first."; }))
        << app.describeShown();
    const auto openLinking = [&] {
        app.keys({GDK_KEY_Control_L, GDK_KEY_o});
        ASSERT_TRUE(app.waitFor([&] { return quickOpenField(app) != nullptr; }));
        app.type("Garden plan");
        app.pump(400ms);
        app.keys({GDK_KEY_Return});
        ASSERT_TRUE(app.waitFor([&] {
            return shownText(app) == "See Water the plants twice daily.";
        })) << app.describeShown();
    };
    ASSERT_NO_FATAL_FAILURE(openLinking());
    app.pump(300ms);
    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "Tomatoes first."; }))
        << app.describeShown();

    // Deleted, the link finds no note.
    ASSERT_NO_FATAL_FAILURE(noteAction(app, "Delete"));
    GtkWidget* confirm = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        confirm = app.find([](GtkWidget* w) {
            return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                   std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Delete" &&
                   gtk_widget_get_ancestor(w, GTK_TYPE_DIALOG) != nullptr;
        });
        return confirm != nullptr;
    })) << app.describeShown();
    app.click(confirm);
    ASSERT_TRUE(app.waitFor([&] { return stored(app, 22, "deleted") == "1"; }));
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Note deleted") == nullptr; }, 15s));
    // The deleted note's tab closes with it, as the archived one's did.
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) != "Tomatoes first."; }))
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(openLinking());
    app.pump(300ms);
    ASSERT_TRUE(clickOnText(app, "Water the plants"));
    EXPECT_NE(app.waitForText("No thought found for \"" + syncIdOf(22) + "\""), nullptr)
        << app.describeShown();
    EXPECT_EQ(shownText(app), "See Water the plants twice daily.");
}

}  // namespace links
}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {
namespace links {

// An insight cites its source as 3: the pointer resting on the middle of that one character
// names the source note, and a click there opens that note in place.
TEST(LinksJourney, ACitationNamesItsSourceUnderThePointerAndOpensIt) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        noteWithBody(31, "Why plants wilt", "Heat first [3](kestro-citation:3) then thirst.",
                     "Heat first 3 then thirst.", t),
        "UPDATE thoughts SET is_insight = 1 WHERE id = 31",
        noteWithBody(32, "Field study", "Leaves curl by noon.", "Leaves curl by noon.", t),
        "UPDATE thoughts SET insight_id = 31, source_citation_number = 3 WHERE id = 32"};
    options.arguments = {"kestrova://thought/31"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "Heat first 3 then thirst."; }))
        << app.describeShown();
    app.pump(300ms);
    ASSERT_TRUE(pointAtText(app, "3 then"));
    // Until the source is read the tooltip may say "Source [3]"; it moves on to its title.
    EXPECT_TRUE(app.waitFor([&] { return shownTooltip(app) == "Field study"; }, 15s))
        << "tooltip: \"" << shownTooltip(app) << "\"";
    saveScreenshot(app, "citation-tooltip");
    ASSERT_TRUE(pointAtText(app, "3 then", /*click=*/true));
    EXPECT_TRUE(app.waitFor([&] { return shownText(app) == "Leaves curl by noon."; }))
        << app.describeShown();
}

}  // namespace links
}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {
namespace links {

struct LinkInk {
    int accent = 0;     // pixels in the theme's one accent
    int secondary = 0;  // pixels in the secondary accent
};

int colourDistance(const guchar* p, std::uint32_t c) {
    const int dr = p[0] - static_cast<int>((c >> 16) & 0xFF);
    const int dg = p[1] - static_cast<int>((c >> 8) & 0xFF);
    const int db = p[2] - static_cast<int>(c & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The pixels the X server shows over the words `part` of the open note, sorted by the two
// accents they are drawn in (glyph edges blend into the page and count as neither).
LinkInk inkOverText(JourneyApp& app, const std::string& part, std::uint32_t accent,
                    std::uint32_t secondary) {
    LinkInk ink;
    GtkWidget* view = noteTextView(app);
    if (view == nullptr) {
        return ink;
    }
    const std::string text = textOf(view);
    const auto at = text.find(part);
    if (at == std::string::npos) {
        return ink;
    }
    GtkTextView* tv = GTK_TEXT_VIEW(view);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(tv);
    const int first = static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(at)));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, first);
    gtk_text_buffer_get_iter_at_offset(
        buffer, &end, first + static_cast<int>(g_utf8_strlen(part.c_str(), -1)) - 1);
    GdkRectangle a;
    GdkRectangle b;
    gtk_text_view_get_iter_location(tv, &start, &a);
    gtk_text_view_get_iter_location(tv, &end, &b);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(tv, GTK_TEXT_WINDOW_WIDGET, a.x, a.y, &x, &y);
    GtkWidget* window = GTK_WIDGET(app.window());
    int wx = 0;
    int wy = 0;
    if (!gtk_widget_translate_coordinates(view, window, x, y, &wx, &wy)) {
        return ink;
    }
    const int width = b.x + b.width - a.x;
    const int height = a.height;
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(gtk_widget_get_window(window), wx, wy, width, height);
    if (pixels == nullptr) {
        return ink;
    }
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    for (int row = 0; row < gdk_pixbuf_get_height(pixels); ++row) {
        for (int col = 0; col < gdk_pixbuf_get_width(pixels); ++col) {
            const guchar* p = data + row * stride + col * channels;
            ink.accent += colourDistance(p, accent) < 24 * 24 ? 1 : 0;
            ink.secondary += colourDistance(p, secondary) < 48 * 48 ? 1 : 0;
        }
    }
    g_object_unref(pixels);
    return ink;
}

// A link to another note reads in the theme's one accent, as every other link does, in the dark
// ("Night") and the light ("Paper") theme, not in the orange second accent; and it keeps that
// colour while the note is typed in, the words typed stored after it.
void aNoteLinkReadsInTheAccent(const std::string& theme, std::uint32_t accent,
                               std::uint32_t secondary) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        noteWithBody(21, "Garden plan", "See [Water the plants](" + linkTo(22) + ") daily.",
                     "See Water the plants daily.", t),
        noteWithBody(22, "Water the plants", "Tomatoes first.", "Tomatoes first.", t)};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "See Water the plants daily."; }))
        << app.describeShown();
    LinkInk ink;
    EXPECT_TRUE(app.waitFor([&] {
        ink = inkOverText(app, "Water the plants", accent, secondary);
        return ink.accent > 0;
    })) << "no pixel of the link in the accent; in the second accent: "
        << ink.secondary;
    EXPECT_EQ(ink.secondary, 0) << "the link is drawn in the second accent";
    saveScreenshot(app, "note-link-" + theme);

    GtkWidget* view = noteTextView(app);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app.clickToFocus(view));
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" Rain.");
    ASSERT_TRUE(app.waitFor([&] {
        return stored(app, 21, "body_plaintext") == "See Water the plants daily. Rain.";
    })) << stored(app, 21, "body_plaintext");
    EXPECT_NE(stored(app, 21).find("[[Water the plants|" + syncIdOf(22) + "]]"), std::string::npos)
        << stored(app, 21);
    EXPECT_TRUE(app.waitFor([&] {
        ink = inkOverText(app, "Water the plants", accent, secondary);
        return ink.accent > 0 && ink.secondary == 0;
    })) << "after typing on: accent "
        << ink.accent << ", second accent " << ink.secondary;
    saveScreenshot(app, "note-link-" + theme + "-typed-on");
}

TEST(LinksJourney, ANoteLinkReadsInTheAccentOfTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    aNoteLinkReadsInTheAccent("dark", 0xFF93ABE0, 0xFFD1702C);
}

TEST(LinksJourney, ANoteLinkReadsInTheAccentOfTheLightTheme) {
    aNoteLinkReadsInTheAccent("light", 0xFF3557A0, 0xFFE35A0A);
}

}  // namespace links
}  // namespace
}  // namespace kestrova::journeys
