// Quick open and the search sheet opened over a page laid over the window ("Skills and memory" as
// a page on a window under 600 px on a side, yesterday's recap card, the settings drawer): the
// sheet reaches the screen above the page and takes the keys; Escape closes it and leaves the
// page as it was, on top and answering its own Escape; a note chosen in it is the one the window
// shows, and takes the words typed next.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

// A namespace of its own: the journeys are built in batches of files, and others have helpers of
// the same names.
namespace kestrova::journeys::finder_over_page {
namespace {

using namespace std::chrono_literals;

std::string yesterdayDayKey() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday -= 1;
    day.tm_hour = 12;  // clear of a clock change
    std::mktime(&day);
    char key[16];
    std::strftime(key, sizeof key, "%Y-%m-%d", &day);
    return key;
}

// Two notes, and yesterday's recap card waiting.
JourneyOptions twoNotes() {
    const std::string t = nowSeconds(-std::chrono::seconds(120));
    const std::string key = yesterdayDayKey();
    const std::string micros = std::to_string(std::time(nullptr) * 1000000LL);
    JourneyOptions options;
    options.seedSql = {
        noteSeed(31, "Seed order for the allotment", t), noteSeed(32, "Compost plan", t),
        "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
        "stats_json, highlights_json, quality, source_mode, generated_at, updated_at) VALUES "
        "('recap-day-finder', 'day', '" +
            key + "', '" + key +
            "', '{\"totals\":{\"words_added\":120,\"edit_count\":4}}', '{}', 'full', 'exact', " +
            micros + ", " + micros + ")"};
    return options;
}

std::string themeName() {
    const char* theme = std::getenv("GTK_THEME");
    return theme != nullptr && std::string(theme).find("dark") != std::string::npos ? "dark"
                                                                                    : "light";
}

bool resizeTo(JourneyApp& app, int width, int height) {
    gtk_window_resize(app.window(), width, height);
    return app.waitFor(
        [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width; });
}

// The finder's field with the keyboard, known by its hint.
GtkWidget* finderField(const JourneyApp& app, const std::string& hint) {
    return app.find([&](GtkWidget* w) {
        const gchar* shown =
            GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
        return shown != nullptr && hint == shown && gtk_widget_has_focus(w);
    });
}

std::string fieldText(GtkWidget* field) {
    return field != nullptr ? gtk_entry_get_text(GTK_ENTRY(field)) : "";
}

// Empty when the widget reaches the screen as it draws itself, else what the screen shows instead:
// of the pixels it paints solid, nearly all show on the X server in its own colours (a sheet under
// a page shows the page's, a page under a sheet shows dimmed); the rest may be a caret that
// blinked or a row the pointer lit.
std::string offScreen(JourneyApp& app, GtkWidget* widget) {
    if (widget == nullptr || !gtk_widget_get_mapped(widget)) {
        return "nothing shows";
    }
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(app.window()), 0, 0, &x, &y);
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(own);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(own);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(app.window())), x, y, w, h);
    if (shot == nullptr) {
        cairo_surface_destroy(own);
        return "the screen could not be read";
    }
    const unsigned char* drawn = cairo_image_surface_get_data(own);
    const int stride = cairo_image_surface_get_stride(own);
    const guchar* screen = gdk_pixbuf_get_pixels(shot);
    const int rowstride = gdk_pixbuf_get_rowstride(shot);
    const int channels = gdk_pixbuf_get_n_channels(shot);
    long solid = 0;
    long same = 0;
    std::string firstOff;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const unsigned char* d = drawn + py * stride + px * 4;
            if (d[3] != 255) {
                continue;
            }
            ++solid;
            const guchar* s = screen + py * rowstride + px * channels;
            if (std::abs(s[0] - d[2]) <= 3 && std::abs(s[1] - d[1]) <= 3 &&
                std::abs(s[2] - d[0]) <= 3) {
                ++same;
            } else if (firstOff.empty()) {
                firstOff = "at " + std::to_string(px) + "," + std::to_string(py) + " drawn " +
                           std::to_string(d[2]) + "," + std::to_string(d[1]) + "," +
                           std::to_string(d[0]) + ", shown " + std::to_string(s[0]) + "," +
                           std::to_string(s[1]) + "," + std::to_string(s[2]);
            }
        }
    }
    g_object_unref(shot);
    cairo_surface_destroy(own);
    if (solid > 0 && same >= solid * 9 / 10) {
        return "";
    }
    return std::to_string(same) + " of " + std::to_string(solid) + " solid pixels show as drawn; " +
           firstOff;
}

// Waits (bounded) until the widget shows as drawn; what shows instead when it never does.
std::string stillOffScreen(JourneyApp& app, const std::function<GtkWidget*()>& widget) {
    std::string why;
    app.waitFor([&] { return (why = offScreen(app, widget())).empty(); }, 3s);
    return why;
}

GtkWidget* shownSheet(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-sheet");
    });
}

// A page over the window and how it is opened; `shown` is a text on it.
struct OverPage {
    const char* name;
    std::function<bool(JourneyApp&)> open;
    const char* shown;
};

bool openSettings(JourneyApp& app) {
    return runPaletteCommand(app, "settings", "Go to Settings") &&
           app.waitForText("Skills and memory") != nullptr;
}

bool openSkillsAndMemory(JourneyApp& app) {
    if (!openSettings(app)) {
        return false;
    }
    app.click(app.findText("Skills and memory"));
    return app.waitForText("Nothing remembered yet.") != nullptr;
}

bool openRecapCard(JourneyApp& app) {
    if (!openSettings(app)) {
        return false;
    }
    GtkWidget* badge = app.waitForText("Yesterday recap available");
    if (badge == nullptr) {
        return false;
    }
    app.click(badge);
    return app.waitForText("Dismiss day icon") != nullptr;
}

const OverPage kSkills{"skills", openSkillsAndMemory, "Nothing remembered yet."};
const OverPage kRecap{"recap", openRecapCard, "Dismiss day icon"};
const OverPage kDrawer{"drawer", openSettings, "Skills and memory"};

struct Finder {
    const char* name;
    std::initializer_list<unsigned> keys;
    const char* hint;
};

const Finder kQuickOpen{"quick-open", {GDK_KEY_Control_L, GDK_KEY_o}, "Search thoughts and rivers"};
const Finder kSearch{"search-sheet",
                     {GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f},
                     "Search with hybrid text search"};

// Opens the finder over the page: it shows as it draws itself and its field takes the letters.
void finderTakesTheKeys(JourneyApp& app, const Finder& finder, const std::string& shot) {
    app.keys(finder.keys);
    ASSERT_TRUE(app.waitFor([&] { return finderField(app, finder.hint) != nullptr; }))
        << app.describeShown();
    app.type("compost");
    ASSERT_TRUE(app.waitFor([&] { return fieldText(finderField(app, finder.hint)) == "compost"; }))
        << "the field holds '" << fieldText(finderField(app, finder.hint)) << "'";
    ASSERT_TRUE(app.waitForText("Compost plan") != nullptr) << app.describeShown();
    const std::string hidden = stillOffScreen(app, [&] { return shownSheet(app); });
    saveScreenshot(app, shot + "-" + themeName());
    EXPECT_EQ(hidden, "") << finder.name << " does not show over the page";
}

void walkFindersOverPage(const OverPage& page, int width, int height = 900) {
    JourneyApp app(twoNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(resizeTo(app, width, height));
    const std::string at = std::string(page.name) + "-" + std::to_string(width);
    for (const Finder& finder : {kQuickOpen, kSearch}) {
        SCOPED_TRACE(finder.name);
        ASSERT_TRUE(page.open(app)) << app.describeShown();
        finderTakesTheKeys(app, finder, std::string("finder-over-") + at + "-" + finder.name);
        // Escape closes the finder only: the page is still shown and on top, and answers its own
        // Escape.
        app.keys({GDK_KEY_Escape});
        ASSERT_TRUE(app.waitFor([&] { return finderField(app, finder.hint) == nullptr; }))
            << "Escape left the finder open";
        EXPECT_TRUE(app.findText(page.shown) != nullptr) << app.describeShown();
        EXPECT_EQ(stillOffScreen(app, [&] { return app.findText(page.shown); }), "")
            << "the page is not on top";
        app.keys({GDK_KEY_Escape});
        EXPECT_TRUE(app.waitFor([&] { return app.findText(page.shown) == nullptr; }))
            << "Escape did not leave the page: " << app.describeShown();
    }
    // A note chosen over the page is the one the window shows, and takes the words typed next.
    ASSERT_TRUE(page.open(app)) << app.describeShown();
    finderTakesTheKeys(app, kQuickOpen, "finder-over-" + at + "-chosen");
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return textOfView(noteTextView(app)) == "Some words."; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText(page.shown) == nullptr; }))
        << "the page stayed over the chosen note";
    EXPECT_EQ(stillOffScreen(app, [&] { return noteTextView(app); }), "")
        << "the chosen note is not what the window shows";
    EXPECT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" Turn it.");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 32") ==
               "Some words. Turn it.";
    })) << app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 32").value_or("?");
    EXPECT_EQ(textOfView(noteTextView(app)), "Some words. Turn it.");
}

TEST(FinderOverPageJourney, OverSkillsAndMemoryAtAPhonesWidthInTheLightTheme) {
    walkFindersOverPage(kSkills, 500);
}

TEST(FinderOverPageJourney, OverSkillsAndMemoryAtAPhonesWidthInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkFindersOverPage(kSkills, 500);
}

// Under 600 px high it is a page on a wide window too.
TEST(FinderOverPageJourney, OverSkillsAndMemoryWideAndLowInTheLightTheme) {
    walkFindersOverPage(kSkills, 1600, 560);
}

TEST(FinderOverPageJourney, OverSkillsAndMemoryWideAndLowInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkFindersOverPage(kSkills, 1600, 560);
}

// The card shows from the wide settings drawer's header.
TEST(FinderOverPageJourney, OverYesterdaysRecapCardWideInTheLightTheme) {
    walkFindersOverPage(kRecap, 1600);
}

TEST(FinderOverPageJourney, OverYesterdaysRecapCardWideInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkFindersOverPage(kRecap, 1600);
}

TEST(FinderOverPageJourney, OverTheSettingsDrawerAtAPhonesWidth) {
    walkFindersOverPage(kDrawer, 500);
}

}  // namespace
}  // namespace kestrova::journeys::finder_over_page
