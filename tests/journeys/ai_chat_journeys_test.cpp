// The AI chat beside a note: the note's AI sheet and the home's chat column take turns, so the
// chat is never on screen twice; in a narrow window the chat's own close closes its drawer; the
// note's title keeps room for itself beside the open chat column; the home's ask line opens it.
#include <gtest/gtest.h>

#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

std::vector<std::string> oneNote(const std::string& title = "Water the plants") {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (21, '" +
        title + "', 'Tomatoes first.', 'markdown', 'Tomatoes first.', '" + title + "', " + t +
        ", " + t + ")"};
}

bool chatColumnShown(const JourneyApp& app) {
    return app.findNamed("home-chat-column") != nullptr;
}

bool sheetShown(const JourneyApp& app) {
    return app.findNamed("ai-sheet") != nullptr;
}

TEST(AiChatJourney, TheNotesSheetAndTheChatColumnTakeTurns) {
    JourneyOptions options;
    options.seedSql = oneNote();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_TRUE(app.waitFor([&] { return chatColumnShown(app); })) << app.describeShown();

    // The note's own chat, from its actions menu: the sheet takes the chat over.
    GtkWidget* actions = app.waitForText("Note actions");
    ASSERT_NE(actions, nullptr) << app.describeShown();
    app.click(actions);
    GtkWidget* ask = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        ask = app.find([](GtkWidget* w) {
            gchar* tip = gtk_widget_get_tooltip_text(w);
            const bool match = tip != nullptr && std::string(tip).starts_with("Ask the AI about");
            g_free(tip);
            return match;
        });
        return ask != nullptr;
    })) << app.describeShown();
    app.click(ask);
    ASSERT_TRUE(app.waitFor([&] { return sheetShown(app); })) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return !chatColumnShown(app); }))
        << "the column still shows the chat the sheet shows";

    // And back: the column opened again closes the sheet.
    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_TRUE(app.waitFor([&] { return chatColumnShown(app); })) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return !sheetShown(app); }))
        << "the sheet still shows the chat the column shows";
}

TEST(AiChatJourney, TheAskLineUnderTheContextCardOpensTheChat) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    // The right column with the context card, brought back by its button where it is hidden.
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("desktop-ask-anything") || app.findNamed("home-show-right-column");
    })) << app.describeShown();
    if (GtkWidget* show = app.findNamed("home-show-right-column")) {
        app.click(show);
    }
    GtkWidget* line = app.waitForNamed("desktop-ask-anything");
    ASSERT_NE(line, nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Ask anything about your notes"));
    EXPECT_TRUE(app.showsTextContaining("Ctrl+J")) << "the line names the chat's shortcut";
    app.click(line);
    ASSERT_TRUE(app.waitFor([&] { return chatColumnShown(app); })) << app.describeShown();
    // The chat column takes the card column's place, the line with it.
    EXPECT_TRUE(app.waitFor([&] { return !gtk_widget_get_mapped(line); }));
}

TEST(AiChatJourney, InANarrowWindowTheChatsCloseClosesItsDrawer) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 500, 800);
    GtkWidget* open = app.waitForNamed("home-header-ai-button");
    ASSERT_NE(open, nullptr) << app.describeShown();
    app.click(open);
    ASSERT_NE(app.waitForNamed("phone-ai-drawer"), nullptr) << app.describeShown();
    GtkWidget* drawer = app.findNamed("phone-ai-drawer");
    GtkWidget* close = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        close = app.find([&](GtkWidget* w) {
            gchar* tip = gtk_widget_get_tooltip_text(w);
            const bool match = tip != nullptr && std::string(tip) == "Close chat" &&
                               gtk_widget_is_ancestor(w, drawer);
            g_free(tip);
            return match;
        });
        return close != nullptr;
    })) << app.describeShown();
    app.click(close);
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("phone-ai-drawer") == nullptr; }))
        << "the drawer stayed open";
    EXPECT_NE(app.findNamed("home-header-ai-button"), nullptr);
}

// The title of the open note (at the top of its text) when it reads `title`.
GtkWidget* titleField(const JourneyApp& app, const std::string& title) {
    GtkWidget* field = app.findNamed("thought-editor-title");
    if (field == nullptr) {
        return nullptr;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return title == text ? field : nullptr;
}

// Whether all of the title's lines show inside the field, and the field inside its pane.
bool showsWhole(GtkWidget* field) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    int y = 0;
    int height = 0;
    gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(field), &end, &y, &height);
    GtkWidget* scroller = gtk_widget_get_ancestor(field, GTK_TYPE_SCROLLED_WINDOW);
    int x = 0;
    int top = 0;
    gtk_widget_translate_coordinates(field, scroller, 0, 0, &x, &top);
    return y + height <= gtk_widget_get_allocated_height(field) &&
           x + gtk_widget_get_allocated_width(field) <= gtk_widget_get_allocated_width(scroller);
}

// Longer than the room the field had beside the column while the badges kept theirs.
constexpr const char* kLongTitle = "Water the plants on the balcony";

TEST(AiChatJourney, TheNotesTitleIsNotCutShortWhenTheChatColumnOpens) {
    JourneyOptions options;
    options.seedSql = oneNote(kLongTitle);
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, kLongTitle); })) << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_TRUE(app.waitFor([&] { return chatColumnShown(app); })) << app.describeShown();
    GtkWidget* title = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (title = titleField(app, kLongTitle)); }));
    // The pane beside the column shows the whole title, on more lines where it must.
    EXPECT_TRUE(app.waitFor([&] { return showsWhole(title); }));
}

}  // namespace
}  // namespace kestrova::journeys
