// The chat's cloud model against a relay that misbehaves, typed with real keys: an error page in
// place of the stream, events that are not JSON, a stream cut off mid-answer and the backend out
// of reach. Each reply ends as an error said in words, the question stays in the chat, and a
// retry once the backend is back answers. Without an account the cloud model says what it needs.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/sync_steps.h"
#include "standin_backend.h"

// A namespace of its own: the journeys build as one unit, beside other files' helpers.
namespace kestrova::journeys::cloud_faults {
namespace {

std::size_t replyCount(const JourneyApp& app) {
    return std::stoul(
        app.queryValue(
               "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0")
            .value_or("0"));
}

bool waitForEnd(JourneyApp& app, std::size_t replies) {
    return app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == replies && !r.status.empty() && r.status != "streaming";
        },
        60s);
}

// The text of the chat's message field.
std::string fieldText(JourneyApp& app) {
    GtkWidget* field = app.find([](GtkWidget* w) {
        AtkObject* accessible = gtk_widget_get_accessible(w);
        const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
        return GTK_IS_TEXT_VIEW(w) && name != nullptr && std::string(name) == "Message…";
    });
    if (field == nullptr) {
        return "(no field)";
    }
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text;
}

void expectQuestionKept(JourneyApp& app, const std::string& question) {
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND "
                             "deleted = 0 AND content = '" +
                             question + "'"),
              "1")
        << question;
    EXPECT_TRUE(app.waitFor([&] { return app.findText(question) != nullptr; }, 5s))
        << "the question left the chat: " << question << app.describeShown();
}

TEST(CloudFaultsJourney, ARelayThatMisbehavesEndsInWordsAndTheRetryAnswers) {
    struct Forget {
        ~Forget() { forgetAppSecrets(); }
    } forgetAtEnd;
    standin::StandinBackend backend;
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetAppSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, "faults@example.com", "correct horse"));
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();

    // Without an account the chat's setup offers no cloud model, only what runs elsewhere.
    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
    ASSERT_NE(app.waitForText("Ollama server address"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("GPT-6 Sarvo"), nullptr) << "a cloud model offered without an account";

    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Email", "faults@example.com"));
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

    struct Fault {
        const char* question;
        standin::AiGenerateReply reply;
        std::string said;  // how the reply starts
    };
    const std::string unfinished =
        "GPT-6 Sarvo could not finish this reply. Try again, or switch to an on-device option.";
    std::vector<Fault> faults;
    faults.push_back({"What does the gateway say",
                      {.status = 502, .body = "<html><body>Bad gateway</body></html>"},
                      "GPT-6 Sarvo is not available right now."});
    faults.push_back({"What does junk say",
                      {.events = {standin::aiStatusEvent("r1"), "not json at all",
                                  standin::aiCompletionEvent(10, 2)}},
                      unfinished});
    faults.push_back(
        {"Where do tomatoes grow",
         {.events = {standin::aiStatusEvent("r2"), standin::aiTextEvent("Tomatoes "),
                     standin::aiTextEvent("like warm"), standin::aiCompletionEvent(10, 2)},
          .cutAfter = 3},
         "Tomatoes like warm\n\n"});
    faults.push_back({"What does nothing say",
                      {.events = {standin::aiStatusEvent("r3"), standin::aiCompletionEvent(10, 0)}},
                      unfinished});
    bool agreed = false;
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.question);
        backend.queueAiReply(fault.reply);
        const std::size_t before = replyCount(app);
        EXPECT_TRUE(app.waitFor([&] { return app.findText("Stop") == nullptr; }, 20s));
        send(app, fault.question);
        if (!agreed) {
            ASSERT_NE(app.waitForText("GPT-6 Sarvo runs in the cloud", 20s), nullptr)
                << "no cloud AI notice: " << app.describeShown();
            ASSERT_NO_FATAL_FAILURE(pressText(app, "Agree"));
            agreed = true;
        }
        EXPECT_TRUE(waitForEnd(app, before + 1)) << app.describeShown();
        const Reply reply = lastReply(app);
        EXPECT_EQ(reply.status, "error") << reply.content;
        EXPECT_TRUE(reply.content.starts_with(fault.said)) << reply.content;
        expectQuestionKept(app, fault.question);
    }

    // The backend out of reach: the question is kept, in the chat or in the field (the cloud
    // notice asked again while the approval cannot be read), and goes once the backend is back.
    auto switches = backend.switches();
    switches.down = true;
    backend.setSwitches(switches);
    const std::string question = "Is the cloud there";
    const std::size_t before = replyCount(app);
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Stop") == nullptr; }, 20s));
    send(app, question);
    const auto ended = [&] {
        const Reply r = lastReply(app);
        return replyCount(app) == before + 1 && !r.status.empty() && r.status != "streaming";
    };
    ASSERT_TRUE(app.waitFor(
        [&] { return ended() || app.findText("GPT-6 Sarvo runs in the cloud") != nullptr; }, 60s))
        << app.describeShown();
    switches.down = false;
    backend.setSwitches(switches);
    for (int i = 0; i < 2; ++i) {
        backend.queueAiReply({.events = {standin::aiStatusEvent("back" + std::to_string(i)),
                                         standin::aiTextEvent("The cloud is back."),
                                         standin::aiCompletionEvent(10, 4)}});
    }
    if (!ended()) {
        EXPECT_EQ(fieldText(app), question) << "the question left the field";
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
        GtkWidget* field = app.waitForText("Message…");
        ASSERT_NE(field, nullptr);
        app.click(field);
        app.keys({GDK_KEY_End});
        app.keys({GDK_KEY_Return});
    } else {
        EXPECT_EQ(lastReply(app).status, "error") << lastReply(app).content;
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Retry answer"));
    }
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == before + 1 && r.status == "complete" &&
                   r.content == "The cloud is back.";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    expectQuestionKept(app, question);
}

}  // namespace
}  // namespace kestrova::journeys::cloud_faults
