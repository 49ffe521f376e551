// The ways a note is opened from outside the list: a notification's click, a file's "Note" in the
// file browser, a note link at start and while the app runs. Each ends with the note open in the
// home screen's editor.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "notifications_standin.h"

namespace kestrova::journeys {
namespace {

// A folder that only the sidebar shows, a note in it and one at Home.
std::vector<std::string> gardenNotes(const std::string& extraColumns = "",
                                     const std::string& extraValues = "") {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (7, 'Garden', 4283215696, 0, " +
            t + ", " + t + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, river_id, sync_id" +
            extraColumns +
            ") VALUES (21, 'Water the plants', 'Tomatoes first.', 'markdown', 'Tomatoes first.', "
            "'Water the plants', " +
            t + ", " + t + ", 7, '5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21'" + extraValues + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, sync_id) VALUES (22, 'Shopping list', 'Bread.', 'markdown', 'Bread.', "
        "'Shopping list', " +
            t + ", " + t + ", '9b7e3d10-1f0a-4c55-8e11-2a6d4f5e6a22')",
    };
}

TEST(OpenNoteJourney, ClickingAReminderNotificationOpensItsNoteAndRecordsIt) {
    // The reminder falls due a few seconds after the start: the app shows it while it runs. A
    // sanitizer build can take most of the start's minute: its reminder falls due after that.
#if defined(__SANITIZE_ADDRESS__)
    constexpr auto kDueAfterSeed = std::chrono::seconds(65);
#else
    constexpr auto kDueAfterSeed = std::chrono::seconds(12);
#endif
    JourneyOptions options;
    options.seedSql = gardenNotes(", reminder_at, reminder_context",
                                  ", " + nowSeconds(kDueAfterSeed) + ", 'Before noon'");
    JourneyApp app(options);
    ASSERT_TRUE(app.start(60s)) << app.failure();
    ASSERT_FALSE(showsOpenNote(app, "Water the plants"));

    // A start slower than that finds the reminder due already: it is then shown as missed, once
    // it is older than the scheduler's two minutes of grace.
    tools::NotificationsStandin& desktop = *app.notifications();
    ASSERT_TRUE(app.waitFor([&] { return !desktop.notified().empty(); }, 150s))
        << "the reminder was never shown";
    const auto shown = desktop.notified().back();
    EXPECT_EQ(shown.summary, "Water the plants");
    EXPECT_EQ(shown.body, "Before noon");

    desktop.invokeAction(shown.id, "default");
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    // Its folder is the one the list shows.
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Garden") != nullptr; }));
    // Seen now, so a later start never shows it again as missed.
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT count(*) FROM notification_occurrences WHERE "
                       "thought_sync_id = '5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21'") == "1";
        },
        5s));
}

TEST(OpenNoteJourney, AFilesNoteActionOpensTheNoteTheFileBelongsTo) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    const std::string t = nowSeconds();
    options.seedSql.push_back(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
        "mime_type, file_extension, byte_size, created_at, updated_at) VALUES ('budget-sheet', "
        "21, 'file', 'Budget sheet', 'missing', 'text/csv', 'csv', 2048, " +
        t + ", " + t + ")");
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    ASSERT_TRUE(runPaletteCommand(app, "files", "Go to Files")) << app.describeShown();
    GtkWidget* more = app.waitForText("More");
    ASSERT_NE(more, nullptr) << app.describeShown();
    app.click(more);
    GtkWidget* note = app.waitForText("Note");
    ASSERT_NE(note, nullptr) << app.describeShown();
    app.click(note);

    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    EXPECT_EQ(app.findText("Go to Files"), nullptr);
}

TEST(OpenNoteJourney, ANoteLinkAtStartOpensThatNote) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
}

TEST(OpenNoteJourney, ANoteLinkFromALaterStartOpensItsNoteByIdOrSyncId) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    app.laterStart({"kestrova://thought/9b7e3d10-1f0a-4c55-8e11-2a6d4f5e6a22"});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Shopping list"); }))
        << app.describeShown();
    app.laterStart({"kestrova://thought/21"});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();

    // A link to no note says so and leaves the open notes as they are.
    app.laterStart({"kestrova://thought/999"});
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("no longer available"); }))
        << app.describeShown();
    EXPECT_TRUE(showsOpenNote(app, "Water the plants"));
}

// A link builds the home anew, the open note's view with it. The keys of someone typing in a note
// as a link arrives (one clicked a moment before, a loaded machine) stay in the note it opens.
TEST(OpenNoteJourney, ALinkWhileANoteIsTypedInKeepsTheKeysInTheNoteItOpens) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    options.arguments = {"kestrova://thought/22"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const auto body = [&](const char* id) {
        return app.queryValue(std::string("SELECT body FROM thoughts WHERE id = ") + id)
            .value_or("");
    };
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        view = noteTextView(app);
        return showsOpenNote(app, "Shopping list") && view != nullptr;
    })) << app.describeShown();
    app.click(view);
    ASSERT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" Milk.");
    ASSERT_TRUE(app.waitFor([&] { return body("22") == "Bread. Milk."; })) << body("22");

    // To the note typed in, then to another one (its folder shown first): the words typed as
    // soon as the link's note shows are its own, stored and on screen.
    struct Step {
        const char* id;
        const char* title;
        const char* words;
        const char* stored;
    };
    for (const Step& step : {Step{"22", "Shopping list", " Eggs.", "Bread. Milk. Eggs."},
                             Step{"21", "Water the plants", " Beans.", "Tomatoes first. Beans."}}) {
        SCOPED_TRACE(step.title);
        GtkWidget* oldView = noteTextView(app);
        g_object_add_weak_pointer(G_OBJECT(oldView), reinterpret_cast<gpointer*>(&oldView));
        app.laterStart({std::string("kestrova://thought/") + step.id});
        ASSERT_TRUE(app.waitFor([&] {
            view = noteTextView(app);
            return view != nullptr && view != oldView && showsOpenNote(app, step.title);
        })) << app.describeShown();
        if (oldView != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(oldView), reinterpret_cast<gpointer*>(&oldView));
        }
        app.keys({GDK_KEY_Control_L, GDK_KEY_End});
        app.type(step.words);
        EXPECT_TRUE(app.waitFor([&] { return body(step.id) == step.stored; })) << body(step.id);
        EXPECT_TRUE(app.waitFor([&] {
            GtkWidget* shown = noteTextView(app);
            return shown != nullptr && textOfView(shown).find(step.stored) != std::string::npos;
        })) << app.describeShown();
    }
}

// A link's home is built over the one shown and covers it only once it is laid out: a click
// meanwhile (the next frame, later on a loaded machine) lands in the note still drawn under it,
// which goes with its home. The keyboard goes on in the note the link leaves on screen.
TEST(OpenNoteJourney, AClickInTheNoteAsALinksHomeIsBuiltGivesTheKeyboardToTheNoteOnScreen) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const auto body = [&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id = 22").value_or("");
    };
    app.laterStart({"kestrova://thought/22"});
    // Its middle is read once it is laid out: before, it is 1x1 at the divider's grip.
    GtkWidget* oldView = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        oldView = noteTextView(app);
        return showsOpenNote(app, "Shopping list") && oldView != nullptr &&
               gtk_widget_get_allocated_width(oldView) > 1;
    })) << app.describeShown();
    app.pointerTo(oldView, gtk_widget_get_allocated_width(oldView) / 2,
                  gtk_widget_get_allocated_height(oldView) / 2);

    // The click goes out as the link's home maps, before its first layout, and is in the app's
    // queue (past the window manager's click-to-focus) before that layout runs.
    struct Moment {
        JourneyApp* app;
        GtkWidget* oldView;
        bool sent = false;
    } moment{&app, oldView};
    const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(
        mapSignal, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* m = static_cast<Moment*>(data);
            auto* w = GTK_WIDGET(g_value_get_object(&values[0]));
            // The link's home, not the one under it, mapped before any layout gave it a size.
            if (std::string(gtk_widget_get_name(w)) != "HomeScreen" ||
                gtk_widget_is_ancestor(m->oldView, w) || gtk_widget_get_allocated_width(w) > 1) {
                return TRUE;
            }
            m->sent = true;
            m->app->clickHereWhileBusy();
            Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(w));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            bool queued = false;
            while (!queued && std::chrono::steady_clock::now() < deadline) {
                XSync(display, False);
                XEvent event;
                // Looks through the queue and takes nothing from it.
                XCheckIfEvent(
                    display, &event,
                    [](Display*, XEvent* e, XPointer found) -> Bool {
                        // GDK reads the pointer through XInput 2: its press is a generic event.
                        if (e->type == ButtonPress ||
                            (e->type == GenericEvent && e->xcookie.evtype == XI_ButtonPress)) {
                            *reinterpret_cast<bool*>(found) = true;
                        }
                        return False;
                    },
                    reinterpret_cast<XPointer>(&queued));
                if (!queued) {
                    g_usleep(2000);
                }
            }
            return FALSE;  // once
        },
        &moment, nullptr);
    app.laterStart({"kestrova://thought/22"});
    ASSERT_TRUE(app.waitFor([&] { return moment.sent; })) << "the link built no home";

    const auto oneHome = [&] {
        return app.findAll([](GtkWidget* w) {
                      return std::string(gtk_widget_get_name(w)) == "HomeScreen";
                  })
                   .size() == 1;
    };
    EXPECT_TRUE(app.waitFor([&] { return oneHome() && textHasKeyboard(app); }))
        << app.describeShown();
    // Typing on goes into that note, on screen and stored.
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" Milk.");
    EXPECT_TRUE(app.waitFor([&] { return body() == "Bread. Milk."; })) << body();
    EXPECT_TRUE(app.waitFor([&] {
        return textOfView(noteTextView(app)).find("Bread. Milk.") != std::string::npos;
    })) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
