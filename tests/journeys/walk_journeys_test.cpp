// The screens a new user meets, walked at a phone's width (500 px) and a wide window (1600 px) in
// the light and the dark theme: each leaves a picture under test-artifacts/walk/, and what the
// walk once found hidden or cut is checked on the widgets' own rectangles.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

// Picks the suffix that walkShot puts on each picture's name. GTK_THEME set to "Adwaita:dark"
// holds "dark" and gives "dark"; an unset variable, or one without that word, gives "light".
// Without the suffix, the dark run of a walk would write over the pictures of the light run.
std::string themeName() {
    const char* theme = std::getenv("GTK_THEME");
    return theme != nullptr && std::string(theme).find("dark") != std::string::npos ? "dark"
                                                                                    : "light";
}

// What the window shows now, as walk/<name>.png beside the journeys' pictures.
void walkShot(JourneyApp& app, const std::string& name) {
    // The main loop runs for a moment first, so that a resize or a click just made has been drawn
    // before the window is read.
    app.pump(300ms);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(app.window()));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    // A window that can't be read leaves no picture and fails nothing: pictures are a by-product
    // of the walk, and the checks stand in the tests themselves.
    if (shot == nullptr) {
        return;
    }
    // The folder is a sibling of the artifact folder, not inside it. Creating it again for each
    // picture does no harm when it is already there.
    const std::filesystem::path dir = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / ".." / "walk";
    std::filesystem::create_directories(dir);
    // In the dark theme "home-500" becomes home-500-dark.png. Both null pointers matter: the first
    // ends the list of PNG options, the second says that a failed save is not reported.
    gdk_pixbuf_save(shot, (dir / (name + "-" + themeName() + ".png")).c_str(), "png", nullptr,
                    nullptr);
    // gdk_pixbuf_get_from_window hands over a new reference, so the picture is released here.
    g_object_unref(shot);
}

// gtk_window_resize only asks for a size, so the wait lasts until the window has really been given
// it. Only the width is compared: a change of height alone returns at once, and the caller has to
// leave time for it.
bool resizeTo(JourneyApp& app, int width, int height = 800) {
    gtk_window_resize(app.window(), width, height);
    return app.waitFor(
        [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width; });
}

// Leaves whatever lies over the home with at most four Escapes, each given two seconds to take
// effect, since a page may have a sheet or a menu open over it. On the home already, no key is
// sent. False means that something still covers the home.
bool backHome(JourneyApp& app) {
    for (int i = 0; i < 4 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }
    return homeOnTop(app);
}

// Seconds since the epoch of a local time `days` from today's start at `hour`, as SQL.
std::string localAt(int days, int hour, int minute = 0) {
    // The order of the modifiers counts: 'localtime' comes first so that 'start of day' is local
    // midnight, and 'utc' comes last to turn the local clock time back into an epoch. localAt(0,
    // 9, 15) adds '0 days' and '+555 minutes', which is 9:15 today; localAt(-8, 9) adds '-8 days'
    // and '+540 minutes'.
    return "CAST(strftime('%s', 'now', 'localtime', 'start of day', '" + std::to_string(days) +
           " days', '+" + std::to_string(hour * 60 + minute) + " minutes', 'utc') AS INTEGER)";
}

// The three dates are SQL expressions placed in the statement without quotes, which is why a
// missing one is the word "NULL" and localAt's result fits as it is. The title is put between
// single quotes unchanged, so it must hold none.
std::string datedSeed(int id, const std::string& title, const std::string& start,
                      const std::string& end, const std::string& due = "NULL") {
    // The row's created and updated times are both taken from a minute back, apart from the dates
    // on which the calendar shows it.
    const std::string t = nowSeconds(-std::chrono::seconds(60));
    return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
           "start_date, end_date, due_date, created_at, updated_at) VALUES (" +
           std::to_string(id) + ", '" + title + "', '', 'markdown', '', '" + title + "', " + start +
           ", " + end + ", " + due + ", " + t + ", " + t + ")";
}

// Today and the days round it: three meetings that overlap and a deadline in their middle, a
// day of nine entries (four of them deadlines) four days on, an entry of five days that began
// eight days ago (in the previous week, often the previous month) and one of three days starting
// tomorrow.
JourneyOptions calendarDays() {
    JourneyOptions options;
    options.seedSql = {
        datedSeed(1, "Team planning", localAt(0, 9), localAt(0, 10)),
        datedSeed(2, "Design review", localAt(0, 9, 15), localAt(0, 10, 30)),
        datedSeed(3, "Budget call", localAt(0, 9, 30), localAt(0, 11)),
        datedSeed(4, "Report due", "NULL", "NULL", localAt(0, 9, 45)),
        datedSeed(5, "Field trip", localAt(-8, 9), localAt(-4, 17)),
        datedSeed(6, "Book fair", localAt(1, 9), localAt(3, 17)),
    };
    // Ids 10 to 13, all due at 17:00 four days on. They have no start or end, so they are
    // deadlines and not meetings.
    for (int i = 0; i < 4; ++i) {
        options.seedSql.push_back(
            datedSeed(10 + i, "Deadline " + std::to_string(i + 1), "NULL", "NULL", localAt(4, 17)));
    }
    // Ids 20 to 24, one hour each and end to start: Meeting 1 runs from 8 to 9, Meeting 5 from 12
    // to 13. With the four deadlines they make the day of nine. The ids must stay clear of 1 to 6
    // and 10 to 13.
    for (int i = 0; i < 5; ++i) {
        options.seedSql.push_back(datedSeed(20 + i, "Meeting " + std::to_string(i + 1),
                                            localAt(4, 8 + i), localAt(4, 9 + i)));
    }
    // Writes preferences.json into the database's own folder, with the calendar and tasks views
    // switched on; walkTheCalendar goes to the calendar by its palette command.
    options.beforeStart = [](const std::filesystem::path& database) {
        std::ofstream(database.parent_path() / "preferences.json")
            << R"({"advanced_views_show_calendar_v1": true, "advanced_views_show_tasks_v1": true})";
    };
    return options;
}

// Walks one running app from the wide week and month to the phone's day and month, so the narrow
// views are reached by shrinking a calendar that is already open. The ASSERT macros return from
// the function they stand in, so it must return void, and the first failed step ends the walk.
void walkTheCalendar() {
    JourneyApp app(calendarDays());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(resizeTo(app, 1600, 900));
    ASSERT_TRUE(runPaletteCommand(app, "calendar", "Go to Calendar")) << app.describeShown();
    ASSERT_NE(app.waitForNamed("calendar-screen"), nullptr) << app.describeShown();
    app.pump(800ms);
    walkShot(app, "calendar-week-1600");
    GtkWidget* month = app.waitForText("Month");
    ASSERT_NE(month, nullptr) << app.describeShown();
    app.click(month);
    ASSERT_NE(app.waitForNamed("month-calendar-view"), nullptr) << app.describeShown();
    app.pump(800ms);
    walkShot(app, "calendar-month-1600");
    // Narrowed from wide: the phone's day view, then its month.
    ASSERT_TRUE(resizeTo(app, 500, 900));
    // The pill is the sign that the narrow layout has replaced the wide one; the picture is taken
    // only after it shows.
    ASSERT_NE(app.waitForNamed("calendar-pill"), nullptr) << app.describeShown();
    app.pump(800ms);
    walkShot(app, "calendar-day-500");
    // In the narrow layout the pill leads to the month, as the word "Month" did in the wide one.
    app.click(app.findNamed("calendar-pill"));
    ASSERT_NE(app.waitForNamed("month-calendar-view"), nullptr) << app.describeShown();
    app.pump(800ms);
    walkShot(app, "calendar-month-500");
    ASSERT_TRUE(resizeTo(app, 500, 640));
    // The width is 500 already, so resizeTo may return before the new height has arrived; this
    // pause gives the month time to be laid out again.
    app.pump(800ms);
    walkShot(app, "calendar-month-500x640");
}

TEST(WalkJourney, TheCalendarInTheLightTheme) {
    walkTheCalendar();
}

TEST(WalkJourney, TheCalendarInTheDarkTheme) {
    // Set before the app is made, so that GTK finds the theme when it starts. themeName reads the
    // same variable, so the pictures of this run end in -dark.
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheCalendar();
}

// Whether the shown sheet (quick open, the search sheet, the palette) reaches the screen as it
// draws itself: a spot of its background clear of words, read from its own drawing and from the
// X server, is the same colour, not dimmed with the page under it.
bool sheetShowsAsDrawn(JourneyApp& app) {
    // The sheet is found by its style class, which works for whichever sheet is showing; none
    // showing counts as a failure.
    GtkWidget* sheet = app.find([](GtkWidget* w) {
        return gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-sheet");
    });
    if (sheet == nullptr) {
        ADD_FAILURE() << "no sheet shows";
        return false;
    }
    const int w = gtk_widget_get_allocated_width(sheet);
    const int h = gtk_widget_get_allocated_height(sheet);
    // Just inside the right edge, below the rounded corner: padding, no words.
    const int px = w - 6;
    // 60 pixels down, or 20 above the bottom of a sheet less than 80 high: a height of 70 gives
    // 50, so the spot stays inside the sheet.
    const int py = std::min(h - 20, 60);
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(own);
    // Draws the sheet alone into memory, without the page, its parents or anything laid over it.
    // This is the colour it should have on the screen.
    gtk_widget_draw(sheet, cr);
    cairo_destroy(cr);
    // Cairo may still hold drawing back, so the surface is flushed before its bytes are read
    // directly.
    cairo_surface_flush(own);
    const unsigned char* drawn =
        cairo_image_surface_get_data(own) + py * cairo_image_surface_get_stride(own) + px * 4;
    // On a little-endian machine an ARGB32 pixel lies in memory as blue, green, red, alpha, so
    // indexes 2, 1, 0 give red, green, blue, the order of the pixbuf. The values are copied now
    // because `drawn` points into the surface, which is destroyed just below.
    const int ownColour[3] = {drawn[2], drawn[1], drawn[0]};
    const bool opaque = drawn[3] == 255;
    cairo_surface_destroy(own);
    int x = 0;
    int y = 0;
    // The same spot in the window's coordinates, since the second reading is taken from the
    // top-level window and not from the sheet.
    gtk_widget_translate_coordinates(sheet, GTK_WIDGET(app.window()), px, py, &x, &y);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(app.window())), x, y, 1, 1);
    // Cairo stores colours already multiplied by their alpha, so they can be compared with the
    // screen only where the pixel is fully opaque. A see-through spot therefore fails the check
    // and is not compared.
    if (shot == nullptr || !opaque) {
        ADD_FAILURE() << "the sheet's background could not be read";
        if (shot != nullptr) {
            g_object_unref(shot);
        }
        return false;
    }
    const guchar* screen = gdk_pixbuf_get_pixels(shot);
    bool same = true;
    for (int c = 0; c < 3; ++c) {
        // Each channel may differ by 3 to allow for rounding: 250 drawn and 247 shown passes, 250
        // and 246 does not.
        same = same && std::abs(screen[c] - ownColour[c]) <= 3;
    }
    if (!same) {
        ADD_FAILURE() << "drawn " << ownColour[0] << "," << ownColour[1] << "," << ownColour[2]
                      << ", shown " << int(screen[0]) << "," << int(screen[1]) << ","
                      << int(screen[2]);
    }
    g_object_unref(shot);
    return same;
}

JourneyOptions someNotes() {
    JourneyOptions options;
    const std::string t = nowSeconds(-std::chrono::seconds(120));
    // The two updates follow the inserts because they change rows that must exist by then. Note 32
    // is both an open task and archived, so the archive has something to show; note 31 stays out
    // of the archive because both walks that use these notes look for its row in the home list.
    options.seedSql = {
        noteSeed(31, "Seed order for the allotment", t),
        noteSeed(32, "Compost plan", t),
        noteSeed(33, "A rather long title for a note about the harbour office summer week", t),
        "UPDATE thoughts SET is_task = 1, status = 'open' WHERE id IN (31, 32)",
        "UPDATE thoughts SET archived = 1, archived_at = " + t + " WHERE id = 32",
    };
    options.beforeStart = [](const std::filesystem::path& database) {
        std::ofstream(database.parent_path() / "preferences.json")
            << R"({"advanced_views_show_tasks_v1": true})";
    };
    return options;
}

// Goes through the app at one width, starting each page from the home: a palette command, a pause,
// a picture, then back. Each step depends on the one before having left the home on top, so a page
// added here must be one that backHome can leave.
void walkThePages(int width) {
    JourneyApp app(someNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(resizeTo(app, width, 900));
    const std::string w = std::to_string(width);
    app.pump(500ms);
    walkShot(app, "home-" + w);
    // What is typed into the palette, the command then chosen from it, and the picture's name
    // without width and theme.
    struct Page {
        const char* query;
        const char* command;
        const char* shot;
    };
    for (const Page& page : std::vector<Page>{{"settings", "Go to Settings", "settings"},
                                              {"feedback", "Send feedback", "feedback"},
                                              {"archive", "Go to Archive", "archive"},
                                              {"tasks", "Go to Tasks", "tasks"},
                                              {"star map", "Go to Star map", "star-map"},
                                              {"files", "Go to Files", "files"},
                                              {"data", "Go to Data management", "data"},
                                              {"sensitive", "Go to Sensitive notes", "sensitive"},
                                              {"ai chat", "Open AI chat", "chat"}}) {
        SCOPED_TRACE(page.shot);
        // A missing command is recorded but doesn't stop the walk: backHome closes what the
        // palette left open and the next page gets its turn.
        if (!runPaletteCommand(app, page.query, page.command)) {
            ADD_FAILURE() << "no command " << page.command << ": " << app.describeShown();
            backHome(app);
            continue;
        }
        // Keeps the picture from showing the home before the page has come. The result is not
        // checked; after three seconds the picture is taken all the same.
        app.waitFor([&] { return !homeOnTop(app); }, 3s);
        app.pump(800ms);
        walkShot(app, page.shot + std::string("-") + w);
        EXPECT_TRUE(backHome(app)) << app.describeShown();
    }
    // The settings pages a new user opens from the drawer.
    for (const char* row : {"General", "Theme", "Editor", "Search", "Notifications", "Account",
                            "Skills and memory", "Legal"}) {
        SCOPED_TRACE(row);
        // Settings is opened afresh for every row, because backHome at the end of the round has
        // left it. Here a missing command or row ends the whole walk, unlike in the loop above.
        ASSERT_TRUE(runPaletteCommand(app, "settings", "Go to Settings")) << app.describeShown();
        GtkWidget* entry = app.waitForText(row);
        ASSERT_NE(entry, nullptr) << app.describeShown();
        app.click(entry);
        app.pump(1200ms);
        std::string name = std::string("settings-") + row;
        // "Skills and memory" at 500 in the light theme is saved as
        // settings-Skills-and-memory-500-light.png.
        std::replace(name.begin(), name.end(), ' ', '-');
        walkShot(app, name + "-" + w);
        // The page's own text must be there first; otherwise its absence after Escape would prove
        // nothing.
        if (std::string(row) == "Skills and memory" && width < 600) {
            // A page at a phone's width: Escape leaves it, as its back button does.
            ASSERT_NE(app.waitForText("Nothing remembered yet."), nullptr) << app.describeShown();
            app.keys({GDK_KEY_Escape});
            EXPECT_TRUE(app.waitFor([&] {
                return app.findText("Nothing remembered yet.") == nullptr;
            })) << "Escape did not leave Skills and memory";
        }
        EXPECT_TRUE(backHome(app)) << app.describeShown();
    }
    // Clear Local Data's question, from Data management.
    ASSERT_TRUE(runPaletteCommand(app, "data", "Go to Data management")) << app.describeShown();
    GtkWidget* clear = app.waitForText("Clear Local Data");
    ASSERT_NE(clear, nullptr) << app.describeShown();
    app.click(clear);
    // The question is only pictured: backHome leaves it by Escape, so the walk goes on with its
    // notes in place.
    app.pump(1200ms);
    walkShot(app, "clear-local-data-" + w);
    EXPECT_TRUE(backHome(app)) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    app.pump(800ms);
    app.type("plan");
    app.pump(800ms);
    walkShot(app, "quick-open-" + w);
    // Checked while quick open still shows, before the Escape below closes it.
    EXPECT_TRUE(sheetShowsAsDrawn(app)) << "quick open is dimmed with the page under it";
    app.keys({GDK_KEY_Escape});
    // The typed word gone from the window is the sign that the sheet has closed; the search
    // sheet's keys are sent only after that.
    EXPECT_TRUE(app.waitFor([&] { return app.findText("plan") == nullptr; }))
        << "Escape left quick open";
    app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
    app.pump(800ms);
    app.type("words");
    app.pump(800ms);
    walkShot(app, "search-sheet-" + w);
    backHome(app);
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    // The returned rows are not used. What counts is that looking for the row leaves the note
    // open, which is what the picture is for.
    rowsOfNotes(app, list, {"Seed order for the allotment"});
    app.pump(1500ms);
    walkShot(app, "note-open-" + w);
}

// The highest contrast between a pixel of the widget's words, as the X server shows them, and
// the background at its top-left corner: what its most solid strokes read at.
double wordsContrast(JourneyApp& app, GtkWidget* widget) {
    // The words are read from the top-level window, so the widget's corner is first turned into
    // window coordinates.
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(app.window()), 0, 0, &x, &y);
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(app.window())), x, y, w, h);
    if (shot == nullptr) {
        // A real contrast is never below 1, so 0 can't be mistaken for one and fails the caller's
        // check against 4.5.
        return 0;
    }
    // Relative luminance as WCAG defines it: each channel is made linear and then weighted, green
    // most. Black gives 0 and white 1; a mid grey of 119 gives about 0.18.
    const auto luminance = [](const guchar* p) {
        double l = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int c = 0; c < 3; ++c) {
            const double s = p[c] / 255.0;
            l += weights[c] * (s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    // The first pixel of the picture is the widget's top-left corner. It stands for the
    // background, so no stroke may reach it.
    const double background = luminance(data);
    double best = 1;
    // Rows are stepped by the rowstride and not by width times channels, because a pixbuf may pad
    // the end of its rows.
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const double l = luminance(data + row * stride + col * channels);
            // The lighter of the two goes on top, so light words on dark and dark words on light
            // are measured alike. White on black gives 1.05 / 0.05 = 21; a grey of 119 on white
            // gives about 4.48, just short of 4.5.
            best =
                std::max(best, (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
        }
    }
    g_object_unref(shot);
    return best;
}

// Ten thousand notes, each holding "compost", across a few folders, for the start pane over the
// star map and for the search sheet's capped count.
JourneyOptions tenThousandNotes() {
    JourneyOptions options;
    const std::string t = nowSeconds(-std::chrono::seconds(600));
    // The folders come first because the notes name them by id. The recursive query counts i from
    // 1 to 10000 and gives the notes ids 101 to 10100. i % 4 spreads them: remainders 1, 2 and 3
    // go to the folder of that id and 0 to none, 2500 each. Taking i from the time makes every
    // note one second older than the one before.
    options.seedSql = {
        "INSERT INTO rivers (id, name, created_at, updated_at) VALUES (1, 'Garden', " + t + ", " +
            t + "), (2, 'Kitchen', " + t + ", " + t + "), (3, 'Work', " + t + ", " + t + ")",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, river_id, "
        "created_at, updated_at) SELECT 100 + i, 'Compost note ' || i, 'About compost ' || i, "
        "'markdown', 'About compost ' || i, 'About compost', CASE WHEN i % 4 = 0 THEN NULL ELSE "
        "i % 4 END, " +
            t + " - i, " + t + " - i FROM n"};
    // The two raw strings join into one JSON object, so the comma at the end of the first is
    // needed.
    options.beforeStart = [](const std::filesystem::path& database) {
        std::ofstream(database.parent_path() / "preferences.json")
            << R"({"user_preferences_show_home_star_map_v1": true,)"
               R"( "advanced_views_show_star_map_v1": true})";
    };
    return options;
}

void walkTenThousandNotes() {
    JourneyApp app(tenThousandNotes());
    // A longer limit than the other walks give, since ten thousand notes are seeded for this
    // start.
    ASSERT_TRUE(app.start(120s)) << app.failure();
    for (const int width : {1600, 1000}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeTo(app, width, 900));
        // The start pane shows only while no note is open, so this part must come before anything
        // that opens one.
        GtkWidget* start = app.waitForText("Nothing open");
        ASSERT_NE(start, nullptr) << app.describeShown();
        app.pump(1500ms);  // the map behind it lays its stars out
        // The start pane's words and buttons lie whole inside the pane.
        GtkWidget* pane = gtk_widget_get_ancestor(start, GTK_TYPE_SCROLLED_WINDOW);
        ASSERT_NE(pane, nullptr);
        for (const char* text : {"Nothing open", "New note", "Search notes"}) {
            // Only labels inside the pane count, as the same words may stand elsewhere in the
            // window, on another button for instance.
            GtkWidget* w = app.find([&](GtkWidget* c) {
                return gtk_widget_is_ancestor(c, pane) && GTK_IS_LABEL(c) &&
                       std::string(gtk_label_get_text(GTK_LABEL(c))) == text;
            });
            ASSERT_NE(w, nullptr) << text;
            int x = 0;
            int y = 0;
            ASSERT_TRUE(gtk_widget_translate_coordinates(w, pane, 0, 0, &x, &y));
            EXPECT_GE(x, 0) << text;
            // Left and right edges are both measured in the pane's coordinates: a label at x = 20
            // that is 100 wide needs a pane of at least 120.
            EXPECT_LE(x + gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_width(pane))
                << text << " is cut at the pane's edge";
        }
        walkShot(app, "start-pane-star-map-10k-" + std::to_string(width));
    }
    // The search sheet caps its keyword hits and says so.
    for (const int width : {1600, 500}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeTo(app, width, 900));
        app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
        app.pump(500ms);
        app.type("compost");
        // Filled in by the wait below on each try, so once the wait has succeeded it points at the
        // label found last.
        GtkWidget* count = nullptr;
        ASSERT_TRUE(app.waitFor(
            [&] {
                count = app.find([](GtkWidget* w) {
                    return GTK_IS_LABEL(w) &&
                           std::string(gtk_label_get_text(GTK_LABEL(w))).find("+ keyword hits") !=
                               std::string::npos;
                });
                return count != nullptr;
            },
            20s))
            << app.describeShown();
        // "25+ keyword hits" begins with "25+": the sheet shows the cap and a plus, not the ten
        // thousand notes that match.
        EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(count))).substr(0, 3), "25+");
        GtkWidget* parent = gtk_widget_get_parent(count);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(count, parent, 0, 0, &x, &y));
        EXPECT_LE(x + gtk_widget_get_allocated_width(count), gtk_widget_get_allocated_width(parent))
            << "the count is cut";
        // A label can fit its parent and still have its text shortened with dots, which the
        // rectangle doesn't show, so the layout is asked as well. It belongs to the label and is
        // not released here.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(count));
        EXPECT_FALSE(pango_layout_is_ellipsized(layout)) << "the count is cut short";
        walkShot(app, "search-sheet-capped-" + std::to_string(width));
        EXPECT_TRUE(sheetShowsAsDrawn(app)) << "the search sheet is dimmed with the page under it";
        app.keys({GDK_KEY_Escape});
        // Waits for the sheet to go before the next width opens it again; otherwise the keys and
        // the word would go to the old one.
        app.waitFor([&] { return app.findText("compost") == nullptr; });
    }
}

TEST(WalkJourney, TenThousandNotesInTheLightTheme) {
    walkTenThousandNotes();
}

TEST(WalkJourney, TenThousandNotesInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTenThousandNotes();
}

// A first start: the welcome notes, "Start here" opened from the list and its "⋮" menu (the
// welcome words send the user there for Backlinks and to delete), whole inside the window.
void walkTheWelcomeNotes(int width) {
    // No options and no seeded notes: the list holds what a new profile is given.
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(resizeTo(app, width, 900));
    app.pump(500ms);
    walkShot(app, "welcome-list-" + std::to_string(width));
    GtkWidget* list = app.waitForNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    // Up to four tries, because looking for the row may leave another note open, or none. Each try
    // closes the open tab first and looks the list up anew. The wait after the loop decides
    // whether it worked.
    for (int i = 0; i < 4 && !showsOpenNote(app, "Start here"); ++i) {
        if (!openTabTitles(app).empty()) {
            app.keys({GDK_KEY_Control_L, GDK_KEY_w});
            app.pump(300ms);
        }
        rowsOfNotes(app, app.findNamed("home-note-list"), {"Start here"});
    }
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Start here"); }))
        << app.describeShown();
    GtkWidget* actions = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (actions = app.findText("Note actions")) != nullptr; }))
        << app.describeShown();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(actions, GTK_WIDGET(app.window()), 0, 0, &x, &y));
    // resizeTo has made the window exactly `width` wide, so a right edge beyond that number lies
    // outside it.
    EXPECT_LE(x + gtk_widget_get_allocated_width(actions), width) << "the ⋮ button is cut";
    app.pump(500ms);
    walkShot(app, "welcome-start-here-" + std::to_string(width));
    app.click(actions);
    GtkWidget* backlinks = app.waitForText("Backlinks");
    ASSERT_NE(backlinks, nullptr) << app.describeShown();
    // The entry is measured against the popover that holds it, since that is what would cut it.
    GtkWidget* menu = gtk_widget_get_ancestor(backlinks, GTK_TYPE_POPOVER);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(gtk_widget_translate_coordinates(backlinks, menu, 0, 0, &x, &y));
    EXPECT_GE(x, 0);
    EXPECT_LE(x + gtk_widget_get_allocated_width(backlinks), gtk_widget_get_allocated_width(menu))
        << "Backlinks is cut";
    // The pointer off the button, so its tooltip is not in the picture.
    if (GtkWidget* dates = app.findText("Date created")) {
        app.pointerTo(dates, 4, 4);
    }
    // The tooltip carries the same words as the button, so the search giving back the button
    // itself is taken as the sign that the tooltip is gone. The picture is taken after two seconds
    // in any case.
    app.waitFor([&] { return app.findText("Note actions") == actions; }, 2s);
    app.pump(1500ms);
    walkShot(app, "welcome-note-actions-" + std::to_string(width));
    for (const char* name : {"Archive", "Delete", "Pin"}) {
        // A tile may show its name as a label or carry it only as an accessible name, so both are
        // tried. It must also lie in a popover, because a word such as "Archive" can stand
        // elsewhere in the window.
        GtkWidget* tileLabel = app.find([&](GtkWidget* w) {
            AtkObject* accessible = gtk_widget_get_accessible(w);
            const char* said = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
            const bool named =
                (GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == name) ||
                (said != nullptr && std::string(said) == name);
            return named && gtk_widget_get_ancestor(w, GTK_TYPE_POPOVER) != nullptr;
        });
        ASSERT_NE(tileLabel, nullptr) << name;
        // 4.5 is the least contrast WCAG level AA asks of normal text.
        EXPECT_GE(wordsContrast(app, tileLabel), 4.5) << name << " does not read on the menu";
    }
    app.keys({GDK_KEY_Escape});
}

TEST(WalkJourney, TheWelcomeNotesAtAPhonesWidthInTheLightTheme) {
    walkTheWelcomeNotes(500);
}

TEST(WalkJourney, TheWelcomeNotesWideInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheWelcomeNotes(1600);
}

TEST(WalkJourney, TheWelcomeNotesAtAPhonesWidthInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheWelcomeNotes(500);
}

TEST(WalkJourney, TheWelcomeNotesWideInTheLightTheme) {
    walkTheWelcomeNotes(1600);
}

// The icon of the toast showing `message`; empty when no such toast shows.
std::string toastIcon(JourneyApp& app, const std::string& message) {
    // Goes from the words up to the event box that forms the toast's card, then down to an image
    // inside that card, so an icon elsewhere in the window is not taken for the toast's.
    GtkWidget* label = app.find([&](GtkWidget* w) {
        return GTK_IS_LABEL(w) && message == gtk_label_get_text(GTK_LABEL(w));
    });
    GtkWidget* card =
        label != nullptr ? gtk_widget_get_ancestor(label, GTK_TYPE_EVENT_BOX) : nullptr;
    if (card == nullptr) {
        return "";
    }
    GtkWidget* image =
        app.find([&](GtkWidget* w) { return GTK_IS_IMAGE(w) && gtk_widget_is_ancestor(w, card); });
    const gchar* name = nullptr;
    if (image != nullptr) {
        gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
    }
    // The name belongs to the image and is copied into the returned string. It is still null when
    // the card has no image, or one not set by icon name, and the result is then empty.
    return name != nullptr ? name : "";
}

// Waits for a menu item whose whole label equals `text`, as the menu may open a moment after the
// click. It gives null when the wait runs out, so callers check the result before clicking.
GtkWidget* menuItem(JourneyApp& app, const std::string& text) {
    GtkWidget* item = nullptr;
    app.waitFor([&] {
        item = app.find([&](GtkWidget* w) {
            const gchar* label =
                GTK_IS_MENU_ITEM(w) ? gtk_menu_item_get_label(GTK_MENU_ITEM(w)) : nullptr;
            return label != nullptr && text == label;
        });
        return item != nullptr;
    });
    return item;
}

// A note open beside the context card, pinned and then archived from its row's menu at several
// widths: each toast says it with the action's icon, inside the window.
void walkTheToasts() {
    JourneyApp app(someNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    for (const int width : {1600, 1300, 1000, 760, 500}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeTo(app, width, 900));
        backHome(app);
        // One tab is closed at a time, and the next Ctrl+W waits until the count has dropped, so
        // that no key is sent while a tab is still closing.
        for (int i = 0; i < 4 && !openTabTitles(app).empty(); ++i) {
            const std::size_t open = openTabTitles(app).size();
            app.keys({GDK_KEY_Control_L, GDK_KEY_w});
            app.waitFor([&] { return openTabTitles(app).size() < open; }, 3s);
        }
        GtkWidget* list = app.waitForNamed("home-note-list");
        ASSERT_NE(list, nullptr) << app.describeShown();
        const auto rows = rowsOfNotes(app, list, {"Seed order for the allotment"});
        ASSERT_EQ(rows.size(), 1u) << app.describeShown();
        if (width <= 760) {
            backHome(app);  // a narrow window shows the note over the list
        }
        app.waitForNamed("home-note-list");
        // Button 3 on the row opens its menu. The list is looked up again, since going home may
        // have rebuilt it, but the row's height in it was measured before.
        app.clickAt(app.findNamed("home-note-list"), 120, rows.begin()->second, 3);
        // The state is read from the database because each round turns it over: if 1600 pins the
        // note, 1300 unpins it. The menu entry, the message and the icon expected below all follow
        // from this.
        const bool pinned =
            app.queryValue("SELECT pinned_at IS NOT NULL FROM thoughts WHERE id = 31") == "1";
        GtkWidget* item = menuItem(app, pinned ? "Unpin note" : "Pin note");
        ASSERT_NE(item, nullptr) << app.describeShown();
        app.click(item);
        const std::string message = pinned ? "Thought unpinned." : "Thought pinned.";
        ASSERT_NE(app.waitForText(message), nullptr) << app.describeShown();
        EXPECT_EQ(toastIcon(app, message), pinned ? "pin-symbolic" : "view-pin-symbolic");
        GtkWidget* toast = gtk_widget_get_ancestor(app.findText(message), GTK_TYPE_EVENT_BOX);
        ASSERT_NE(toast, nullptr);
        // Once it has faded in: what lies under it shows through only while it comes.
        g_object_add_weak_pointer(G_OBJECT(toast), reinterpret_cast<gpointer*>(&toast));
        // Opacity adds up through the parents, so the toast is solid only when it and all that
        // hold it are. If the toast is destroyed during the wait, the weak pointer turns `toast`
        // to null, the loop has nothing to go through and the wait ends at once.
        app.waitFor(
            [&] {
                for (GtkWidget* p = toast; p != nullptr; p = gtk_widget_get_parent(p)) {
                    if (gtk_widget_get_opacity(p) < 0.999) {
                        return false;
                    }
                }
                return true;
            },
            2s);
        ASSERT_NE(toast, nullptr) << "the toast went before it had faded in";
        // Taken off before `toast` goes out of scope; otherwise GLib would later write null into a
        // variable that no longer exists. This needs a living toast, which the check above has
        // made sure of.
        g_object_remove_weak_pointer(G_OBJECT(toast), reinterpret_cast<gpointer*>(&toast));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(
            gtk_widget_translate_coordinates(toast, GTK_WIDGET(app.window()), 0, 0, &x, &y));
        EXPECT_GE(x, 0);
        EXPECT_LE(x + gtk_widget_get_allocated_width(toast), width) << "the toast is cut";
        walkShot(app, "toast-pin-" + std::to_string(width));
        // The toast has to go before the next width, or it could still be on screen when the next
        // one is looked for and pictured.
        app.waitFor([&] { return app.findText(message) == nullptr; }, 8s);
    }
}

TEST(WalkJourney, ToastsOverTheContextCardInTheLightTheme) {
    walkTheToasts();
}

TEST(WalkJourney, ToastsOverTheContextCardInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheToasts();
}

TEST(WalkJourney, ThePagesAtAPhonesWidthInTheLightTheme) {
    walkThePages(500);
}

TEST(WalkJourney, ThePagesAtAPhonesWidthInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkThePages(500);
}

// At this width the Escape check on Skills and memory doesn't run, as walkThePages makes it only
// below 600.
TEST(WalkJourney, ThePagesWideInTheLightTheme) {
    walkThePages(1600);
}

TEST(WalkJourney, ThePagesWideInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkThePages(1600);
}

}  // namespace
}  // namespace kestrova::journeys
