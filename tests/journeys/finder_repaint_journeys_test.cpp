// A key typed into a finder draws the finder's field and the rows that changed, not the window.
// Counted from what the X server receives: its DAMAGE reports, read on a connection of the test's
// own beside the app (tests/support/x_damage_reader.h). After the keys the finder goes on: Enter
// opens the note found, and the words typed next are in that note, on screen and stored.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "support/x_damage_reader.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;
using x_damage::Clock;

// A note with words of its own, which the search sheet finds by its text.
std::string finderNote(int id, const std::string& title, const std::string& text,
                       const std::string& t) {
    const std::string n = std::to_string(id);
    return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
           "created_at, updated_at, sync_id) VALUES (" +
           n + ", '" + title + "', '" + text + "', 'markdown', '" + text + "', '" + title + "', " +
           t + ", " + t + ", 'b7a1c0de-0000-4000-8000-" + std::string(12 - n.size(), '0') + n +
           "')";
}

JourneyOptions finderNotes() {
    const std::string t = nowSeconds();
    const std::string earlier = nowSeconds(-std::chrono::hours(2));
    JourneyOptions options;
    options.seedSql = {
        finderNote(21, "Garden plan", "Dig the beds.", t),
        finderNote(22, "Water the plants", "Tomatoes first.", earlier),
        finderNote(23, "Watch the weather", "Rain at noon.", earlier),
        finderNote(24, "Wardrobe", "Winter coats away.", earlier),
        finderNote(25, "Tomato seeds", "Sow in March.", earlier),
    };
    for (int id = 26; id < 40; ++id) {
        options.seedSql.push_back(
            finderNote(id, "Note " + std::to_string(id), "Other words.", earlier));
    }
    options.arguments = {"kestrova://thought/21"};
    return options;
}

// What the X server received of the window's drawing since the last read.
class FinderWindowDamage {
  public:
    explicit FinderWindowDamage(GtkWindow* window)
        : reader_(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))),
                  gdk_display_get_name(gdk_display_get_default())),
          window_(window) {}
    bool ok() const { return reader_.ok(); }
    const std::string& error() const { return reader_.error(); }
    double windowPx() const {
        return static_cast<double>(gtk_widget_get_allocated_width(GTK_WIDGET(window_))) *
               gtk_widget_get_allocated_height(GTK_WIDGET(window_));
    }
    // Runs the loop until nothing has been drawn for 400 ms (the step's frames are all in, a
    // search's later results included), at most `bound`; what was drawn meanwhile.
    x_damage::DamageFigures untilQuiet(JourneyApp& app, std::chrono::milliseconds bound = 8s) {
        std::vector<x_damage::DamagedRect> all;
        auto lastDrawn = Clock::now();
        app.waitFor(
            [&] {
                reader_.settle(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
                for (const auto& r : reader_.take()) {
                    all.push_back(r);
                    lastDrawn = Clock::now();
                }
                return Clock::now() - lastDrawn > 400ms;
            },
            bound);
        return x_damage::figuresOf(all);
    }

  private:
    x_damage::XDamageReader reader_;
    GtkWindow* window_;
};

GtkWidget* finderField(const JourneyApp& app, const std::string& hint) {
    return app.find([&](GtkWidget* w) {
        const gchar* shown =
            GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
        return shown != nullptr && hint == shown && gtk_widget_has_focus(w);
    });
}

std::string finderShownText(const JourneyApp& app) {
    GtkWidget* view = noteTextView(app);
    return view != nullptr ? textOfView(view) : "";
}

// Types `letters` one key at a time into the finder open now, each key's frames read until the
// window is quiet again. No frame draws more than the sheet (a third of the window), and after
// the first key (which turns the sheet's hint into a list) a key's frames together stay well
// under the window: the field, the rows that changed, and the sheet when its row count changes
// its height (twice at most: a search's keyword answer, then its meaning answer).
void typeIntoFinderMeasured(JourneyApp& app, FinderWindowDamage& damage,
                            const std::string& letters) {
    const double window = damage.windowPx();
    for (std::size_t i = 0; i < letters.size(); ++i) {
        app.type(std::string(1, letters[i]));
        const x_damage::DamageFigures key = damage.untilQuiet(app);
        std::ostringstream what;
        what << "key " << i << " '" << letters[i] << "': " << key.pixels << " px in " << key.frames
             << " frames, largest " << key.largestFrame << " px, window " << window << " px";
        SCOPED_TRACE(what.str());
        EXPECT_LT(key.largestFrame, window / 3);
        if (i > 0) {
            EXPECT_LT(key.pixels, window * 0.6);
        }
    }
}

TEST(FinderRepaintJourney, AKeyInQuickOpenDrawsItsFieldAndRowsAndEnterOpensTheNote) {
    JourneyApp app(finderNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    FinderWindowDamage damage(app.window());
    ASSERT_TRUE(damage.ok()) << damage.error();

    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] {
        return finderField(app, "Search thoughts and rivers") != nullptr;
    })) << app.describeShown();
    damage.untilQuiet(app);
    typeIntoFinderMeasured(app, damage, "water");

    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return finderShownText(app) == "Tomatoes first."; }))
        << "shown: " << finderShownText(app) << "; " << app.describeShown();
    app.type(" Then hose.");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 22") ==
               "Tomatoes first. Then hose.";
    })) << app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 22").value_or("?");
    EXPECT_EQ(finderShownText(app), "Tomatoes first. Then hose.");
}

TEST(FinderRepaintJourney, AKeyInTheSearchSheetDrawsItsFieldAndRowsAndEnterOpensTheNote) {
    JourneyApp app(finderNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Garden plan"); }))
        << app.describeShown();
    FinderWindowDamage damage(app.window());
    ASSERT_TRUE(damage.ok()) << damage.error();

    app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_f});
    ASSERT_TRUE(app.waitFor([&] {
        return finderField(app, "Search with hybrid text search") != nullptr;
    })) << app.describeShown();
    damage.untilQuiet(app);
    typeIntoFinderMeasured(app, damage, "tomatoes");

    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return finderShownText(app) == "Tomatoes first."; }))
        << "shown: " << finderShownText(app) << "; " << app.describeShown();
    app.type(" Then hose.");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 22") ==
               "Tomatoes first. Then hose.";
    })) << app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 22").value_or("?");
    EXPECT_EQ(finderShownText(app), "Tomatoes first. Then hose.");
}

}  // namespace
}  // namespace kestrova::journeys
