// A long conversation left part-way up opens there again when the user comes back to it from
// the recent chats; one left at its newest message opens at its newest message.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "journeys/ai_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

namespace kestrova::journeys {
namespace {

using Json = nlohmann::json;

// The scrolled window of the open conversation's messages (the one holding a reply's text).
GtkAdjustment* conversationScroll(const JourneyApp& app) {
    // Found by how far it can scroll, not by its text: the panel may hold other scrolled windows,
    // and one that is unmapped or has little hidden content is passed over. The result is null
    // while the panel is absent or the conversation still short, so callers poll for it.
    GtkWidget* panel = app.findNamed("ai-chat-panel");
    if (panel == nullptr) {
        return nullptr;
    }
    GtkWidget* best = app.find([&](GtkWidget* w) {
        if (!GTK_IS_SCROLLED_WINDOW(w) || !gtk_widget_get_mapped(w) ||
            !gtk_widget_is_ancestor(w, panel)) {
            return false;
        }
        GtkAdjustment* a = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(w));
        // The hidden part must exceed 400 pixels: an upper of 1000 with a page of 500 leaves 500
        // and matches, an upper of 850 leaves 350 and does not.
        return gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a) > 400;
    });
    return best != nullptr ? gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(best))
                           : nullptr;
}

// The largest value the adjustment can take, since GTK keeps value plus page size within upper;
// being there means the newest message shows.
double maxOffset(GtkAdjustment* a) {
    return gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a);
}

TEST(AiChatScrollJourney, ALongConversationOpensWhereItWasLeft) {
    // Declared before the app, so it is destroyed after it and the app has its model server to the
    // end.
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("qwen3:4b", 2500000000,
                     {{"details", {{"parameter_size", "4B"}}},
                      {"model_info", {{"general.architecture", "qwen3"}}},
                      {"capabilities", Json::array({"completion", "tools"})}});
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    // Each turn waits until exactly i replies are complete, so questions never overlap, and the
    // sixteen exchanges give the conversation its length.
    for (int i = 1; i <= 16; ++i) {
        sendOnceFree(app, "Question number " + std::to_string(i) + " about the garden beds");
        ASSERT_TRUE(app.waitFor(
            [&] {
                return app.queryValue(
                           "SELECT count(*) FROM ai_chat_messages WHERE role = "
                           "'assistant' AND status = 'complete'") == std::to_string(i);
            },
            60s))
            << i;
    }
    GtkAdjustment* scroll = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (scroll = conversationScroll(app)) != nullptr; }, 10s))
        << app.describeShown();
    // Both numbers are read afresh at each poll, because the range grows as replies are laid out.
    ASSERT_TRUE(app.waitFor([&] {
        return gtk_adjustment_get_value(scroll) >= maxOffset(scroll) - 30;
    })) << "the conversation does not follow its newest message";

    // The wheel up, part-way: that place is the conversation's.
    GtkWidget* view = app.findNamed("ai-chat-panel");
    // Button 4 is X11's wheel up; the middle of the panel puts the pointer over the messages.
    for (int turn = 0; turn < 8; ++turn) {
        app.clickAt(view, gtk_widget_get_allocated_width(view) / 2,
                    gtk_widget_get_allocated_height(view) / 2, 4);
    }
    // Over 100 pixels from the end, so that reopening at the newest message could not pass the 2
    // pixel check below.
    ASSERT_TRUE(
        app.waitFor([&] { return gtk_adjustment_get_value(scroll) < maxOffset(scroll) - 100; }));
    // The wait above can end before the last wheel turns are handled; the offset must be at rest
    // before it is recorded.
    app.pump(300ms);
    const double left = gtk_adjustment_get_value(scroll);

    // Away to the recent chats and back into the conversation.
    app.click(app.waitForText("Recent chats"));
    std::string title;
    ASSERT_TRUE(app.waitFor([&] {
        title = app.queryValue(
                       "SELECT title FROM ai_chats WHERE deleted = 0 AND title IS NOT "
                       "NULL LIMIT 1")
                    .value_or("");
        return !title.empty();
    }));
    GtkWidget* row = app.waitForText(title);
    ASSERT_NE(row, nullptr) << app.describeShown();
    app.click(row);
    // Looked up again, as the view may have been rebuilt on return.
    ASSERT_TRUE(app.waitFor([&] { return (scroll = conversationScroll(app)) != nullptr; }, 10s));
    EXPECT_TRUE(
        app.waitFor([&] { return std::abs(gtk_adjustment_get_value(scroll) - left) < 2; }, 5s))
        << "opened at " << gtk_adjustment_get_value(scroll) << ", left at " << left << " of "
        << maxOffset(scroll);
}

}  // namespace
}  // namespace kestrova::journeys
