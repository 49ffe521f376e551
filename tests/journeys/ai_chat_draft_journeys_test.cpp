// Words typed into a conversation's message field and not sent stay with that conversation: a
// new chat starts with an empty field, and the words come back when the user returns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "journeys/ai_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

namespace kestrova::journeys {
namespace {

using Json = nlohmann::json;

// The text of the chat's message field (named "Message…" for assistive technology), or none.
std::optional<std::string> messageFieldText(const JourneyApp& app) {
    GtkWidget* view = app.find([](GtkWidget* w) {
        if (!GTK_IS_TEXT_VIEW(w) || !gtk_widget_get_mapped(w)) {
            return false;
        }
        AtkObject* accessible = gtk_widget_get_accessible(w);
        const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
        return name != nullptr && std::string(name) == "Message\u2026";
    });
    if (view == nullptr) {
        return std::nullopt;
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return std::string(text);
}

TEST(AiChatDraftJourney, AnUnsentMessageWaitsInItsConversationThroughANewChat) {
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("qwen3:4b", 2500000000,
                     {{"details", {{"parameter_size", "4B"}}},
                      {"model_info", {{"general.architecture", "qwen3"}}},
                      {"capabilities", Json::array({"completion", "tools"})}});
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    send(app, "Where do tomatoes grow best");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();

    // Words typed and not sent, then a new chat: its field is empty.
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    app.type("And peppers");
    ASSERT_TRUE(app.waitFor([&] { return messageFieldText(app) == "And peppers"; }))
        << messageFieldText(app).value_or("(no field)");
    app.click(app.waitForText("New chat"));
    ASSERT_TRUE(app.waitFor([&] { return messageFieldText(app) == ""; }))
        << messageFieldText(app).value_or("(no field)");

    // Back in the conversation: the words are there, and Enter sends them in it.
    app.click(app.waitForText("Recent chats"));
    // The row reads the chat's title (the titler's, from the first exchange).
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
    EXPECT_TRUE(app.waitFor([&] { return messageFieldText(app) == "And peppers"; }))
        << messageFieldText(app).value_or("(no field)") << "; " << app.describeShown();
    app.click(app.waitForText("Message…"));
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT count(DISTINCT conversation_id) FROM ai_chat_messages "
                       "WHERE content IN ('Where do tomatoes grow best', 'And peppers')") == "1" &&
                   app.queryValue(
                       "SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND "
                       "content = 'And peppers'") == "1";
        },
        30s))
        << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
