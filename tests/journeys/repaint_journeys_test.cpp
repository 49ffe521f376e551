// What a key repaints, as the X server receives it: a client of its own beside the app counts
// the DAMAGE reports of the app's window while keys are typed into a short note at a typist's
// pace. A key draws its line and the saving badge; the pane around them stays as it was.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "support/x_damage_reader.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

// What the X server received of the window's drawing since the last read: a client of the
// test's own beside the app, as a compositor or a screen recorder sees it.
class WindowDamage {
  public:
    explicit WindowDamage(GtkWindow* window)
        : reader_(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                  gdk_display_get_name(gdk_display_get_default())) {}
    bool ok() const { return reader_.ok(); }
    const std::string& error() const { return reader_.error(); }
    std::vector<x_damage::DamagedRect> take() {
        reader_.settle(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        return reader_.take();
    }

  private:
    x_damage::XDamageReader reader_;
};

double areaOf(const std::vector<x_damage::DamagedRect>& rects) {
    double area = 0;
    for (const auto& r : rects) {
        area += r.area();
    }
    return area;
}

std::string describe(const std::vector<x_damage::DamagedRect>& rects) {
    std::string text;
    for (const auto& r : rects) {
        text += std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                std::to_string(r.x) + "+" + std::to_string(r.y) + " ";
    }
    return text;
}

JourneyOptions shortNote() {
    const std::string t = nowSeconds();
    JourneyOptions options;
    // The last line is the note's widest: each key typed at its end widens the text.
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at) VALUES (21, 'Groceries', 'Eggs\n\nMilk and bread', 'markdown', "
        "'Eggs\n\nMilk and bread', 'Eggs', " +
        t + ", " + t + ")"};
    options.arguments = {"kestrova://thought/21"};
    return options;
}

// Keys typed at the end of a short note's widest line at a typist's pace: what the X server
// receives for each stays about the typed line and the saving badge (with the saved note's row
// in the list), never the editor pane. Each key widened the text, and the relayout that followed
// showed the page's layers again, which drew the whole pane (640 x 670 px) on every such key.
TEST(RepaintJourney, AKeyInAShortNoteDrawsItsLineNotThePane) {
    JourneyApp app(shortNote());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Groceries"); }))
        << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }));
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});

    // The first edit moves the note to the top of the list, which draws the list again: it is
    // typed and saved before the count starts.
    app.type(" ");
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id = 21")
                   .value_or("")
                   .find("bread ") != std::string::npos;
    }));
    WindowDamage damage(app.window());
    ASSERT_TRUE(damage.ok()) << damage.error();
    // Until the window is still (the save's badge gone).
    EXPECT_TRUE(app.waitFor(
        [&] {
            app.pump(300ms);
            return areaOf(damage.take()) < 2000;
        },
        20s));

    GtkWidget* pane = gtk_widget_get_ancestor(view, GTK_TYPE_SCROLLED_WINDOW);
    const int paneHeight = gtk_widget_get_allocated_height(pane);
    int paneLeft = 0;
    int paneTop = 0;
    gtk_widget_translate_coordinates(pane, GTK_WIDGET(app.window()), 0, 0, &paneLeft, &paneTop);
    const std::string typed = "and fresh rolls";
    std::vector<double> perKey;
    std::string report;
    int tallest = 0;
    for (char c : typed) {
        damage.take();
        app.type(std::string(1, c));
        app.pump(600ms);  // a typist's pace: all that the key and its save draw meanwhile
        const auto rects = damage.take();
        perKey.push_back(areaOf(rects));
        // The editor's frames; one that reaches into the list beside it is the saved row's.
        for (const auto& r : rects) {
            if (r.x >= paneLeft) {
                tallest = std::max(tallest, r.height);
            }
        }
        report += "'" + std::string(1, c) + "': " + std::to_string(std::lround(perKey.back())) +
                  " px (" + describe(rects) + ")\n";
    }
    std::cerr << report;
    std::sort(perKey.begin(), perKey.end());
    RecordProperty("median_damage_px_per_key",
                   std::to_string(std::lround(perKey[perKey.size() / 2])));
    RecordProperty("tallest_damage_px", std::to_string(tallest));
    // A frame of the editor holds the typed line and the badge above it (their box, as the
    // server counts a frame): a fourth of the pane's height at most.
    EXPECT_LT(tallest, paneHeight / 4) << "pane " << paneHeight << " px high\n" << report;
    EXPECT_LT(perKey[perKey.size() / 2], 250000) << report;

    // The next step: the words typed on are stored and shown.
    app.type(" too");
    const std::string line = "Milk and bread and fresh rolls too";
    EXPECT_TRUE(app.waitFor([&] {
        const auto body = app.queryValue("SELECT body FROM thoughts WHERE id = 21").value_or("");
        return body.find(line) != std::string::npos;
    })) << app.queryValue("SELECT body FROM thoughts WHERE id = 21").value_or("");
    EXPECT_NE(textOfView(view).find(line), std::string::npos) << textOfView(view);
}

}  // namespace
}  // namespace kestrova::journeys
