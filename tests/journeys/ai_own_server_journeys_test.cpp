// The user's own Ollama server through the whole app, on a machine whose graphics card cannot run
// an on-device model and without cloud AI: the chat's setup takes the server's address and offers
// its models, the replies come from the server, a chat's settings saved without a change keep it
// there, and a server that went away is named in the reply.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

namespace kestrova::journeys {
namespace {

using Json = nlohmann::json;

Json showReply() {
    return {{"details", {{"parameter_size", "3.2B"}, {"quantization_level", "Q4_K_M"}}},
            {"model_info", {{"general.architecture", "llama"}, {"llama.context_length", 8192}}},
            {"capabilities", Json::array({"completion", "tools"})}};
}

std::unique_ptr<standin::StandinOllama> serverWithTwoModels() {
    auto server = std::make_unique<standin::StandinOllama>();
    server->addModel("llama3.2:3b", 2000000000, showReply());
    server->addModel("qwen3:4b", 2500000000, showReply());
    return server;
}

// Turns the wheel over the scrolled view around `widget` until the widget is wholly in sight.
void scrollIntoSight(JourneyApp& app, GtkWidget* widget) {
    GtkWidget* view = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    if (view == nullptr) {
        return;
    }
    const auto inSight = [&] {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, view, 0, 0, &x, &y);
        return y >= 0 &&
               y + gtk_widget_get_allocated_height(widget) <= gtk_widget_get_allocated_height(view);
    };
    GtkAdjustment* scrolled = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(view));
    for (int turn = 0; turn < 40 && !inSight(); ++turn) {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, view, 0, 0, &x, &y);
        const double before = gtk_adjustment_get_value(scrolled);
        app.clickAt(view, gtk_widget_get_allocated_width(view) / 2,
                    gtk_widget_get_allocated_height(view) / 2, y < 0 ? 4 : 5);
        if (!app.waitFor([&] { return gtk_adjustment_get_value(scrolled) != before; }, 2s)) {
            return;  // at the end of the view
        }
    }
}

// The setup's own-server part: the address typed, Connect, then the server's model picked.
void chooseServerModel(JourneyApp& app, const std::string& address, const std::string& model) {
    GtkWidget* field = app.waitForText("Ollama server address");
    ASSERT_NE(field, nullptr) << app.describeShown();
    scrollIntoSight(app, field);
    ASSERT_TRUE(app.clickToFocus(field)) << "the address field never took the keyboard";
    app.type(address);
    ASSERT_TRUE(app.waitFor([&] { return address == gtk_entry_get_text(GTK_ENTRY(field)); }))
        << "typed: " << gtk_entry_get_text(GTK_ENTRY(field));
    GtkWidget* connect = app.waitForText("Connect");
    ASSERT_NE(connect, nullptr) << app.describeShown();
    app.click(connect);
    GtkWidget* chat = app.waitForText("Chat with " + model, 20s);
    ASSERT_NE(chat, nullptr) << app.describeShown();
    scrollIntoSight(app, chat);
    app.click(chat);
}

void send(JourneyApp& app, const std::string& text) {
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    app.type(text);
    app.keys({GDK_KEY_Return});
}

// The newest reply as stored: its status and its text.
std::pair<std::string, std::string> lastReply(const JourneyApp& app) {
    const auto rows = app.query(
        "SELECT status, content FROM ai_chat_messages WHERE role = 'assistant' ORDER BY id DESC "
        "LIMIT 1");
    if (rows.empty() || rows[0].size() < 2) {
        return {};
    }
    return {rows[0][0].value_or(""), rows[0][1].value_or("")};
}

std::size_t replyCount(const JourneyApp& app) {
    return std::stoul(
        app.queryValue("SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant'")
            .value_or("0"));
}

bool setupShown(const JourneyApp& app) {
    return app.findNamed("ai-chat-setup") != nullptr;
}

TEST(OwnServerJourney, WithoutAUsableGraphicsCardTheUsersOwnServerAnswers) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_TRUE(app.waitFor([&] { return setupShown(app); })) << app.describeShown();
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); }))
        << "the chat still asks for a model: " << app.describeShown();
    send(app, "Where do tomatoes grow best");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).first == "complete"; }, 60s))
        << app.describeShown();
    EXPECT_EQ(lastReply(app).second, "Hello.") << "the server's reply";
    const auto requests = server->chatRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().value("model", ""), "qwen3:4b");

    // The server goes away: the reply names it and says how to start it.
    const std::string address = server->baseUrl();
    server.reset();
    send(app, "And peppers");
    ASSERT_TRUE(app.waitFor(
        [&] { return replyCount(app) == 2 && lastReply(app).first != "streaming"; }, 60s))
        << app.describeShown();
    EXPECT_TRUE(lastReply(app).second.starts_with("Ollama is not running at " + address))
        << lastReply(app).second;
}

TEST(OwnServerJourney, SavingAServerChatsSettingsKeepsItOnTheServer) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "llama3.2:3b");
    send(app, "Hello there");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).first == "complete"; }, 60s))
        << app.describeShown();

    GtkWidget* settings = app.waitForNamed("ai-chat-settings-button");
    ASSERT_NE(settings, nullptr) << app.describeShown();
    app.click(settings);
    GtkWidget* save = app.waitForText("Save");
    ASSERT_NE(save, nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("llama3.2:3b runs on your Ollama server at"))
        << "the Model section shows another model: " << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return gtk_widget_is_sensitive(save); }));
    app.click(save);
    ASSERT_TRUE(app.waitFor([&] { return app.findText("Save") == nullptr; }));

    const std::size_t before = server->chatRequests().size();
    EXPECT_FALSE(setupShown(app)) << "the chat left its server model";
    send(app, "Once more");
    EXPECT_TRUE(app.waitFor([&] { return server->chatRequests().size() > before; }, 60s))
        << app.describeShown();
    EXPECT_EQ(server->chatRequests().back().value("model", ""), "llama3.2:3b");
}

}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {

// The open chat's "Chat options" menu, opened by its button; the entries' texts as shown.
GtkWidget* openChatOptions(JourneyApp& app) {
    GtkWidget* options = app.waitForNamed("ai-chat-options-button");
    EXPECT_NE(options, nullptr) << app.describeShown();
    if (options == nullptr) {
        return nullptr;
    }
    app.click(options);
    return app.waitForText("Rename chat");
}

TEST(ChatOptionsJourney, TheHeaderMenuRenamesAndOffersPinOrUnpinByState) {
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    send(app, "Hello there");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).first == "complete"; }, 60s))
        << app.describeShown();

    ASSERT_NE(openChatOptions(app), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Pin chat"), nullptr);
    EXPECT_EQ(app.findText("Unpin chat"), nullptr) << "an unpinned chat offers only Pin";
    app.click(app.findText("Pin chat"));
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT count(*) FROM ai_chats WHERE pinned_at IS NOT NULL") == "1";
    }));

    // Once the list has the pin, the menu offers Unpin alone.
    ASSERT_TRUE(app.waitFor([&] {
        if (openChatOptions(app) == nullptr) {
            return false;
        }
        if (app.findText("Unpin chat") != nullptr) {
            return true;
        }
        app.keys({GDK_KEY_Escape});
        return false;
    })) << app.describeShown();
    EXPECT_EQ(app.findText("Pin chat"), nullptr);

    app.click(app.findText("Rename chat"));
    GtkWidget* rename = app.waitForText("Rename");
    ASSERT_NE(rename, nullptr) << "no rename dialog: " << app.describeShown();
    app.keys({GDK_KEY_Control_L, GDK_KEY_a});
    app.type("Garden questions");
    app.click(rename);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT title FROM ai_chats WHERE deleted = 0") == "Garden questions";
    })) << app.queryValue("SELECT title FROM ai_chats").value_or("(none)");
}

}  // namespace
}  // namespace kestrova::journeys

namespace kestrova::journeys {
namespace {

TEST(PaletteSetupJourney, SetUpLocalAiSetsTheOpenChatsModel) {
    const StandInGraphicsCard card;
    auto server = serverWithTwoModels();
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    chooseServerModel(app, server->baseUrl(), "qwen3:4b");
    ASSERT_TRUE(app.waitFor([&] { return !setupShown(app); })) << app.describeShown();

    ASSERT_TRUE(runPaletteCommand(app, "local ai", "Set up local AI")) << app.describeShown();
    GtkWidget* choose = app.waitForText("Choose local AI");
    ASSERT_NE(choose, nullptr) << app.describeShown();
    app.click(choose);
    // A model the stand-in card can run, other than the one the wizard shows first.
    GtkWidget* model = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        const auto cards = app.findAll([](GtkWidget* w) {
            return GTK_IS_RADIO_BUTTON(w) && gtk_widget_is_sensitive(w) &&
                   !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
        });
        model = cards.empty() ? nullptr : cards.back();
        return model != nullptr;
    })) << "no model the card can run: "
        << app.describeShown();
    app.click(model);
    // The chat shown beside it takes the model (not yet downloaded: its setup shows).
    EXPECT_TRUE(app.waitFor([&] { return setupShown(app); }))
        << "the open chat kept its own server's model";
}

}  // namespace
}  // namespace kestrova::journeys
