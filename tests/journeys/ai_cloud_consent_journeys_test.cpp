// Cloud AI for a signed-in user who has not accepted the sync terms: the cloud AI notice is the
// gate of the chat's cloud model, the terms are the gate of sync.
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <libsoup/soup.h>

#include <string>

#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_backend.h"

namespace kestrova::journeys {
namespace {

// Every secret the app keeps lives in the desktop keyring under its application's name: the
// journey starts and ends signed out.
void forgetKeyringSecrets() {
    static const SecretSchema kSchema = {"app.kestrova.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    g_autoptr(GError) error = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &error, "application", "app.kestrova", nullptr);
}

// Whether the composer's model menu offers the cloud model (its entry names where it runs).
bool menuOffersTheCloudModel(JourneyApp& app) {
    GtkWidget* bar = app.waitForText("AI for the next question");
    if (bar == nullptr) {
        return false;
    }
    app.click(bar);
    const bool offered = app.waitForText("Processed in the cloud by OpenAI", 5s) != nullptr;
    app.keys({GDK_KEY_Escape});
    return offered;
}

// The cloud AI notice is what lets a chat go to the cloud: a user signed in who put the sync
// terms off agrees to the notice and gets the cloud reply, with the cloud models offered; the
// sync terms are for sync alone.
TEST(CloudConsentJourney, AgreeingToTheCloudNoticeIsEnoughWithoutTheSyncTerms) {
    struct Forget {
        ~Forget() { forgetKeyringSecrets(); }
    } forgetAtEnd;
    standin::StandinBackend backend;
    for (int i = 0; i < 4; ++i) {
        standin::AiGenerateReply reply;
        reply.events = {standin::aiStatusEvent("r" + std::to_string(i)),
                        standin::aiTextEvent("Hello from the cloud."),
                        standin::aiCompletionEvent(60, 4)};
        backend.queueAiReply(reply);
    }
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetKeyringSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, "cloud@example.com", "correct horse"));
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Email", "cloud@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Password", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Sign In"));
    // The sync terms come up after the sign-in: put off.
    ASSERT_NE(app.waitForNamed("legal-accept", 20s), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("legal-accept") == nullptr; }));
    for (int i = 0; i < 4 && !homeOnTop(app); ++i) {
        app.keys({GDK_KEY_Escape});
        app.waitFor([&] { return homeOnTop(app); }, 2s);
    }

    app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
    // The chat's setup offers the cloud model; the chat takes it.
    ASSERT_NO_FATAL_FAILURE(pressText(app, "GPT-6 Sarvo"));
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    app.type("Hello there");
    app.keys({GDK_KEY_Return});
    ASSERT_NE(app.waitForText("GPT-6 Sarvo runs in the cloud", 20s), nullptr)
        << "no cloud AI notice: " << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Agree"));
    EXPECT_EQ(app.findNamed("legal-accept"), nullptr) << "the sync terms were asked for the chat";
    const auto reply = [&] {
        return app
            .queryValue(
                "SELECT status || ':' || content FROM ai_chat_messages WHERE role = "
                "'assistant' ORDER BY id DESC LIMIT 1")
            .value_or("");
    };
    EXPECT_TRUE(app.waitFor([&] { return reply() == "complete:Hello from the cloud."; }, 60s))
        << reply() << app.describeShown();
    EXPECT_FALSE(backend.receivedAiRequests().empty()) << "nothing reached the relay";
    EXPECT_TRUE(menuOffersTheCloudModel(app)) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
