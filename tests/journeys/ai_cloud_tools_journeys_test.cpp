// The cloud model's function calls, typed with real keys against the backend stand-in's relay:
// with Labs "Food nutrition" on, a food lookup sent with an argument the function does not have
// goes back to the model as a call to correct, and the chat answers the next question.
#include <gtest/gtest.h>

#include <string>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"
#include "standin_backend.h"

// A namespace of its own: the journeys build as one unit, beside other files' helpers.
namespace kestrova::journeys::cloud_tools {
namespace {

std::size_t replyCount(const JourneyApp& app) {
    return std::stoul(
        app.queryValue(
               "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0")
            .value_or("0"));
}

// A Settings switch, found by its title (its tooltip).
GtkWidget* settingsSwitch(const JourneyApp& app, const std::string& title) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_SWITCH(w)) {
            return false;
        }
        g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
        return tip != nullptr && title == tip;
    });
}

// The end of what the relay received, for a failure's message.
std::string tail(const std::string& sent) {
    return sent.size() > 3000 ? sent.substr(sent.size() - 3000) : sent;
}

// Each request the relay received, by the start of its instruction.
std::string requestSummary(const standin::StandinBackend& backend) {
    std::string out;
    for (const auto& request : backend.receivedAiRequests()) {
        const std::size_t at = request.body.find("system_instruction");
        out += "\n- " + request.body.substr(at == std::string::npos ? 0 : at, 90);
    }
    return out;
}

bool answered(JourneyApp& app, std::size_t replies, const std::string& text) {
    return app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == replies && r.status == "complete" && r.content == text;
        },
        60s);
}

TEST(CloudToolsJourney, AFoodLookupWithAnUnknownArgumentIsSentBackToCorrect) {
    ForgetSecretsAfterJourney forgetAtEnd;
    standin::StandinBackend backend;
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetAppSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, "food@example.com", "correct horse"));
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();

    // Settings › General › Labs: "Food nutrition" on.
    ASSERT_NE(app.waitForNamed("desktop-sidebar-settings"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-settings"));
    GtkWidget* general = app.waitForText("General");
    ASSERT_NE(general, nullptr) << app.describeShown();
    app.click(general);
    GtkWidget* food = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        food = settingsSwitch(app, "Food nutrition");
        return food != nullptr && gtk_widget_is_sensitive(food);
    })) << app.describeShown();
    scrollIntoView(food);
    app.pump(300ms);
    app.click(food);
    ASSERT_TRUE(app.waitFor([&] { return gtk_switch_get_active(GTK_SWITCH(food)); }));
    const auto settingsGone = [&] {
        return app.findNamed("DesktopSettingsOverlayScreen") == nullptr && homeOnTop(app);
    };
    for (int i = 0; i < 3 && !settingsGone(); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor(settingsGone, 3s);
    }
    ASSERT_TRUE(settingsGone()) << app.describeShown();

    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Email", "food@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Sign In"));
    ASSERT_NE(app.waitForNamed("legal-accept", 20s), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("legal-accept") == nullptr; }));
    for (int i = 0; i < 4 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }
    if (app.findNamed("home-chat-column") == nullptr) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    }
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "GPT-6 Sarvo"));

    // The model looks a food up with an argument of its own making, then answers.
    backend.queueAiReply(
        {.events = {standin::aiStatusEvent("r1"),
                    standin::aiToolCallEvent(
                        "call-1", "food_nutrition",
                        R"({"items":[{"food_id":"A001","amount":150}],"portion_size":"large"})"),
                    standin::aiCompletionEvent(40, 6)}});
    backend.queueAiReply(
        {.events = {standin::aiStatusEvent("r2"), standin::aiTextEvent("Amaranth, looked up."),
                    standin::aiCompletionEvent(80, 4)}});
    const std::size_t asked = backend.receivedAiRequests().size();
    send(app, "How much protein is in 150 g of amaranth");
    ASSERT_NE(app.waitForText("GPT-6 Sarvo runs in the cloud", 20s), nullptr)
        << "no cloud AI notice: " << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Agree"));
    ASSERT_TRUE(answered(app, 1, "Amaranth, looked up."))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Amaranth, looked up."); }, 10s))
        << app.describeShown();

    // What the model was told of its call: to correct it, naming the argument; the lookup
    // itself never ran, so no nutrients came back.
    const auto requests = backend.receivedAiRequests();
    std::string sent;
    for (std::size_t i = asked; i < requests.size(); ++i) {
        sent += requests[i].body + "\n";
    }
    EXPECT_NE(sent.find("food_nutrition"), std::string::npos) << "the lookup was not offered";
    EXPECT_NE(sent.find("invalid_arguments"), std::string::npos) << tail(sent);
    EXPECT_NE(sent.find("Unknown argument"), std::string::npos) << tail(sent);
    EXPECT_EQ(sent.find("IFCT 2017, snapshot"), std::string::npos)
        << "the lookup ran with an argument it does not have";

    // The next question is answered as usual. The chat's title and the conversation's
    // background review ask the relay too, at times of their own, so the answer is queued for
    // each of them.
    for (int i = 0; i < 3; ++i) {
        backend.queueAiReply(
            {.events = {standin::aiStatusEvent("r3-" + std::to_string(i)),
                        standin::aiTextEvent("About 21 g."), standin::aiCompletionEvent(90, 3)}});
    }
    sendOnceFree(app, "And in 100 g");
    EXPECT_TRUE(answered(app, 2, "About 21 g."))
        << lastReply(app).status << ": " << lastReply(app).content << requestSummary(backend);
}

}  // namespace
}  // namespace kestrova::journeys::cloud_tools
