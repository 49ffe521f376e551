// Drag and drop on the home screen with the pointer, as a user does it: a note row dragged onto a
// folder of the sidebar moves the note into that folder.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// The list's rows are drawn, not widgets: the row of the note is where a click opens it.
std::optional<int> rowOfNote(JourneyApp& app, GtkWidget* list, const std::string& title) {
    const int height = gtk_widget_get_allocated_height(list);
    for (int y = 12; y < height && y < 400; y += 16) {
        app.clickAt(list, 120, y);
        if (app.waitFor([&] { return showsOpenNote(app, title); }, 400ms)) {
            return y;
        }
    }
    return std::nullopt;
}

TEST(DragJourney, ANoteRowDroppedOnASidebarFolderMovesTheNoteThere) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (7, 'Garden', 4283215696, 0, " +
            t + ", " + t + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, sync_id) VALUES (31, 'Seed order', 'Beans.', 'markdown', 'Beans.', "
        "'Seed order', " +
            t + ", " + t + ", '2c0a6b8e-54f1-4d7e-b0a4-7e2f9c3d4a31')",
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* folder = app.waitForNamed("desktop-sidebar-folder-7");
    ASSERT_NE(folder, nullptr) << app.describeShown();
    const std::optional<int> row = rowOfNote(app, list, "Seed order");
    ASSERT_TRUE(row) << "no row of the list opens the note";

    app.drag(list, 120, *row, folder, gtk_widget_get_allocated_width(folder) / 2,
             gtk_widget_get_allocated_height(folder) / 2);
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT river_id FROM thoughts WHERE id = 31") == "7"; }, 5s))
        << "the note stayed where it was";
}

}  // namespace
}  // namespace kestrova::journeys
