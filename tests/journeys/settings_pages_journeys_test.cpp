// The settings drawer keeps its pages: "Data & backups" and "Files" open inside it, over the
// settings list, and the back button returns to that list without closing the drawer.
#include <gtest/gtest.h>

#include "core/build_info.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

bool insideSettingsDrawer(GtkWidget* widget) {
    for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
        if (std::string(gtk_widget_get_name(w)) == "DesktopSettingsOverlayScreen") {
            return true;
        }
    }
    return false;
}

// The shown "Back" button of the page on top of the drawer (the hub's and the browser's).
GtkWidget* shownBack(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        if (!GTK_IS_BUTTON(w) || !gtk_widget_is_visible(w) || !gtk_widget_get_mapped(w)) {
            return false;
        }
        gchar* tip = gtk_widget_get_tooltip_text(w);
        const bool back = tip != nullptr && std::string(tip) == "Back";
        g_free(tip);
        return back && insideSettingsDrawer(w);
    });
}

TEST(SettingsPagesJourney, DataAndFilesOpenInsideTheDrawerAndBackReturnsToTheList) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    GtkWidget* data = app.waitForText("Data & backups");
    ASSERT_NE(data, nullptr) << app.describeShown();
    scrollIntoView(data);  // below the drawer's fold in a 720 px window
    app.pump(std::chrono::milliseconds(100));
    app.click(data);
    GtkWidget* exportRow = app.waitForText("Export Notes");
    ASSERT_NE(exportRow, nullptr) << app.describeShown();
    EXPECT_TRUE(insideSettingsDrawer(exportRow)) << "the data hub opened over the whole window";

    GtkWidget* back = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (back = shownBack(app)) != nullptr; }))
        << app.describeShown();
    app.click(back);
    // The "Files" quick action: the round button above its label.
    GtkWidget* files = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        files = app.find([](GtkWidget* w) {
            if (std::string(gtk_widget_get_name(w)) != "settings-circle-action" ||
                !gtk_widget_get_mapped(w)) {
                return false;
            }
            gchar* tip = gtk_widget_get_tooltip_text(w);
            const bool match = tip != nullptr && std::string(tip) == "Files";
            g_free(tip);
            return match;
        });
        return files != nullptr && app.findText("Export Notes") == nullptr;
    })) << app.describeShown();
    ASSERT_NE(app.findNamed("DesktopSettingsOverlayScreen"), nullptr) << "back closed the drawer";

    scrollIntoView(files);  // the list keeps its place from before the data page
    app.pump(std::chrono::milliseconds(100));
    app.click(files);
    // The browser's empty state ("No files yet." or, with sensitive notes hidden, "No files to
    // show.").
    GtkWidget* empty = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        empty = app.find([](GtkWidget* w) {
            return GTK_IS_LABEL(w) && gtk_widget_get_mapped(w) &&
                   std::string(gtk_label_get_text(GTK_LABEL(w))).rfind("No files", 0) == 0;
        });
        return empty != nullptr;
    })) << app.describeShown();
    EXPECT_TRUE(insideSettingsDrawer(empty)) << "the file browser opened over the whole window";
}

// The settings end with the product's written name and the version the build carries, the same
// label the feedback mail's "App:" line gives; it stands there again when the settings reopen.
TEST(SettingsPagesJourney, TheSettingsEndWithTheNameAndVersion) {
    const std::string footer =
        std::string("Kestrov\u00e1 ") + build::kVersion + " (build " + build::kBuildNumber + ")";
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    ASSERT_NE(app.waitForText("Data & backups"), nullptr) << app.describeShown();
    EXPECT_NE(app.waitForText(footer), nullptr) << app.describeShown();

    GtkWidget* close = app.waitForText("Close");
    ASSERT_NE(close, nullptr) << app.describeShown();
    app.click(close);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("DesktopSettingsOverlayScreen") == nullptr;
    })) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    EXPECT_NE(app.waitForText(footer), nullptr) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
