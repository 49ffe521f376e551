// The question whether error reports may be sent, as the user meets it at the start after a
// crash: it says the app closed unexpectedly last time (not that it just broke), and it waits
// until what the start offers the user (the copies of unsaved text an earlier run kept) is
// settled, instead of coming up over it. A full disk is no error to report: the question never
// comes for it, while a real error later in the same run still asks. The card of a kept copy
// and the question's window, in both themes, narrow and wide, cover nothing they should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "journeys/full_disk.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// What a run that a fatal signal ended leaves behind for the next start.
void leaveCrashMarker(const JourneyApp& app) {
    const fs::path folder = app.profile() / "data" / "app.kestrova" / "error_log";
    fs::create_directories(folder);
    std::ofstream(folder / "crash.marker") << "SIGSEGV (Segmentation fault)\n"
                                           << "runner(main+0x1f)[0x55d0c0de1234]\n";
}

GtkWidget* consentQuestion(const JourneyApp& app) {
    return app.findText("Send automatically");
}

fs::path errorLogFolder(const JourneyApp& app) {
    return app.profile() / "data" / "app.kestrova" / "error_log";
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GtkWidget* noteViewHolding(JourneyApp& app, const std::string& part) {
    return app.find([&](GtkWidget* w) {
        return GTK_IS_TEXT_VIEW(w) && textOfView(w).find(part) != std::string::npos;
    });
}

std::string noteBody(const JourneyApp& app) {
    return app.queryValue("SELECT body FROM thoughts WHERE id = 21").value_or("");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool overlaps(const Box& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

// Where a widget lies in its window.
Box boxInWindow(GtkWidget* widget) {
    Box box;
    gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &box.x, &box.y);
    box.width = gtk_widget_get_allocated_width(widget);
    box.height = gtk_widget_get_allocated_height(widget);
    return box;
}

// Where a toplevel's client area lies on the screen.
Box boxOnScreen(GtkWidget* toplevel) {
    Box box;
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &box.x, &box.y);
    box.width = gtk_widget_get_allocated_width(toplevel);
    box.height = gtk_widget_get_allocated_height(toplevel);
    return box;
}

bool insideOf(GtkWidget* widget, const char* name) {
    for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
        if (g_strcmp0(gtk_widget_get_name(w), name) == 0) {
            return true;
        }
    }
    return false;
}

// What the screen shows over the main window, dialogs above it included.
void saveScreenOverWindow(JourneyApp& app, const std::string& name) {
    app.pump(200ms);  // a deliberate hold: the last frame reaches the screen before its picture
    const Box area = boxOnScreen(GTK_WIDGET(app.window()));
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y,
                                                 area.width, area.height);
    if (shot == nullptr) {
        return;
    }
    const fs::path dir(KESTROVA_ARTIFACT_DIR);
    fs::create_directories(dir);
    gdk_pixbuf_save(shot, (dir / (name + ".png")).c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
}

bool resizeTo(JourneyApp& app, int width) {
    gtk_window_resize(app.window(), width, 800);
    return app.waitFor(
        [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width; }, 5s);
}

constexpr std::pair<const char*, int> kWidths[] = {{"narrow", 760}, {"wide", 1440}};

TEST(ErrorReportPromptJourney, AfterACrashTheQuestionSaysTheAppClosedUnexpectedlyLastTime) {
    JourneyApp app;
    leaveCrashMarker(app);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Kestrova closed unexpectedly the last time it ran."))
        << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("just ran into an error")) << app.describeShown();
}

TEST(ErrorReportPromptJourney, TheQuestionWaitsUntilTheKeptCopiesAreSettled) {
    JourneyOptions options;
    const std::string t = nowSeconds();
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (31, 'Plans', 'old text', 'markdown', 'old text', "
        "'Plans', " +
        t + ", " + t + ")"};
    JourneyApp app(options);
    leaveCrashMarker(app);
    const fs::path copies = app.profile() / "data" / "app.kestrova" / "unsaved-notes";
    fs::create_directories(copies);
    std::ofstream(copies / "note-31.md") << "# Plans\n\nthe text the crash kept\n";
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("kept-note-copy-card", 30s), nullptr) << app.describeShown();

    // Long past the start's chores and the question's first tries: it must not cover the card.
    app.pump(8s);
    EXPECT_EQ(consentQuestion(app), nullptr) << "the question came up over the kept copy";
    GtkWidget* dismiss = app.findText("Dismiss");
    ASSERT_NE(dismiss, nullptr) << app.describeShown();
    app.click(dismiss);
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("kept-note-copy-card") == nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
}

TEST(ErrorReportPromptJourney, AFullDiskIsNoErrorToReportWhileARealErrorStillAsks) {
    installFullableDisk();
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at) VALUES (21, 'Water the plants', 'Tomatoes first.', 'markdown', "
        "'Tomatoes first.', 'Water the plants', " +
        t + ", " + t + ")"};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(
        app.waitFor([&] { return noteViewHolding(app, "Tomatoes first.") != nullptr; }, 20s))
        << app.describeShown();
    GtkWidget* view = noteViewHolding(app, "Tomatoes first.");
    app.clickAt(view, gtk_widget_get_allocated_width(view) - 20, 12);
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" then the beans");
    ASSERT_TRUE(app.waitFor([&] {
        return noteBody(app).find("then the beans") != std::string::npos;
    })) << "the words before the disk filled were never saved";

    // The disk fills while the user types: the note says so, and the failed writes reach the
    // error hook, which writes them to the log as every error it sees (the journey's disk
    // refuses only the database; a really full one would refuse the log's line too).
    const fs::path errors = errorLogFolder(app) / "errors.log";
    const std::size_t before = occurrences(fileText(errors), "SqliteException");
    diskFull = true;
    app.type(" and water the roses");
    ASSERT_NE(app.waitForText("Not saved"), nullptr) << app.describeShown();
    ASSERT_TRUE(
        app.waitFor([&] { return occurrences(fileText(errors), "SqliteException") > before; }, 20s))
        << "the failed write never reached the error hook: " << fileText(errors);
    // Past the time the question used to come (about 10 s after the disk filled, once the
    // user had stopped typing): nothing asks to send a report of a full disk.
    EXPECT_FALSE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 15s))
        << "asked to send a report of a full disk";
    EXPECT_FALSE(app.showsTextContaining("just ran into an error")) << app.describeShown();

    // Space again: the next key saves.
    diskFull = false;
    app.type("!");
    ASSERT_TRUE(app.waitFor([&] {
        return noteBody(app).find("water the roses!") != std::string::npos;
    })) << "the text never reached the database once the disk had room";

    // A real error of the app's own (a warning it raises) still asks, with its line in the log
    // and only its report waiting.
    g_log("Kestrova", G_LOG_LEVEL_WARNING, "%s", "The plant index lost its place");
    ASSERT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Kestrova just ran into an error.")) << app.describeShown();
    EXPECT_NE(fileText(errors).find("The plant index lost its place"), std::string::npos)
        << fileText(errors);
    GtkWidget* see = app.findText("See what\u2019s sent");
    ASSERT_NE(see, nullptr) << app.describeShown();
    app.click(see);
    GtkWidget* preview = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        preview = app.find([](GtkWidget* w) {
            return GTK_IS_LABEL(w) &&
                   std::string(gtk_label_get_text(GTK_LABEL(w))).find("\"fingerprint\"") !=
                       std::string::npos;
        });
        return preview != nullptr;
    })) << app.describeShown();
    const std::string sent = gtk_label_get_text(GTK_LABEL(preview));
    // Opened, the report makes the question taller, never past the window: its text scrolls
    // and the buttons stay inside the margins.
    GtkWidget* grant = consentQuestion(app);
    ASSERT_NE(grant, nullptr) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] {
        const Box d = boxOnScreen(gtk_widget_get_toplevel(grant));
        const Box b = boxInWindow(grant);
        return d.height <= boxOnScreen(GTK_WIDGET(app.window())).height - 48 &&
               d.height - (b.y + b.height) >= 24;
    })) << boxOnScreen(gtk_widget_get_toplevel(grant))
        << " in a window at " << boxOnScreen(GTK_WIDGET(app.window())) << ", its button at "
        << boxInWindow(grant);
    saveScreenOverWindow(app, "error-report-question-report-shown");
    EXPECT_EQ(occurrences(sent, "\"fingerprint\""), 1u) << sent;
    EXPECT_NE(sent.find("\"glib-warning\""), std::string::npos) << sent;
    EXPECT_EQ(sent.find("SqliteException"), std::string::npos) << sent;

    // "Don't send" is kept.
    GtkWidget* decline = app.findText("Don\u2019t send");
    ASSERT_NE(decline, nullptr) << app.describeShown();
    app.click(decline);
    EXPECT_TRUE(app.waitFor([&] { return consentQuestion(app) == nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        return fileText(errorLogFolder(app) / "reports.json").find("\"declined\"") !=
               std::string::npos;
    })) << fileText(errorLogFolder(app) / "reports.json");
}

// A kept copy offered at the start, pictured narrow and wide in the theme the test sets: the card
// stands on a surface of its own at the foot of the note column, clear of the list, its composer
// and its buttons. Restored or let go, it leaves, and what the user chose holds.
void walkTheKeptCopyCard(const std::string& theme, bool restore) {
    JourneyOptions options;
    const std::string t = nowSeconds();
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (31, 'Plans', 'old text', 'markdown', 'old text', "
        "'Plans', " +
        t + ", " + t + ")"};
    JourneyApp app(options);
    const fs::path copies = app.profile() / "data" / "app.kestrova" / "unsaved-notes";
    fs::create_directories(copies);
    std::ofstream(copies / "note-31.md") << "# Plans\n\nthe text the full disk kept\n";
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* card = app.waitForNamed("kept-note-copy-card", 30s);
    ASSERT_NE(card, nullptr) << app.describeShown();

    for (const auto& [suffix, width] : kWidths) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeTo(app, width));
        GtkWidget* list = nullptr;
        GtkWidget* column = nullptr;
        ASSERT_TRUE(app.waitFor([&] {
            list = app.findNamed("home-list-column");
            column = app.findNamed("editor-workspace");
            if (list == nullptr || column == nullptr) {
                return false;
            }
            // Laid out for this width: the card at the foot of the note column.
            const Box c = boxInWindow(card);
            const Box n = boxInWindow(column);
            return c.x >= n.x && c.x + c.width <= n.x + n.width &&
                   c.y + c.height <= n.y + n.height && c.y + c.height > n.y + n.height - 60;
        })) << "card "
            << boxInWindow(card) << ", note column " << (column ? boxInWindow(column) : Box{});
        const Box cardBox = boxInWindow(card);
        EXPECT_FALSE(cardBox.overlaps(boxInWindow(list)))
            << "the card crosses into the list column: " << cardBox << " over "
            << boxInWindow(list);
        const auto composerButtons = app.findAll(
            [](GtkWidget* w) { return GTK_IS_BUTTON(w) && insideOf(w, "home-composer"); });
        EXPECT_FALSE(composerButtons.empty()) << app.describeShown();
        for (GtkWidget* button : composerButtons) {
            EXPECT_FALSE(cardBox.overlaps(boxInWindow(button)))
                << "the card covers a button of the composer at " << boxInWindow(button);
        }
        saveScreenshot(app, std::string("kept-copy-card-") + theme + "-" + suffix);
    }

    if (restore) {
        GtkWidget* button = app.findText("Restore");
        ASSERT_NE(button, nullptr) << app.describeShown();
        app.click(button);
        EXPECT_TRUE(app.waitFor([&] { return app.findNamed("kept-note-copy-card") == nullptr; }))
            << app.describeShown();
        EXPECT_TRUE(app.waitFor([&] {
            return app.queryValue("SELECT body FROM thoughts WHERE id = 31")
                       .value_or("")
                       .find("the text the full disk kept") != std::string::npos;
        })) << app.queryValue("SELECT body FROM thoughts WHERE id = 31").value_or("");
    } else {
        GtkWidget* button = app.findText("Dismiss");
        ASSERT_NE(button, nullptr) << app.describeShown();
        app.click(button);
        EXPECT_TRUE(app.waitFor([&] { return app.findNamed("kept-note-copy-card") == nullptr; }))
            << app.describeShown();
        EXPECT_TRUE(app.waitFor([&] { return !fs::exists(copies / "note-31.md"); }))
            << "the copy let go is still offered at the next start";
        EXPECT_EQ(app.queryValue("SELECT body FROM thoughts WHERE id = 31"), "old text");
    }
    // The composer the card no longer stands near takes the next note.
    GtkWidget* field = app.findNamed("composer-field");
    ASSERT_NE(field, nullptr) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(field)) << app.describeShown();
    app.type("Seeds for spring");
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT count(*) FROM thoughts WHERE body_plaintext LIKE "
                   "'%Seeds for spring%' OR title LIKE '%Seeds for spring%'") == "1";
    })) << app.describeShown();
}

TEST(ErrorReportPromptJourney, TheKeptCopyCardStandsClearOfTheComposerInTheLightTheme) {
    walkTheKeptCopyCard("light", /*restore=*/true);
}

TEST(ErrorReportPromptJourney, TheKeptCopyCardStandsClearOfTheComposerInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheKeptCopyCard("dark", /*restore=*/false);
}

// The question's window after a crash, pictured narrow and wide in the theme the test sets: the
// dialogs' margins round its content and buttons, at most the window's width less those margins,
// centred over the window; "Don't send" is kept.
void walkTheQuestionsWindow(const std::string& theme) {
    JourneyApp app;
    leaveCrashMarker(app);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* grant = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (grant = consentQuestion(app)) != nullptr; }, 60s))
        << app.describeShown();
    GtkWidget* dialog = gtk_widget_get_toplevel(grant);
    ASSERT_NE(dialog, GTK_WIDGET(app.window()));
    for (const auto& [suffix, width] : kWidths) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(resizeTo(app, width));
        const auto centred = [&] {
            const Box main = boxOnScreen(GTK_WIDGET(app.window()));
            const Box d = boxOnScreen(dialog);
            return std::abs((d.x + d.width / 2) - (main.x + main.width / 2)) <= 2 &&
                   d.y >= main.y && d.y + d.height <= main.y + main.height;
        };
        ASSERT_TRUE(app.waitFor(centred, 5s))
            << "the window " << boxOnScreen(GTK_WIDGET(app.window())) << ", the question "
            << boxOnScreen(dialog);
        const Box main = boxOnScreen(GTK_WIDGET(app.window()));
        const Box d = boxOnScreen(dialog);
        EXPECT_LE(d.width, std::min(900, main.width - 48)) << d;
        EXPECT_LE(d.height, main.height - 48) << d;
        const Box button = boxInWindow(grant);
        EXPECT_GE(d.height - (button.y + button.height), 24)
            << "the buttons stand on the window's bottom edge: " << button << " in " << d;
        EXPECT_GE(d.width - (button.x + button.width), 24) << button << " in " << d;
        saveScreenOverWindow(app, std::string("error-report-question-") + theme + "-" + suffix);
    }
    GtkWidget* decline = app.findText("Don\u2019t send");
    ASSERT_NE(decline, nullptr) << app.describeShown();
    app.click(decline);
    EXPECT_TRUE(app.waitFor([&] { return consentQuestion(app) == nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        return fileText(errorLogFolder(app) / "reports.json").find("\"declined\"") !=
               std::string::npos;
    })) << fileText(errorLogFolder(app) / "reports.json");
}

TEST(ErrorReportPromptJourney, TheQuestionsWindowKeepsTheDialogMarginsInTheLightTheme) {
    walkTheQuestionsWindow("light");
}

TEST(ErrorReportPromptJourney, TheQuestionsWindowKeepsTheDialogMarginsInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheQuestionsWindow("dark");
}

// The consent switch on the feedback page, when shown.
GtkWidget* consentSwitch(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return GTK_IS_SWITCH(w) && gtk_widget_get_mapped(w) &&
               g_strcmp0(gtk_widget_get_name(w), "error-reports-switch") == 0;
    });
}

// The question comes while the feedback page is open beneath it: the page's switch follows the
// answer at once, and turning it off from there is what the reporter keeps.
TEST(ErrorReportPromptJourney, TheFeedbackPageBeneathTheQuestionFollowsItsAnswer) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "feedback", "Send feedback")) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return consentSwitch(app) != nullptr; })) << app.describeShown();
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(consentSwitch(app))));

    g_log("Kestrova", G_LOG_LEVEL_WARNING, "%s", "The plant index lost its place");
    ASSERT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
    app.click(consentQuestion(app));
    ASSERT_TRUE(app.waitFor([&] { return consentQuestion(app) == nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        return fileText(errorLogFolder(app) / "reports.json").find("\"granted\"") !=
               std::string::npos;
    })) << fileText(errorLogFolder(app) / "reports.json");
    EXPECT_TRUE(app.waitFor([&] {
        GtkWidget* s = consentSwitch(app);
        return s != nullptr && gtk_switch_get_active(GTK_SWITCH(s));
    })) << "the page still shows the reports as not sent";

    scrollIntoView(consentSwitch(app));
    app.click(consentSwitch(app));
    EXPECT_TRUE(app.waitFor([&] {
        return fileText(errorLogFolder(app) / "reports.json").find("\"declined\"") !=
               std::string::npos;
    })) << fileText(errorLogFolder(app) / "reports.json");
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(consentSwitch(app))));
}

}  // namespace
}  // namespace kestrova::journeys
