// The home's capture field as a user writes in it: an e-mail address typed there gets its copy
// button, and a click on it copies the address without touching the text.
#include <gtest/gtest.h>

#include <string>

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

TEST(ComposerJourney, AnAddressTypedInTheCaptureFieldIsCopiedFromItsButton) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* field = app.waitForNamed("composer-field");
    ASSERT_NE(field, nullptr) << app.describeShown();
    ASSERT_TRUE(GTK_IS_TEXT_VIEW(field));
    app.click(field);
    // Short enough for one line of the field at the list's width: a wrapped line with an address
    // is another matter (the field then stays one line tall; open).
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
}

}  // namespace
}  // namespace kestrova::journeys
