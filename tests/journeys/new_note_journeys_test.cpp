// New notes as a user starts and leaves them: an empty one closed again leaves nothing behind,
// in the list or after a restart.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

GtkWidget* namedInside(GtkWidget* root, const char* name) {
    if (std::string(gtk_widget_get_name(root)) == name) {
        return root;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
            found = namedInside(GTK_WIDGET(c->data), name);
        }
        g_list_free(children);
    }
    return found;
}

// The close button of the tab titled `title`.
GtkWidget* tabCloseButton(const JourneyApp& app, const std::string& title) {
    GtkWidget* label = app.find([&](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "editor-tab-title" &&
               title == gtk_label_get_text(GTK_LABEL(w));
    });
    for (GtkWidget* up = label; up != nullptr; up = gtk_widget_get_parent(up)) {
        if (GtkWidget* close = namedInside(up, "editor-tab-close")) {
            return close;
        }
    }
    return nullptr;
}

TEST(NewNoteJourney, EmptyNotesFromCtrlNGoWhenTheirTabsAreClosed) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const auto before = app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0");
    for (int i = 0; i < 2; ++i) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_n});
        ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Untitled"); }))
            << app.describeShown();
        GtkWidget* close = nullptr;
        ASSERT_TRUE(app.waitFor([&] { return (close = tabCloseButton(app, "Untitled")); }))
            << app.describeShown();
        app.click(close);
        ASSERT_TRUE(app.waitFor([&] { return !showsOpenNote(app, "Untitled"); }))
            << app.describeShown();
        EXPECT_TRUE(app.waitFor([&] {
            return app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0") == before;
        })) << "note "
            << i << " kept: "
            << app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0").value_or("?");
    }
}

}  // namespace
}  // namespace kestrova::journeys
