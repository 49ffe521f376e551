// A note open full screen is processed from its actions menu: the processing pane opens over the
// editor, and what is set there is in the database.
#include <gtest/gtest.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// A note at Home and a folder to move it to.
std::vector<std::string> plantsNote() {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (7, 'Garden', 4283215696, 1, " +
            t + ", " + t + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (21, 'Water the plants', 'Tomatoes first.', "
        "'markdown', 'Tomatoes first.', 'Water the plants', " +
            t + ", " + t + ")"};
}

// The note open in the routed editor, its processing pane shown from the actions menu.
void openProcessingFullScreen(JourneyApp& app) {
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    GtkWidget* full = app.waitForText("Full screen");
    ASSERT_NE(full, nullptr) << app.describeShown();
    app.click(full);
    // The routed editor has no "Full screen" of its own.
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Full screen") == nullptr; }))
        << "the note never opened full screen";
    GtkWidget* actions = app.waitForText("Note actions");
    ASSERT_NE(actions, nullptr) << app.describeShown();
    app.click(actions);
    GtkWidget* process = app.waitForText("Process");
    ASSERT_NE(process, nullptr) << app.describeShown();
    app.click(process);
    ASSERT_NE(app.waitForNamed("processing-pane"), nullptr) << app.describeShown();
}

// The theme icon the toast showing `message` draws beside it; empty when no such toast shows.
std::string toastIconOf(JourneyApp& app, const std::string& message) {
    GtkWidget* label = app.find([&](GtkWidget* w) {
        GtkWidget* card = gtk_widget_get_ancestor(w, GTK_TYPE_EVENT_BOX);
        return GTK_IS_LABEL(w) && message == gtk_label_get_text(GTK_LABEL(w)) && card != nullptr &&
               gtk_style_context_has_class(gtk_widget_get_style_context(card), "kestrova-snackbar");
    });
    if (label == nullptr) {
        return "";
    }
    GtkWidget* card = gtk_widget_get_ancestor(label, GTK_TYPE_EVENT_BOX);
    GtkWidget* image =
        app.find([&](GtkWidget* w) { return GTK_IS_IMAGE(w) && gtk_widget_is_ancestor(w, card); });
    const gchar* name = nullptr;
    if (image != nullptr) {
        gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
    }
    return name != nullptr ? name : "";
}

TEST(EditorProcessJourney, PinAndDueDateSetInTheFullScreenEditorsPaneAreSaved) {
    JourneyOptions options;
    options.seedSql = plantsNote();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openProcessingFullScreen(app));

    app.click(app.findNamed("processing-Pin"));
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT pinned_at IS NOT NULL FROM thoughts WHERE id = 21") == "1";
    })) << "the pin never reached the database";
    // The pane stays and shows the new state; the toast says it under the pin's icon.
    GtkWidget* unpin = app.waitForText("Unpin");
    ASSERT_NE(unpin, nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        return toastIconOf(app, "Thought pinned.") == "view-pin-symbolic";
    })) << "icon "
        << toastIconOf(app, "Thought pinned.") << ": " << app.describeShown();
    app.click(unpin);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT pinned_at IS NULL FROM thoughts WHERE id = 21") == "1";
    })) << "the unpin never reached the database";
    EXPECT_TRUE(app.waitFor([&] {
        return toastIconOf(app, "Thought unpinned.") == "pin-symbolic";
    })) << "icon "
        << toastIconOf(app, "Thought unpinned.") << ": " << app.describeShown();

    app.click(app.findNamed("processing-Due"));
    GtkWidget* ok = app.waitForText("OK");
    ASSERT_NE(ok, nullptr) << "no date picker: " << app.describeShown();
    app.click(ok);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT due_date IS NOT NULL FROM thoughts WHERE id = 21") == "1";
    })) << "the due date never reached the database";

    // Escape closes the pane and leaves the note open.
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("processing-pane") == nullptr; }))
        << app.describeShown();
    EXPECT_NE(app.findText("Note actions"), nullptr);
}

TEST(EditorProcessJourney, AMoveFromTheFullScreenEditorsPaneCanBeUndone) {
    JourneyOptions options;
    options.seedSql = plantsNote();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openProcessingFullScreen(app));

    GtkWidget* pane = app.findNamed("processing-pane");
    GtkWidget* garden = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        garden = app.find([&](GtkWidget* w) {
            return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Garden" &&
                   gtk_widget_is_ancestor(w, pane);
        });
        return garden != nullptr;
    })) << app.describeShown();
    app.click(garden);
    app.click(app.findNamed("processing-move"));

    // The toast's Undo (the editor has an Undo of its own), once the toast has slid in: a click
    // aimed at a card still moving lands where the button was a frame ago. The toast shows once
    // the move is written, and lasts a few seconds: its button is pressed first, the database
    // read after (a slow build spends that time reading it).
    auto settled = [](GtkWidget* w) {
        for (GtkWidget* p = w; p != nullptr; p = gtk_widget_get_parent(p)) {
            if (gtk_widget_get_opacity(p) < 0.999) {
                return false;
            }
        }
        return true;
    };
    GtkWidget* undo = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        undo = app.find([&](GtkWidget* w) {
            return GTK_IS_BUTTON(w) &&
                   gtk_style_context_has_class(gtk_widget_get_style_context(w),
                                               "kestrova-snackbar-action") &&
                   gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                   std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Undo" && settled(w);
        });
        return undo != nullptr;
    })) << app.describeShown();
    // Shown only once the move was written.
    // The folder's name is a link in the message.
    GtkWidget* moved = app.findText("Thought moved to Garden.");
    ASSERT_NE(moved, nullptr) << app.describeShown();
    EXPECT_NE(std::string(gtk_label_get_label(GTK_LABEL(moved))).find("<a href"), std::string::npos)
        << gtk_label_get_label(GTK_LABEL(moved));
    app.click(undo);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT river_id IS NULL FROM thoughts WHERE id = 21") == "1";
    })) << "Undo left the note in the folder (river "
        << app.queryValue("SELECT ifnull(river_id, 'none') FROM thoughts WHERE id = 21")
               .value_or("?")
        << ", version "
        << app.queryValue("SELECT version FROM thoughts WHERE id = 21").value_or("?")
        << "): " << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
