// The chat's cloud model against a relay that misbehaves, typed with real keys: an error page in
// place of the stream, events that are not JSON, a stream cut off mid-answer and the backend out
// of reach. Each reply ends as an error said in words, the question stays in the chat, and a
// retry once the backend is back answers. Without an account the cloud model says what it needs.
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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
    ForgetSecretsAfterJourney forgetAtEnd;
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
    // A gateway's error page: the service is away, the account's approval and plan are fine.
    const std::string away =
        "GPT-6 Sarvo is unavailable right now. Pick on-device AI to keep chatting.";
    faults.push_back({"What does the gateway say",
                      {.status = 502, .body = "<html><body>Bad gateway</body></html>"},
                      away});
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
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, away); }, 5s)) << app.describeShown();
    EXPECT_FALSE(chatShows(app, "Check cloud AI approval")) << app.describeShown();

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

// Signs in to the stand-in's account from the app (the terms left for later) and picks the cloud
// model in the chat column.
void signInAndChooseTheCloudModel(JourneyApp& app, const std::string& email) {
    app.laterStart({"kestrova://cloud-auth"});
    ASSERT_NO_FATAL_FAILURE(typeIntoEntry(app, "Email", email));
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
}

// Sends the question once the chat is free, agreeing to the cloud notice when it is asked.
void sendToTheCloud(JourneyApp& app, const std::string& question) {
    sendOnceFree(app, question);
    const auto asked = [&] {
        return app.queryValue(
                   "SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND "
                   "deleted = 0 AND content = '" +
                   question + "'") == "1";
    };
    ASSERT_TRUE(app.waitFor(
        [&] { return asked() || app.findText("GPT-6 Sarvo runs in the cloud") != nullptr; }, 20s))
        << app.describeShown();
    if (!asked()) {
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Agree"));
        ASSERT_TRUE(app.waitFor(asked, 20s)) << app.describeShown();
    }
}

// A cloud reply cut while it streams (the app killed, or quit with Ctrl+Q, which saves it for the
// next start), the app started again on the same profile, and the user's next step: discarding
// the interrupted run, regenerating the reply, or asking on. The cut falls while the model writes,
// which a start does not take up by itself: the reply ends stopped with what arrived and the
// notice offers a new one; the next reply arrives whole and is stored finished.
enum class NextStep { discard, regenerate, ask };

struct CutCase {
    ReplyCut cut;
    NextStep next;
};

std::string caseName(const ::testing::TestParamInfo<CutCase>& info) {
    const std::string cut = info.param.cut == ReplyCut::kill ? "Killed" : "Quit";
    switch (info.param.next) {
        case NextStep::discard:
            return cut + "ThenDiscarded";
        case NextStep::regenerate:
            return cut + "ThenRegenerated";
        case NextStep::ask:
            return cut + "ThenAskedOn";
    }
    return cut;
}

constexpr const char* kCutQuestion = "Tell me about tomatoes";
constexpr const char* kWhole = "The cloud answers whole.";

std::size_t count(const JourneyApp& app, const std::string& sql) {
    return std::stoul(app.queryValue(sql).value_or("0"));
}

class CloudCutReplyJourney : public ::testing::TestWithParam<CutCase> {};

TEST_P(CloudCutReplyJourney, TheNextReplyAfterACutReplyArrivesWholeAndEnds) {
    const CutCase c = GetParam();
    const std::string email = "cut@example.com";
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(signInAndChooseTheCloudModel(app, email));
        ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, kCutQuestion));
        cutTheStreamingReply(app, c.cut, "Slowly.");
        return;
    }
    ForgetSecretsAfterJourney forgetAtEnd;
    standin::StandinBackend backend;
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetAppSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, email, "correct horse"));
    standin::AiGenerateReply slow;
    slow.events.push_back(standin::aiStatusEvent("slow"));
    for (int i = 0; i < 60; ++i) {
        slow.events.push_back(standin::aiTextEvent("Slowly. "));
    }
    slow.events.push_back(standin::aiCompletionEvent(10, 60));
    slow.gap = 300ms;
    backend.queueAiReply(slow);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    ASSERT_TRUE(runCutFirstStart(profile.path, c.cut))
        << "the first start did not end as cut (its output is above)";
    // Whole answers from here on (the chat's naming takes one too).
    for (int i = 0; i < 4; ++i) {
        backend.queueAiReply(
            {.events = {standin::aiStatusEvent("whole" + std::to_string(i)),
                        standin::aiTextEvent(kWhole), standin::aiCompletionEvent(10, 4)}});
    }

    JourneyOptions options;
    options.profile = profile.path;
    // The chat column was open at the cut: it is open again, in the list's room.
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    if (app.waitForNamed("legal-accept", 5s) != nullptr) {
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
    }
    if (app.findNamed("home-chat-column") == nullptr) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    }
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
    GtkWidget* asked = app.waitForText(kCutQuestion, 20s);
    ASSERT_NE(asked, nullptr) << app.describeShown();
    // The recent chats may show in its place: the chat's row opens it.
    if (app.findText("Search chats") != nullptr) {
        app.click(asked);
        ASSERT_TRUE(app.waitFor([&] { return app.findText("Search chats") == nullptr; }))
            << app.describeShown();
    }
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "cancelled" && r.content.starts_with("Slowly.");
        },
        20s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_NE(app.waitForText("Stopped"), nullptr) << app.describeShown();
    // Cut while the model wrote: nothing to take up again by itself, with a quit as with a kill.
    EXPECT_EQ(app.queryValue("SELECT json_extract(checkpoint_json, '$.executionState.phase') "
                             "FROM ai_turn_checkpoints ORDER BY created_at LIMIT 1"),
              "model_streaming");
    EXPECT_NE(app.waitForText("This reply was interrupted while generating. You can generate a "
                              "new reply."),
              nullptr)
        << app.describeShown();
    EXPECT_NE(app.waitForText("Discard interrupted run"), nullptr) << app.describeShown();
    EXPECT_NE(app.waitForText("Regenerate"), nullptr) << app.describeShown();
    EXPECT_EQ(savedWrites(app, "app_closed"), c.cut == ReplyCut::quit ? 1u : 0u);
    const std::string unfinished =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN ('completed', "
        "'cancelled', 'failed')";

    const std::size_t replies = replyCount(app);
    const auto answered = [&] {
        const Reply r = lastReply(app);
        return r.status == "complete" && r.content == kWhole;
    };
    switch (c.next) {
        case NextStep::discard:
            ASSERT_NO_FATAL_FAILURE(pressText(app, "Discard interrupted run"));
            EXPECT_TRUE(app.waitFor(
                [&] { return app.findText("Discard interrupted run") == nullptr; }, 20s))
                << app.describeShown();
            ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, "And peppers"));
            EXPECT_TRUE(waitForEnd(app, replies + 1)) << app.describeShown();
            break;
        case NextStep::regenerate:
            ASSERT_NO_FATAL_FAILURE(pressText(app, "Regenerate"));
            EXPECT_TRUE(app.waitFor(answered, 60s))
                << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
            EXPECT_EQ(replyCount(app), replies);
            break;
        case NextStep::ask:
            ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, "And peppers"));
            EXPECT_TRUE(waitForEnd(app, replies + 1)) << app.describeShown();
            break;
    }
    EXPECT_TRUE(answered()) << lastReply(app).status << ": " << lastReply(app).content;
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, kWhole); }, 20s)) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Generating") == nullptr; }, 20s))
        << app.describeShown();
    EXPECT_EQ(count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'"), 0u);
    EXPECT_EQ(count(app, unfinished), 0u);
}

INSTANTIATE_TEST_SUITE_P(, CloudCutReplyJourney,
                         ::testing::Values(CutCase{ReplyCut::kill, NextStep::discard},
                                           CutCase{ReplyCut::kill, NextStep::regenerate},
                                           CutCase{ReplyCut::kill, NextStep::ask},
                                           CutCase{ReplyCut::quit, NextStep::discard},
                                           CutCase{ReplyCut::quit, NextStep::regenerate},
                                           CutCase{ReplyCut::quit, NextStep::ask}),
                         caseName);

// The questions the relay was asked (its warm-up calls left out).
std::size_t relayQuestions(const standin::StandinBackend& backend) {
    std::size_t n = 0;
    for (const auto& request : backend.receivedAiRequests()) {
        n += request.method == "POST" ? 1 : 0;
    }
    return n;
}

// A cloud reply cut before the model wrote anything (the relay still working on it), and the
// next start: the saved turn is at a safe point, so the start takes it up by itself, and the same
// reply arrives whole and is stored finished without the user doing anything; the next question
// is answered too.
class CloudResumedReplyJourney : public ::testing::TestWithParam<ReplyCut> {};

TEST_P(CloudResumedReplyJourney, AReplyCutBeforeTheModelWroteResumesAtTheNextStart) {
    const ReplyCut cut = GetParam();
    const std::string email = "resume@example.com";
    const std::string pending =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status = 'running' AND "
        "json_extract(checkpoint_json, '$.executionState.phase') = 'model_pending'";
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(signInAndChooseTheCloudModel(app, email));
        ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, kCutQuestion));
        // The relay has the question (the test's side says so with a file) and the saved turn
        // waits for the model.
        const std::filesystem::path asked = std::filesystem::path(first) / "relay-asked";
        ASSERT_TRUE(app.waitFor(
            [&] {
                return std::filesystem::exists(asked) && lastReply(app).status == "streaming" &&
                       count(app, pending) == 1;
            },
            60s))
            << lastReply(app).status << ": "
            << app.queryValue(
                      "SELECT json_extract(checkpoint_json, '$.executionState.phase') "
                      "FROM ai_turn_checkpoints")
                   .value_or("(no checkpoint)")
            << app.describeShown();
        if (cut == ReplyCut::kill) {
            raise(SIGKILL);
        }
        quitWithCtrlQ(app);
        EXPECT_TRUE(app.waitFor([&] { return savedWrites(app, "app_closed") == 1; }, 10s));
        return;
    }
    ForgetSecretsAfterJourney forgetAtEnd;
    standin::StandinBackend backend;
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetAppSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, email, "correct horse"));
    // The relay says it works on the reply for a long while before the model writes a word.
    standin::AiGenerateReply held;
    for (int i = 0; i < 200; ++i) {
        held.events.push_back(standin::aiStatusEvent("held" + std::to_string(i)));
    }
    held.events.push_back(standin::aiTextEvent("Too late."));
    held.events.push_back(standin::aiCompletionEvent(10, 2));
    held.gap = 300ms;
    backend.queueAiReply(held);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    {
        // Tells the first start, through a file in its profile, once the relay has its question.
        std::jthread watcher([&](std::stop_token stop) {
            while (!stop.stop_requested() && relayQuestions(backend) == 0) {
                std::this_thread::sleep_for(50ms);
            }
            if (!stop.stop_requested()) {
                std::ofstream(profile.path / "relay-asked") << "asked\n";
            }
        });
        ASSERT_TRUE(runCutFirstStart(profile.path, cut))
            << "the first start did not end as cut (its output is above)";
    }
    ASSERT_EQ(relayQuestions(backend), 1u);
    for (int i = 0; i < 4; ++i) {
        backend.queueAiReply(
            {.events = {standin::aiStatusEvent("whole" + std::to_string(i)),
                        standin::aiTextEvent(kWhole), standin::aiCompletionEvent(10, 4)}});
    }
    const std::string replyId =
        "SELECT id FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0";

    JourneyOptions options;
    options.profile = profile.path;
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::optional<std::string> cutReply = app.queryValue(replyId);
    ASSERT_TRUE(cutReply.has_value());
    if (app.waitForNamed("legal-accept", 5s) != nullptr) {
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
    }
    // Nobody presses anything: the same reply row is finished with the whole answer.
    const auto answered = [&] {
        const Reply r = lastReply(app);
        return r.status == "complete" && r.content == kWhole;
    };
    EXPECT_TRUE(app.waitFor(answered, 60s))
        << lastReply(app).status << ": " << lastReply(app).content << "; saved turn: "
        << app.queryValue(
                  "SELECT status || ' / ' || ifnull(json_extract(checkpoint_json, "
                  "'$.runnerState.recoveryReason'), '-') || ' / ' || "
                  "ifnull(lease_owner_id, '-') FROM ai_turn_checkpoints")
               .value_or("(no checkpoint)")
        << "; relay asked " << relayQuestions(backend) << " times" << app.describeShown();
    EXPECT_EQ(replyCount(app), 1u);
    EXPECT_EQ(app.queryValue(replyId), cutReply);
    const std::string unfinished =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN ('completed', "
        "'cancelled', 'failed')";
    EXPECT_EQ(count(app, unfinished), 0u);

    if (app.findNamed("home-chat-column") == nullptr) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_j});
    }
    ASSERT_NE(app.waitForNamed("home-chat-column"), nullptr) << app.describeShown();
    // The recent chats may show in its place, the chat named by now: its row opens it.
    if (app.findText("Search chats") != nullptr) {
        const auto isRow = [](GtkWidget* w) {
            if (!GTK_IS_LIST_BOX_ROW(w)) {
                return false;
            }
            for (GtkWidget* up = w; up != nullptr; up = gtk_widget_get_parent(up)) {
                if (std::string(gtk_widget_get_name(up)) == "ai-chat-panel") {
                    return true;
                }
            }
            return false;
        };
        GtkWidget* row =
            app.waitFor([&] { return app.find(isRow) != nullptr; }) ? app.find(isRow) : nullptr;
        ASSERT_NE(row, nullptr) << app.describeShown();
        app.click(row);
        ASSERT_TRUE(app.waitFor([&] { return app.findText("Search chats") == nullptr; }))
            << app.describeShown();
    }
    EXPECT_NE(app.waitForText(kCutQuestion, 20s), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, kWhole); }, 20s)) << app.describeShown();
    EXPECT_EQ(app.findText("Discard interrupted run"), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, "And peppers"));
    EXPECT_TRUE(waitForEnd(app, 2)) << app.describeShown();
    EXPECT_EQ(lastReply(app).status, "complete") << lastReply(app).content;
    EXPECT_EQ(count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'"), 0u);
    EXPECT_EQ(count(app, unfinished), 0u);
}

INSTANTIATE_TEST_SUITE_P(, CloudResumedReplyJourney,
                         ::testing::Values(ReplyCut::kill, ReplyCut::quit),
                         [](const ::testing::TestParamInfo<ReplyCut>& info) {
                             return std::string(info.param == ReplyCut::kill ? "Killed" : "Quit");
                         });

// The session's keyring held still (its daemon stopped, then let go on): the app cannot read its
// account until then, as on a start whose keyring answers late.
class HeldKeyring {
  public:
    HeldKeyring() {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (bus == nullptr) {
            return;
        }
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            return;
        }
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        if (pid != 0 && kill(static_cast<pid_t>(pid), SIGSTOP) == 0) {
            pid_ = static_cast<pid_t>(pid);
        }
    }
    ~HeldKeyring() { release(); }
    HeldKeyring(const HeldKeyring&) = delete;
    HeldKeyring& operator=(const HeldKeyring&) = delete;

    bool held() const { return pid_ != 0; }
    void release() {
        if (pid_ != 0) {
            kill(pid_, SIGCONT);
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
};

// A cloud reply cut at a safe point (the relay still working on it), and a next start whose
// account is read only after the start looked at the saved reply: until the account is known the
// reply asks to sign in; once it is, the reply goes on by itself, as on a start that read the
// account in time, and is answered whole, once, stored finished.
TEST(CloudRecoveryJourney, AReplyFoundBeforeTheAccountWasReadGoesOnByItselfOnceItIs) {
    const std::string email = "late@example.com";
    const std::string signIn = "Sign in to the account that started this reply to resume it.";
    const std::string ready = "This reply was interrupted. Its saved work is ready to resume.";
    const std::string pending =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status = 'running' AND "
        "json_extract(checkpoint_json, '$.executionState.phase') = 'model_pending'";
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(signInAndChooseTheCloudModel(app, email));
        ASSERT_NO_FATAL_FAILURE(sendToTheCloud(app, kCutQuestion));
        const std::filesystem::path asked = std::filesystem::path(first) / "relay-asked";
        ASSERT_TRUE(app.waitFor(
            [&] {
                return std::filesystem::exists(asked) && lastReply(app).status == "streaming" &&
                       count(app, pending) == 1;
            },
            60s))
            << lastReply(app).status << app.describeShown();
        raise(SIGKILL);
    }
    ForgetSecretsAfterJourney forgetAtEnd;
    standin::StandinBackend backend;
    g_setenv("KESTROVA_BACKEND_URL", backend.baseUrl().c_str(), TRUE);
    g_setenv("KESTROVA_BACKEND_KEY", backend.publicKey().c_str(), TRUE);
    forgetAppSecrets();
    ASSERT_NO_FATAL_FAILURE(makeAccount(backend, email, "correct horse"));
    standin::AiGenerateReply held;
    for (int i = 0; i < 200; ++i) {
        held.events.push_back(standin::aiStatusEvent("held" + std::to_string(i)));
    }
    held.events.push_back(standin::aiTextEvent("Too late."));
    held.events.push_back(standin::aiCompletionEvent(10, 2));
    held.gap = 300ms;
    backend.queueAiReply(held);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    {
        std::jthread watcher([&](std::stop_token stop) {
            while (!stop.stop_requested() && relayQuestions(backend) == 0) {
                std::this_thread::sleep_for(50ms);
            }
            if (!stop.stop_requested()) {
                std::ofstream(profile.path / "relay-asked") << "asked\n";
            }
        });
        ASSERT_TRUE(runCutFirstStart(profile.path, ReplyCut::kill))
            << "the first start did not end as cut (its output is above)";
    }
    for (int i = 0; i < 4; ++i) {
        backend.queueAiReply(
            {.events = {standin::aiStatusEvent("whole" + std::to_string(i)),
                        standin::aiTextEvent(kWhole), standin::aiCompletionEvent(10, 4)}});
    }

    HeldKeyring keyring;
    ASSERT_TRUE(keyring.held()) << "the session's keyring could not be held";
    JourneyOptions options;
    options.profile = profile.path;
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    // The start judged the saved reply before it knew the account (the chat meanwhile offers its
    // setup: no model answers without the account).
    EXPECT_TRUE(app.waitFor(
        [&] {
            return count(app,
                         "SELECT count(*) FROM ai_turn_checkpoints WHERE status = 'needsAction' "
                         "AND json_extract(checkpoint_json, '$.runnerState.recoveryReason') = '" +
                             signIn + "'") == 1;
        },
        20s))
        << app.queryValue("SELECT status FROM ai_turn_checkpoints").value_or("(none)")
        << app.describeShown();
    keyring.release();
    if (app.waitForNamed("legal-accept", 10s) != nullptr) {
        ASSERT_NO_FATAL_FAILURE(pressText(app, "Not now"));
    }
    // Signed in after all: the reply is answered without anything pressed.
    const auto answered = [&] {
        const Reply r = lastReply(app);
        return r.status == "complete" && r.content == kWhole;
    };
    EXPECT_TRUE(app.waitFor(answered, 60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(replyCount(app), 1u);
    // The recent chats may show in the chat's place, the chat named by its answer by now.
    if (app.findText("Search chats") != nullptr) {
        const auto isRow = [](GtkWidget* w) {
            if (!GTK_IS_LIST_BOX_ROW(w)) {
                return false;
            }
            for (GtkWidget* up = w; up != nullptr; up = gtk_widget_get_parent(up)) {
                if (std::string(gtk_widget_get_name(up)) == "ai-chat-panel") {
                    return true;
                }
            }
            return false;
        };
        GtkWidget* row =
            app.waitFor([&] { return app.find(isRow) != nullptr; }) ? app.find(isRow) : nullptr;
        ASSERT_NE(row, nullptr) << app.describeShown();
        app.click(row);
        ASSERT_TRUE(app.waitFor([&] { return app.findText("Search chats") == nullptr; }))
            << app.describeShown();
    }
    EXPECT_NE(app.waitForText(kCutQuestion, 20s), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, kWhole); }, 20s)) << app.describeShown();
    for (const std::string& cut : {signIn, ready, std::string("Resume")}) {
        EXPECT_TRUE(app.waitFor([&] { return app.findText(cut) == nullptr; }, 20s))
            << cut << app.describeShown();
    }
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN ('completed', "
                    "'cancelled', 'failed')"),
              0u);
    EXPECT_EQ(count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'"), 0u);
}

}  // namespace
}  // namespace kestrova::journeys::cloud_faults
