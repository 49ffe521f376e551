// The home's capture field as a user writes in it: an e-mail address typed there gets its copy
// button, and a click on it copies the address without touching the text; a line that wraps
// grows the field, and the addresses on its later lines keep their buttons in sight.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

std::string textOf(GtkWidget* view) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

std::string clipboardText() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// The button's box inside the part of the field its scroller shows: whether all of it is there.
bool insideShownPart(GtkWidget* button, GtkWidget* field) {
    GtkWidget* scroller = gtk_widget_get_ancestor(field, GTK_TYPE_SCROLLED_WINDOW);
    int x = 0;
    int y = 0;
    if (scroller == nullptr || !gtk_widget_translate_coordinates(button, scroller, 0, 0, &x, &y)) {
        return false;
    }
    return x >= 0 && y >= 0 &&
           x + gtk_widget_get_allocated_width(button) <= gtk_widget_get_allocated_width(scroller) &&
           y + gtk_widget_get_allocated_height(button) <= gtk_widget_get_allocated_height(scroller);
}

// Where the button is in the field's scroller, and how far the field is scrolled.
std::string where(GtkWidget* button, GtkWidget* field) {
    GtkWidget* scroller = gtk_widget_get_ancestor(field, GTK_TYPE_SCROLLED_WINDOW);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(button, scroller, 0, 0, &x, &y);
    GtkAdjustment* v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(field));
    return std::to_string(x) + "," + std::to_string(y) + " scrolled " +
           std::to_string(gtk_adjustment_get_value(v)) + " of " +
           std::to_string(gtk_adjustment_get_upper(v)) + " page " +
           std::to_string(gtk_adjustment_get_page_size(v));
}

void copyAnAddressFromItsButton(JourneyOptions options) {
    JourneyApp app(std::move(options));
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* field = app.waitForNamed("composer-field");
    ASSERT_NE(field, nullptr) << app.describeShown();
    ASSERT_TRUE(GTK_IS_TEXT_VIEW(field));
    GtkWidget* scroller = gtk_widget_get_ancestor(field, GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scroller, nullptr);
    ASSERT_TRUE(app.clickToFocus(field)) << "the capture field never took the keyboard";
    const std::string typed = "mail ana@example.org";
    app.type(typed);
    ASSERT_TRUE(app.waitFor([&] { return textOf(field) == typed; })) << textOf(field);

    // The app's button, by its accessible name.
    GtkWidget* button = app.waitForText("Copy ana@example.org");
    ASSERT_NE(button, nullptr) << app.describeShown();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "something else", -1);
    app.click(button);
    EXPECT_TRUE(app.waitFor([] { return clipboardText() == "ana@example.org"; }))
        << clipboardText();
    EXPECT_EQ(textOf(field), typed);

    // A line past the field's width wraps, an address on its first and on its second line: the
    // field grows with it, and the buttons show where they can be clicked.
    const int oneLine = gtk_widget_get_allocated_height(scroller);
    const std::string more =
        "mail ana@example.org about the trip to the coast, and bob@example.org";
    ASSERT_TRUE(app.clickToFocus(field)) << "the capture field never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_a});
    app.keys({GDK_KEY_Delete});
    ASSERT_TRUE(app.waitFor([&] { return textOf(field).empty(); })) << textOf(field);
    app.type(more);
    ASSERT_TRUE(app.waitFor([&] { return textOf(field) == more; })) << textOf(field);
    GtkWidget* second = app.waitForText("Copy bob@example.org");
    ASSERT_NE(second, nullptr) << app.describeShown();
    GtkWidget* first = app.waitForText("Copy ana@example.org");
    EXPECT_TRUE(app.waitFor([&] {
        return gtk_widget_get_allocated_height(scroller) >= oneLine + 12 &&
               insideShownPart(first, field) && insideShownPart(second, field);
    })) << where(first, field)
        << " / " << where(second, field) << " field " << gtk_widget_get_allocated_width(field)
        << "x" << gtk_widget_get_allocated_height(scroller) << " (one line " << oneLine << ")";
    saveScreenshot(app, "composer-wrapped-address");
    app.click(second);
    EXPECT_TRUE(app.waitFor([] { return clipboardText() == "bob@example.org"; }))
        << clipboardText();
    EXPECT_EQ(textOf(field), more);
}

TEST(ComposerJourney, AnAddressTypedInTheCaptureFieldIsCopiedFromItsButton) {
    copyAnAddressFromItsButton({});
}

// The list at its narrowest (a remembered width below its floor leaves it at the floor): the
// capture field is so narrow that the addresses end its lines, and their buttons still show whole.
TEST(ComposerJourney, AnAddressInTheNarrowestCaptureFieldIsCopiedFromItsButton) {
    JourneyOptions options;
    options.beforeStart = [](const std::filesystem::path& databaseFile) {
        std::ofstream(databaseFile.parent_path() / "preferences.json")
            << R"({"home_desktop_thought_list_width_v1": 240})";
    };
    copyAnAddressFromItsButton(std::move(options));
}

}  // namespace
}  // namespace kestrova::journeys
