// Every page the palette opens can be left as a desktop app's pages are: with Escape and with the
// page's own back control; and the feedback page shows the error log the app keeps. In the
// settings drawer Escape steps back one page, and a typed report is asked about before it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

struct Page {
    const char* query;
    const char* command;
    const char* backControl;  // the tooltip or label of the page's way back
};

// The pages every profile has (Tasks and Calendar join the palette only with their Labs switch).
const std::vector<Page> kPages = {
    {"archive", "Go to Archive", "Back"},
    {"star map", "Go to Star map", "Back"},
    {"editor settings", "Go to Editor settings", "Back"},
    {"data management", "Go to Data management", "Back"},
    {"sensitive notes", "Go to Sensitive notes", "Back"},
    {"files", "Go to Files", "Back"},
    {"feedback", "Send feedback", "Back"},
};

bool leftHome(const JourneyApp& app) {
    return app.findNamed("home-note-list") == nullptr;
}

TEST(LeaveJourney, EscapeLeavesEveryPageThePaletteOpens) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.command);
        ASSERT_TRUE(runPaletteCommand(app, page.query, page.command)) << app.describeShown();
        ASSERT_TRUE(app.waitFor([&] { return leftHome(app); })) << app.describeShown();
        app.keys({GDK_KEY_Escape});
        ASSERT_TRUE(app.waitFor([&] { return homeOnTop(app); })) << app.describeShown();
    }
}

TEST(LeaveJourney, EveryPageThePaletteOpensShowsABackControlThatLeadsHome) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.command);
        ASSERT_TRUE(runPaletteCommand(app, page.query, page.command)) << app.describeShown();
        ASSERT_TRUE(app.waitFor([&] { return leftHome(app); })) << app.describeShown();
        GtkWidget* back = app.waitForText(page.backControl);
        ASSERT_NE(back, nullptr) << app.describeShown();
        app.click(back);
        ASSERT_TRUE(app.waitFor([&] { return homeOnTop(app); })) << app.describeShown();
    }
}

TEST(LeaveJourney, SendFeedbackShowsTheErrorLogTheAppKept) {
    JourneyApp app;
    // One entry the app wrote in an earlier run, in the log's own line form.
    const auto folder = app.profile() / "data" / "app.kestrova" / "error_log";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "errors.log")
        << "2026-12-01T09:30:00.000000Z b1 platform [saving a note] disk I/O error | no app "
           "frames\n";
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "feedback", "Send feedback")) << app.describeShown();
    ASSERT_NE(app.waitForNamed("FeedbackScreen"), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("1 entry"); }))
        << app.describeShown();
    EXPECT_NE(app.findText("Clear error log"), nullptr) << app.describeShown();
}

GtkWidget* firstReportField(const JourneyApp& app) {
    GtkWidget* screen = app.findNamed("FeedbackScreen");
    return screen == nullptr ? nullptr : app.find([&](GtkWidget* w) {
        return GTK_IS_TEXT_VIEW(w) && gtk_widget_is_ancestor(w, screen);
    });
}

// The settings list's "Send feedback" row (its name is the row's text), scrolled into the
// drawer's view.
GtkWidget* feedbackRow(JourneyApp& app) {
    GtkWidget* row = app.waitForText("Send feedback");
    if (row != nullptr) {
        scrollIntoView(row);
    }
    return row;
}

TEST(LeaveJourney, EscapeOnSettingsSendFeedbackKeepsATypedReportUntilTheUserDiscardsIt) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    GtkWidget* row = feedbackRow(app);
    ASSERT_NE(row, nullptr) << app.describeShown();
    app.click(row);
    ASSERT_TRUE(app.waitFor([&] { return firstReportField(app) != nullptr; }))
        << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(firstReportField(app))) << app.describeShown();
    app.type("The list jumps");
    ASSERT_TRUE(app.waitFor([&] { return textOfView(firstReportField(app)) == "The list jumps"; }));

    // Escape asks; keeping on leaves the page, the drawer and the words where they were.
    app.keys({GDK_KEY_Escape});
    GtkWidget* keep = app.waitForText("Keep editing");
    ASSERT_NE(keep, nullptr) << app.describeShown();
    EXPECT_NE(app.findNamed("DesktopSettingsOverlayScreen"), nullptr) << app.describeShown();
    app.click(keep);
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Keep editing") == nullptr; }));
    ASSERT_NE(firstReportField(app), nullptr) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(firstReportField(app))) << app.describeShown();
    app.keys({GDK_KEY_End});
    app.type(" when I scroll");
    EXPECT_TRUE(app.waitFor([&] {
        return textOfView(firstReportField(app)) == "The list jumps when I scroll";
    })) << textOfView(firstReportField(app));

    // Discard: one page back, on the settings list, the drawer still open.
    app.keys({GDK_KEY_Escape});
    GtkWidget* discard = app.waitForText("Discard");
    ASSERT_NE(discard, nullptr) << app.describeShown();
    app.click(discard);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("FeedbackScreen") == nullptr && app.findText("Send feedback");
    })) << app.describeShown();
    EXPECT_NE(app.findNamed("DesktopSettingsOverlayScreen"), nullptr) << app.describeShown();

    // A page with nothing typed asks nothing: Escape closes the drawer whole, as everywhere.
    app.click(feedbackRow(app));
    ASSERT_TRUE(app.waitFor([&] { return firstReportField(app) != nullptr; }))
        << app.describeShown();
    EXPECT_EQ(textOfView(firstReportField(app)), "");
    app.keys({GDK_KEY_Escape});
    EXPECT_TRUE(app.waitFor([&] {
        return app.findNamed("DesktopSettingsOverlayScreen") == nullptr && homeOnTop(app);
    })) << app.describeShown();
    EXPECT_EQ(app.findText("Keep editing"), nullptr);
}

}  // namespace
}  // namespace kestrova::journeys
