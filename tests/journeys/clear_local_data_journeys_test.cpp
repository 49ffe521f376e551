// Clearing this device's data when its notes are nowhere else: the confirmation says so, and
// "Export notes first" leads to the export instead of deleting anything.
#include <gtest/gtest.h>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// A note written on this device that never reached a cloud (nobody is signed in).
std::vector<std::string> oneLocalNote() {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (21, 'Only here', 'Written offline.', 'markdown', "
        "'Written offline.', 'Only here', " +
        t + ", " + t + ")"};
}

bool insideButton(GtkWidget* widget) {
    for (GtkWidget* w = gtk_widget_get_parent(widget); w != nullptr; w = gtk_widget_get_parent(w)) {
        if (GTK_IS_BUTTON(w)) {
            return true;
        }
    }
    return false;
}

TEST(ClearLocalDataJourney, WarnsThatTheNotesAreOnlyHereAndExportsInsteadOfClearing) {
    JourneyOptions options;
    options.seedSql = oneLocalNote();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "data management", "Go to Data management"))
        << app.describeShown();
    GtkWidget* row = app.waitForText("Delete all data stored on this device");
    ASSERT_NE(row, nullptr) << app.describeShown();
    app.click(row);
    // The hub has slid away and the page's own button is the only "Clear Local Data" left in a
    // button.
    GtkWidget* clear = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        clear =
            app.findText("Delete all data stored on this device") != nullptr
                ? nullptr
                : app.find([](GtkWidget* w) {
                      return GTK_IS_LABEL(w) &&
                             std::string(gtk_label_get_text(GTK_LABEL(w))) == "Clear Local Data" &&
                             insideButton(w);
                  });
        return clear != nullptr;
    })) << app.describeShown();
    app.click(clear);

    GtkWidget* exportFirst = app.waitForText("Export notes first");
    ASSERT_NE(exportFirst, nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining(
        "Your notes are only on this device: nothing can be downloaded again."))
        << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("you can download it again by syncing"))
        << app.describeShown();
    app.click(exportFirst);

    ASSERT_NE(app.waitForText("Download My Notes"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Export notes first"), nullptr) << "the confirmation stayed open";
    EXPECT_EQ(app.queryValue("SELECT title FROM thoughts WHERE id = 21"), "Only here");
}

// Escape on a page inside Data management goes back one page, to the hub, not to the notes.
TEST(ClearLocalDataJourney, EscapeFromItsPageGoesBackToDataManagement) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "data management", "Go to Data management"))
        << app.describeShown();
    GtkWidget* row = app.waitForText("Delete all data stored on this device");
    ASSERT_NE(row, nullptr) << app.describeShown();
    app.click(row);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findText("Delete all data stored on this device") == nullptr;
    })) << app.describeShown();
    app.keys({GDK_KEY_Escape});
    EXPECT_NE(app.waitForText("Delete all data stored on this device"), nullptr)
        << app.describeShown();
    EXPECT_EQ(app.findNamed("home-note-list"), nullptr);
    // From the hub itself, Escape leaves for the notes.
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] { return homeOnTop(app); })) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
