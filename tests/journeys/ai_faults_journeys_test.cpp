// The chat against servers that misbehave, typed with real keys: the user's own Ollama server
// answering an error status, junk, JSON of another shape, a reply cut off, slowly, or not at all,
// and a model list that cannot be read. Each question stays in the chat, its reply ends as an
// error said in words (never an empty or finished reply), a retry once the server is back
// answers, and the rest of the app goes on meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "journeys/ai_steps.h"
#include "journeys/full_disk.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_ollama.h"

// A namespace of its own: the journeys build as one unit, beside other files' helpers.
namespace kestrova::journeys::ollama_faults {
namespace {

// A reply that streams "Slowly. " `pieces` times, `gap` apart, then ends.
standin::OllamaChatScript slowReply(int pieces, std::chrono::milliseconds gap) {
    standin::OllamaChatScript slow;
    for (int i = 0; i < pieces; ++i) {
        slow.lines.push_back(standin::ollamaContentLine("Slowly. "));
    }
    slow.lines.push_back(standin::ollamaDoneLine());
    slow.delayBetweenLines = gap;
    return slow;
}

using Json = nlohmann::json;

constexpr const char* kModel = "llama3.2:3b";

void addTheModel(standin::StandinOllama& server) {
    server.addModel(
        kModel, 2000000000,
        {{"details", {{"parameter_size", "3.2B"}, {"quantization_level", "Q4_K_M"}}},
         {"model_info", {{"general.architecture", "llama"}, {"llama.context_length", 8192}}},
         {"capabilities", Json::array({"completion"})}});
}

std::size_t count(const JourneyApp& app, const std::string& sql) {
    return std::stoul(app.queryValue(sql).value_or("0"));
}

std::size_t replyCount(const JourneyApp& app) {
    return count(app,
                 "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0");
}

// Sends the question once the chat is free, as the user does who sees it still answering (a
// reply stored a moment ago may still read as running, and Enter then stops it), and waits until
// its reply no longer streams.
void sendWhenFree(JourneyApp& app, const std::string& question) {
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Stop") == nullptr; }, 20s))
        << app.describeShown();
    send(app, question);
}

Reply askAndWait(JourneyApp& app, const std::string& question) {
    const std::size_t before = replyCount(app);
    sendWhenFree(app, question);
    const bool ended = app.waitFor(
        [&] {
            return replyCount(app) == before + 1 && lastReply(app).status != "streaming" &&
                   !lastReply(app).status.empty();
        },
        60s);
    EXPECT_TRUE(ended) << question << ": the reply never ended. " << app.describeShown();
    return lastReply(app);
}

// The question as the user sent it: stored, and shown in the chat.
void expectQuestionKept(JourneyApp& app, const std::string& question) {
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND deleted = 0 "
                    "AND content = '" +
                        question + "'"),
              1u)
        << question;
    EXPECT_TRUE(app.waitFor([&] { return app.findText(question) != nullptr; }, 5s))
        << "the question left the chat: " << question << app.describeShown();
}

// Presses "Retry answer" on the newest reply.
void retryTheLastReply(JourneyApp& app) {
    std::vector<GtkWidget*> retries;
    ASSERT_TRUE(app.waitFor([&] {
        retries = app.findAll([](GtkWidget* w) {
            g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
            return GTK_IS_BUTTON(w) && tip != nullptr && std::string(tip) == "Retry answer" &&
                   gtk_widget_is_sensitive(w);
        });
        return !retries.empty();
    })) << "no retry offered: "
        << app.describeShown();
    scrollIntoSight(app, retries.back());
    app.click(retries.back());
}

TEST(OllamaFaultsJourney, EveryBrokenAnswerEndsInWordsAndTheQuestionStays) {
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();

    const std::string address = server->baseUrl();
    const std::string unreadable = "The server at " + address +
                                   " did not answer as Ollama does. Check that the address is "
                                   "your Ollama server's and try again.";
    const std::string cut = "Tomatoes like warm";
    struct Fault {
        const char* question;
        standin::OllamaChatScript script;
        std::string said;  // how the reply starts
    };
    const std::vector<Fault> faults = {
        {"What broke first",
         {.status = 500, .lines = {R"({"error":"model runner crashed"})"}},
         "Ollama answered 500: model runner crashed"},
        {"What broke with nothing said", {.status = 500, .lines = {}}, "Ollama answered 500."},
        {"What does a proxy page say",
         {.lines = {"<html><body>Bad gateway</body></html>"}},
         unreadable},
        {"What does another protocol say",
         {.lines = {R"({"response":"Hi there","done":false})", R"({"done":true})"}},
         unreadable},
        {"What does a list say", {.lines = {"[1, 2, 3]"}}, unreadable},
        // What arrived stays, with the failure after it: a reply that did not finish, from a
        // server that runs.
        {"Where do tomatoes grow",
         {.lines = {standin::ollamaContentLine(cut)}, .cutAfterLines = true},
         cut + "\n\nLocal AI could not finish this reply. Try again or choose a different "
               "on-device option."},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.question);
        // The turn asks first whether the notes are needed, then for the reply.
        server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
        server->queueChat(fault.script);
        const Reply reply = askAndWait(app, fault.question);
        EXPECT_EQ(reply.status, "error") << reply.content;
        EXPECT_TRUE(reply.content.starts_with(fault.said)) << reply.content;
        expectQuestionKept(app, fault.question);
    }
    // The cut reply is said as one in the chat, and nothing there calls the running server away.
    EXPECT_TRUE(
        app.waitFor([&] { return chatShows(app, "Local AI could not finish this reply."); }, 5s))
        << app.describeShown();
    EXPECT_FALSE(chatShows(app, "Ollama is not running")) << app.describeShown();

    // The failures as the chat shows them, narrow and wide (pictures to look at).
    for (const auto& [suffix, wanted] :
         {std::pair<const char*, int>{"narrow", 760}, std::pair<const char*, int>{"wide", 1400}}) {
        const int width = wanted;
        gtk_window_resize(app.window(), width, 860);
        app.waitFor(
            [&] { return gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width; }, 3s);
        app.pump(300ms);  // a deliberate hold: the chat lays itself out before its picture
        saveScreenshot(app, std::string("chat-fault-replies-") + suffix);
    }

    // The server answers again: the retry of the last one replaces its failure with the answer.
    const std::size_t replies = replyCount(app);
    ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "complete" && r.content == "Hello.";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(replyCount(app), replies);
    expectQuestionKept(app, faults.back().question);
    // And the next question is answered too.
    const Reply next = askAndWait(app, "So where do they grow");
    EXPECT_EQ(next.status, "complete") << next.content;
    EXPECT_EQ(next.content, "Hello.");
}

// The text of the chat's message field, or "(no field)".
std::string messageFieldText(JourneyApp& app) {
    GtkWidget* shown = app.find([](GtkWidget* w) {
        AtkObject* accessible = gtk_widget_get_accessible(w);
        const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
        return GTK_IS_TEXT_VIEW(w) && name != nullptr && std::string(name) == "Message…";
    });
    return shown == nullptr ? std::string("(no field)") : textOfView(shown);
}

// A question sent while the disk is full cannot be stored: it stays in the message field, the
// chat says so in words, and once there is room again Enter sends it and it is answered.
TEST(OllamaFaultsJourney, AQuestionAFullDiskCannotStoreStaysInTheFieldAndGoesOnceThereIsRoom) {
    installFullableDisk();
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();
    const Reply first = askAndWait(app, "Are you there");
    ASSERT_EQ(first.status, "complete") << first.content;

    diskFull = true;
    const std::string question = "Which seeds keep longest";
    sendWhenFree(app, question);
    EXPECT_NE(app.waitForText("Could not send this message. Please try again.", 20s), nullptr)
        << app.describeShown();
    EXPECT_EQ(messageFieldText(app), question) << "the question left the field unsent";
    diskFull = false;
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND "
                    "content = '" +
                        question + "'"),
              0u);

    // Room again: Enter sends the question kept in the field, and it is answered.
    const std::size_t replies = replyCount(app);
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == replies + 1 && r.status == "complete";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    expectQuestionKept(app, question);
}

// The disk fills while a reply streams: the reply ends at once with what arrived, said as
// paused since its work could not be saved, and nothing reads as generating; once there is room
// the stored reply is ended and its turn kept paused with that reason, without anything
// pressed, and the next question is answered and stored, with no reply left streaming.
TEST(OllamaFaultsJourney, AReplyCutByAFullDiskEndsAndTheNextQuestionIsAnsweredOnceThereIsRoom) {
    const std::string paused =
        "This reply paused because its work could not be saved. Resume when storage is "
        "available.";
    installFullableDisk();
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server->setDefaultChat(slowReply(60, 300ms));
    send(app, "Tell me about beans");
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "streaming" && r.content.starts_with("Slowly.");
        },
        30s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    diskFull = true;
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Stop") == nullptr; }, 30s))
        << "the reply went on generating on a full disk" << app.describeShown();
    EXPECT_NE(app.waitForText(paused, 20s), nullptr) << app.describeShown();
    // At once, with the disk still full: the reply reads as ended, with what arrived.
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Generating") == nullptr; }, 10s))
        << app.describeShown();
    EXPECT_TRUE(chatShows(app, "Slowly.")) << app.describeShown();
    EXPECT_EQ(lastReply(app).status, "streaming") << "the full disk took a write";
    server->setDefaultChat(std::nullopt);

    // Room again: the stored reply ends with what arrived and its turn waits, paused with the
    // reason the chat gave, nothing pressed.
    diskFull = false;
    const std::string pausedTurn =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status = 'needsAction' AND "
        "json_extract(checkpoint_json, '$.runnerState.recoveryReason') = '" +
        paused + "'";
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "cancelled" && r.content.starts_with("Slowly.") &&
                   count(app, pausedTurn) == 1;
        },
        20s))
        << lastReply(app).status << ": " << lastReply(app).content << "; saved turn: "
        << app.queryValue("SELECT status FROM ai_turn_checkpoints").value_or("(none)")
        << app.describeShown();
    EXPECT_EQ(app.findText("Generating"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText(paused), nullptr) << app.describeShown();

    const Reply next = askAndWait(app, "And peas");
    EXPECT_EQ(next.status, "complete") << next.content;
    EXPECT_EQ(next.content, "Hello.");
    expectQuestionKept(app, "And peas");
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Hello."); }, 20s)) << app.describeShown();
    EXPECT_EQ(count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'"), 0u)
        << "the cut reply was left streaming";
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN "
                    "('completed', 'cancelled', 'failed')"),
              0u);
}

// Stop and Regenerate pressed while the disk is full: neither can write, the chat says why or
// shows the reply stopped, and with room again the next question and the regenerated reply are
// answered and stored, with no reply left streaming.
TEST(OllamaFaultsJourney, StopAndRegenerateOnAFullDiskEndOnceThereIsRoom) {
    installFullableDisk();
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();
    const std::string streaming =
        "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'";

    // Regenerate on a full disk says it could not, and goes once there is room.
    const Reply first = askAndWait(app, "Are you there");
    ASSERT_EQ(first.status, "complete") << first.content;
    diskFull = true;
    ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
    EXPECT_NE(app.waitForText("Could not resend this message. Please try again.", 20s), nullptr)
        << app.describeShown();
    diskFull = false;
    ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == 1 && r.status == "complete" && r.content == "Hello.";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    expectQuestionKept(app, "Are you there");

    // The chat is named from its first exchange by now (that request would take the script
    // queued next).
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.queryValue("SELECT title FROM ai_chats") ==
                   std::optional<std::string>("Hello");
        },
        20s))
        << app.queryValue("SELECT title FROM ai_chats").value_or("(no chat)");

    // Stop on a full disk, then the next question once there is room.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server->setDefaultChat(slowReply(60, 300ms));
    sendWhenFree(app, "Tell me about beans");
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "streaming" && r.content.starts_with("Slowly.");
        },
        30s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    // The composer's Stop button (a stopped reply's steps show a stop icon of the same name).
    const auto stopButton = [&] {
        return app.find([](GtkWidget* w) {
            g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
            AtkObject* accessible = gtk_widget_get_accessible(w);
            const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
            return GTK_IS_BUTTON(w) && ((tip != nullptr && std::string(tip) == "Stop") ||
                                        (name != nullptr && std::string(name) == "Stop"));
        });
    };
    GtkWidget* stop = stopButton();
    ASSERT_NE(stop, nullptr) << app.describeShown();
    diskFull = true;
    app.click(stop);
    // Whether the stop or the first write the disk refuses ends the reply, the chat is free.
    EXPECT_TRUE(app.waitFor([&] { return stopButton() == nullptr; }, 20s)) << app.describeShown();
    server->setDefaultChat(std::nullopt);
    diskFull = false;
    const std::size_t before = replyCount(app);
    send(app, "And peas");
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == before + 1 && !r.status.empty() && r.status != "streaming";
        },
        60s))
        << app.describeShown();
    const Reply next = lastReply(app);
    EXPECT_EQ(next.status, "complete") << next.content;
    EXPECT_EQ(next.content, "Hello.");
    expectQuestionKept(app, "And peas");
    EXPECT_EQ(count(app, streaming), 0u) << "the stopped reply was left streaming";
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN "
                    "('completed', 'cancelled', 'failed')"),
              0u);
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Generating") == nullptr; }, 20s))
        << app.describeShown();
}

bool noteStored(const JourneyApp& app, const std::string& words) {
    return app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0 AND body_plaintext = '" +
                          words + "'") == "1";
}

// The server gone, then back at the same address; a slow reply with keys typed into the chat's
// field meanwhile and Enter pressed as it ends; a model list the server cannot give.
TEST(OllamaFaultsJourney, TheServerGoneAndBackSlowAndUnlisted) {
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    const std::string address = server->baseUrl();
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, address, kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();

    server.reset();
    const std::string gone = "Is the server there";
    const Reply down = askAndWait(app, gone);
    EXPECT_EQ(down.status, "error");
    EXPECT_TRUE(down.content.starts_with("Ollama is not running at " + address)) << down.content;
    expectQuestionKept(app, gone);

    // Meanwhile a note is written as ever.
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    const std::string note = "Seeds to buy before spring";
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("home-chat-column") != nullptr; }));
    app.pump(500ms);
    app.type(note);
    EXPECT_TRUE(app.waitFor([&] { return noteStored(app, note); }, 20s))
        << app.queryValue("SELECT body_plaintext FROM thoughts ORDER BY id DESC").value_or("none");

    // Back at the same address: the retry answers.
    server = std::make_unique<standin::StandinOllama>(port);
    addTheModel(*server);
    const std::size_t replies = replyCount(app);
    ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "complete" && r.content == "Hello.";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(replyCount(app), replies) << "the retry kept the failed reply beside its new one";
    expectQuestionKept(app, gone);

    // A slow reply: the next question typed meanwhile stays in the field, whole, until sent.
    // Every request of the turn gets it (the notes check and the chat's naming come in no
    // fixed order with it).
    server->setDefaultChat(slowReply(12, 400ms));
    sendWhenFree(app, "Tell me slowly");
    ASSERT_TRUE(app.waitFor(
        [&] {
            return lastReply(app).status == "streaming" &&
                   lastReply(app).content.find("Slowly.") != std::string::npos;
        },
        20s))
        << lastReply(app).status << ": " << lastReply(app).content << "; last question: "
        << app.queryValue(
                  "SELECT content FROM ai_chat_messages WHERE role = 'user' ORDER BY id "
                  "DESC LIMIT 1")
               .value_or("(none)")
        << "; requests " << server->chatRequests().size() << app.describeShown();
    GtkWidget* field = app.waitForText("Message…");
    ASSERT_NE(field, nullptr) << app.describeShown();
    app.click(field);
    const std::string next = "and what about peppers";
    app.type(next);
    const auto fieldText = [&] {
        GtkWidget* shown = app.find([](GtkWidget* w) {
            AtkObject* accessible = gtk_widget_get_accessible(w);
            const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
            return GTK_IS_TEXT_VIEW(w) && name != nullptr && std::string(name) == "Message…";
        });
        if (shown == nullptr) {
            return std::string("(no field)");
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(shown));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string copy = text;
        g_free(text);
        return copy;
    };
    EXPECT_EQ(fieldText(), next) << "keys typed while the reply streams";
    const std::string slowly =
        "Slowly. Slowly. Slowly. Slowly. Slowly. Slowly. Slowly. Slowly. "
        "Slowly. Slowly. Slowly. Slowly.";
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << lastReply(app).status << ": " << lastReply(app).content;
    EXPECT_EQ(lastReply(app).content, slowly);
    EXPECT_EQ(fieldText(), next) << "the finished reply took the next question from the field";
    server->setDefaultChat(std::nullopt);
    // Enter the moment the reply is stored: the chat may still read as answering, and then the key
    // is its stop, too late for a reply that finished. The answer stays finished, and the question
    // goes with the next Enter once the chat is free.
    app.keys({GDK_KEY_Return});
    const std::string asked =
        "SELECT count(*) FROM ai_chat_messages WHERE role = 'user' AND "
        "deleted = 0 AND content = '" +
        next + "'";
    const auto sendOffered = [&] { return app.findText("Send") != nullptr; };
    ASSERT_TRUE(app.waitFor([&] { return count(app, asked) == 1 || sendOffered(); }, 20s))
        << app.describeShown();
    if (count(app, asked) == 0) {
        EXPECT_EQ(fieldText(), next) << "the question left the field unsent";
        app.keys({GDK_KEY_Return});
    }
    EXPECT_TRUE(app.waitFor(
        [&] { return lastReply(app).status == "complete" && lastReply(app).content == "Hello."; },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content;
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND "
                    "deleted = 0 AND status = 'complete' AND content = '" +
                        slowly + "'"),
              1u)
        << "the slow reply did not stay finished: "
        << app.queryValue("SELECT status FROM ai_chat_messages WHERE content LIKE 'Slowly.%'")
               .value_or("(gone)");
    expectQuestionKept(app, next);

    // The model list cannot be read: the chat's model still answers.
    server->setTagsReply(std::pair<int, std::string>{200, "<html>Gateway</html>"});
    const Reply unlisted = askAndWait(app, "Still there");
    EXPECT_EQ(unlisted.status, "complete") << unlisted.content;
    EXPECT_EQ(unlisted.content, "Hello.");
}

// A reply cut while it streams (the app killed, or quit with Ctrl+Q, which saves it for the next
// start), the app started again on the same profile, and the user's next step: discarding the
// interrupted run, regenerating the reply, or simply asking on. The next start ends the cut reply
// stopped with what arrived and says this model cannot take it up again; the next reply arrives
// whole and is stored finished.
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

// Where the first start finds the server the test runs.
constexpr const char* kServerAddress = "KESTROVA_JOURNEY_OLLAMA_ADDRESS";
constexpr const char* kCutQuestion = "Tell me about tomatoes";

// Opens the chat column and in it the conversation that holds `question`.
void openTheConversation(JourneyApp& app, const std::string& question) {
    if (app.findNamed("home-chat-column") == nullptr) {
        ASSERT_NO_FATAL_FAILURE(openChat(app));
    }
    GtkWidget* shown = app.waitForText(question, 20s);
    ASSERT_NE(shown, nullptr) << app.describeShown();
    // The recent chats may show in its place: the chat's row opens it.
    if (app.findText("Search chats") != nullptr) {
        app.click(shown);
        ASSERT_TRUE(app.waitFor([&] { return app.findText("Search chats") == nullptr; }))
            << app.describeShown();
    }
}

// Asks on once the chat is free and waits until its reply no longer streams.
Reply askOn(JourneyApp& app, const std::string& question) {
    const std::size_t before = replyCount(app);
    sendOnceFree(app, question);
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return replyCount(app) == before + 1 && !r.status.empty() && r.status != "streaming";
        },
        60s))
        << question << ": the reply never ended. " << app.describeShown();
    return lastReply(app);
}

std::size_t streamingRows(const JourneyApp& app) {
    return count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'");
}

// The user's own Stop while a reply streams, or before its first word came, then their next
// step: asking on, or regenerating the stopped reply. The stopped reply keeps what arrived (or
// says it stopped before completion) and says it stopped; the next reply arrives whole and is
// stored finished, and nothing is left running or resumable.
enum class AfterStop { ask, regenerate };

struct StopCase {
    bool beforeText;
    AfterStop next;
};

class OllamaStoppedReplyJourney : public ::testing::TestWithParam<StopCase> {};

TEST_P(OllamaStoppedReplyJourney, TheNextReplyAfterAStopArrivesWholeAndEnds) {
    const StopCase c = GetParam();
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    openChat(app);
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server->baseUrl(), kModel));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();

    // The turn asks first whether the notes are needed; the reply then streams slowly, or keeps
    // its first word back for long.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server->setDefaultChat(slowReply(60, c.beforeText ? 20s : 300ms));
    const std::string question = "Tell me about beans";
    send(app, question);
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "streaming" &&
                   (c.beforeText ? r.content.empty() : r.content.starts_with("Slowly."));
        },
        30s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    GtkWidget* stop = app.waitFor([&] { return app.findText("Stop") != nullptr; }, 5s)
                          ? app.findText("Stop")
                          : nullptr;
    ASSERT_NE(stop, nullptr) << app.describeShown();
    app.click(stop);
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "cancelled"; }, 20s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    const std::string stopped = lastReply(app).content;
    if (c.beforeText) {
        EXPECT_EQ(stopped, "Stopped before completion.");
    } else {
        EXPECT_TRUE(stopped.starts_with("Slowly.")) << stopped;
    }
    EXPECT_NE(app.waitForText("Stopped"), nullptr) << app.describeShown();
    const std::string unfinished =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN ('completed', "
        "'cancelled', 'failed')";
    EXPECT_TRUE(app.waitFor([&] { return count(app, unfinished) == 0; }, 10s))
        << app.queryValue("SELECT group_concat(status) FROM ai_turn_checkpoints")
               .value_or("(none)");
    // The stop holds: the reply stays stopped while the server would have gone on.
    app.pump(1500ms);  // a deliberate hold: an effect that must not come
    EXPECT_EQ(lastReply(app).status, "cancelled");
    EXPECT_EQ(lastReply(app).content, stopped);
    EXPECT_EQ(streamingRows(app), 0u);

    server->setDefaultChat(std::nullopt);
    const std::size_t replies = replyCount(app);
    if (c.next == AfterStop::ask) {
        const Reply next = askOn(app, "And peas");
        EXPECT_EQ(next.status, "complete") << next.content;
        EXPECT_EQ(next.content, "Hello.");
        EXPECT_EQ(replyCount(app), replies + 1);
        EXPECT_EQ(count(app,
                        "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND "
                        "deleted = 0 AND status = 'cancelled' AND content = '" +
                            stopped + "'"),
                  1u)
            << "the stopped reply did not stay as it was stopped";
    } else {
        ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
        EXPECT_TRUE(app.waitFor(
            [&] {
                const Reply r = lastReply(app);
                return r.status == "complete" && r.content == "Hello.";
            },
            60s))
            << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
        EXPECT_EQ(replyCount(app), replies) << "the regenerated reply stood beside the stopped one";
    }
    expectQuestionKept(app, question);
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Hello."); }, 20s)) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Stop") == nullptr; }, 20s))
        << app.describeShown();
    EXPECT_EQ(streamingRows(app), 0u);
    EXPECT_EQ(count(app, unfinished), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , OllamaStoppedReplyJourney,
    ::testing::Values(StopCase{false, AfterStop::ask}, StopCase{false, AfterStop::regenerate},
                      StopCase{true, AfterStop::ask}, StopCase{true, AfterStop::regenerate}),
    [](const ::testing::TestParamInfo<StopCase>& info) {
        return std::string(info.param.beforeText ? "BeforeItsFirstWord" : "MidReply") +
               (info.param.next == AfterStop::ask ? "ThenAskedOn" : "ThenRegenerated");
    });

class OllamaCutReplyJourney : public ::testing::TestWithParam<CutCase> {};

TEST_P(OllamaCutReplyJourney, TheNextReplyAfterACutReplyArrivesWholeAndEnds) {
    const CutCase c = GetParam();
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(openChat(app));
        ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, g_getenv(kServerAddress), kModel));
        ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
            << app.describeShown();
        send(app, kCutQuestion);
        cutTheStreamingReply(app, c.cut, "Slowly.");
        return;
    }
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    // The turn asks first whether the notes are needed; the reply then streams slowly.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server->setDefaultChat(slowReply(60, 300ms));
    g_setenv(kServerAddress, server->baseUrl().c_str(), TRUE);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    ASSERT_TRUE(runCutFirstStart(profile.path, c.cut))
        << "the first start did not end as cut (its output is above)";
    // The server answers whole from here on.
    server->setDefaultChat(std::nullopt);

    JourneyOptions options;
    options.profile = profile.path;
    // The chat column was open at the cut: it is open again, in the list's room.
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openTheConversation(app, kCutQuestion));
    // The cut reply ends stopped with what arrived, once the start has looked at it.
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "cancelled" && r.content.starts_with("Slowly.");
        },
        20s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_NE(app.waitForText("Stopped"), nullptr) << app.describeShown();
    EXPECT_NE(app.waitForText("This model cannot resume a saved reply. You can start a new reply."),
              nullptr)
        << app.describeShown();
    EXPECT_NE(app.waitForText("Discard interrupted run"), nullptr) << app.describeShown();
    // Only the quit wrote the saved turn on its way out; a kill left it as it last was.
    EXPECT_EQ(savedWrites(app, "app_closed"), c.cut == ReplyCut::quit ? 1u : 0u);

    const std::size_t replies = replyCount(app);
    switch (c.next) {
        case NextStep::discard: {
            ASSERT_NO_FATAL_FAILURE(pressText(app, "Discard interrupted run"));
            EXPECT_TRUE(app.waitFor(
                [&] { return app.findText("Discard interrupted run") == nullptr; }, 20s))
                << app.describeShown();
            const Reply next = askOn(app, "And peppers");
            EXPECT_EQ(next.status, "complete") << next.content;
            EXPECT_EQ(next.content, "Hello.");
            EXPECT_EQ(replyCount(app), replies + 1);
            break;
        }
        case NextStep::regenerate: {
            ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
            EXPECT_TRUE(app.waitFor(
                [&] {
                    const Reply r = lastReply(app);
                    return r.status == "complete" && r.content == "Hello.";
                },
                60s))
                << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
            EXPECT_EQ(replyCount(app), replies) << "the regenerated reply stood beside the cut one";
            break;
        }
        case NextStep::ask: {
            const Reply next = askOn(app, "And peppers");
            EXPECT_EQ(next.status, "complete") << next.content;
            EXPECT_EQ(next.content, "Hello.");
            EXPECT_EQ(replyCount(app), replies + 1);
            break;
        }
    }
    // The whole reply shows, done, and no reply is left generating.
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Hello."); }, 20s)) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Generating") == nullptr; }, 20s))
        << app.describeShown();
    EXPECT_EQ(streamingRows(app), 0u);
    EXPECT_EQ(count(app,
                    "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN "
                    "('completed', 'cancelled', 'failed')"),
              0u);
}

INSTANTIATE_TEST_SUITE_P(, OllamaCutReplyJourney,
                         ::testing::Values(CutCase{ReplyCut::kill, NextStep::discard},
                                           CutCase{ReplyCut::kill, NextStep::regenerate},
                                           CutCase{ReplyCut::kill, NextStep::ask},
                                           CutCase{ReplyCut::quit, NextStep::discard},
                                           CutCase{ReplyCut::quit, NextStep::regenerate},
                                           CutCase{ReplyCut::quit, NextStep::ask}),
                         caseName);

// Killed while the turn still asked whether the notes are needed, before anything of the reply
// was saved: the next start ends the reply stopped, and Retry answers it whole.
TEST(OllamaFaultsJourney, AReplyKilledBeforeItsFirstSaveEndsStoppedAndRetryAnswersIt) {
    constexpr const char* kQuestion = "Tell me about leeks";
    if (const char* first = g_getenv(kFirstStartProfile)) {
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(openChat(app));
        ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, g_getenv(kServerAddress), kModel));
        ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
            << app.describeShown();
        send(app, kQuestion);
        ASSERT_TRUE(app.waitFor(
            [&] {
                return lastReply(app).status == "streaming" &&
                       app.queryValue("SELECT count(*) FROM ai_turn_checkpoints") == "0";
            },
            30s))
            << lastReply(app).status << app.describeShown();
        raise(SIGKILL);
    }
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    // The question whether the notes are needed is answered only after a long while.
    standin::OllamaChatScript held;
    held.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()};
    held.delayBetweenLines = 60s;
    server->setDefaultChat(held);
    g_setenv(kServerAddress, server->baseUrl().c_str(), TRUE);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    ASSERT_TRUE(runCutFirstStart(profile.path, ReplyCut::kill))
        << "the first start did not end as cut (its output is above)";
    server->setDefaultChat(std::nullopt);

    JourneyOptions options;
    options.profile = profile.path;
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "cancelled" && r.content == "Stopped before completion.";
        },
        20s))
        << lastReply(app).status << ": " << lastReply(app).content;
    if (app.findNamed("home-chat-column") == nullptr) {
        ASSERT_NO_FATAL_FAILURE(openChat(app));
    }
    GtkWidget* shown = app.waitForText(kQuestion, 20s);
    ASSERT_NE(shown, nullptr) << app.describeShown();
    if (app.findText("Search chats") != nullptr) {
        app.click(shown);
        ASSERT_TRUE(app.waitFor([&] { return app.findText("Search chats") == nullptr; }))
            << app.describeShown();
    }
    ASSERT_NO_FATAL_FAILURE(retryTheLastReply(app));
    EXPECT_TRUE(app.waitFor(
        [&] {
            const Reply r = lastReply(app);
            return r.status == "complete" && r.content == "Hello.";
        },
        60s))
        << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
    EXPECT_EQ(replyCount(app), 1u);
    expectQuestionKept(app, kQuestion);
    EXPECT_EQ(count(app, "SELECT count(*) FROM ai_chat_messages WHERE status = 'streaming'"), 0u);
}

// The composer's Stop button (a stopped reply's steps show a stop icon of the same name).
GtkWidget* composerStop(JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        g_autofree gchar* tip = gtk_widget_get_tooltip_text(w);
        AtkObject* accessible = gtk_widget_get_accessible(w);
        const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
        return GTK_IS_BUTTON(w) && ((tip != nullptr && std::string(tip) == "Stop") ||
                                    (name != nullptr && std::string(name) == "Stop"));
    });
}

// Stop pressed while the disk is full, between two words of a slow reply (no write of the reply
// falls in between): the window ends the reply at once, stopped with what arrived; once there
// is room the stored reply is stopped too without anything pressed, the next question is
// answered, and after a restart the reply still reads as stopped, not as one cut to resume.
TEST(OllamaFaultsJourney, StopOnAFullDiskEndsTheReplyAtOnceAndStoresItStoppedOnceThereIsRoom) {
    constexpr const char* kQuestion = "Tell me about beans";
    const std::string unfinished =
        "SELECT count(*) FROM ai_turn_checkpoints WHERE status NOT IN ('completed', "
        "'cancelled', 'failed')";
    const std::string stoppedRows =
        "SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant' AND deleted = 0 AND "
        "status = 'cancelled' AND content LIKE 'Slowly.%'";
    if (const char* first = g_getenv(kFirstStartProfile)) {
        installFullableDisk();
        JourneyOptions options;
        options.profile = first;
        JourneyApp app(options);
        ASSERT_TRUE(app.start()) << app.failure();
        ASSERT_NO_FATAL_FAILURE(openChat(app));
        ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, g_getenv(kServerAddress), kModel));
        ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
            << app.describeShown();
        send(app, kQuestion);
        // The first words are stored, the row and the saved turn: nothing is written until the
        // next words come.
        ASSERT_TRUE(app.waitFor(
            [&] {
                const Reply r = lastReply(app);
                return r.status == "streaming" && r.content.starts_with("Slowly.") &&
                       count(app,
                             "SELECT count(*) FROM ai_turn_checkpoints WHERE checkpoint_json "
                             "LIKE '%Slowly.%'") == 1;
            },
            30s))
            << lastReply(app).status << ": " << lastReply(app).content << app.describeShown();
        GtkWidget* stop = composerStop(app);
        ASSERT_NE(stop, nullptr) << app.describeShown();
        diskFull = true;
        app.click(stop);
        // At once, with the disk still full: the reply shows stopped with its words.
        EXPECT_TRUE(app.waitFor(
            [&] {
                return composerStop(app) == nullptr && app.findText("Generating") == nullptr &&
                       app.findText("Stopped") != nullptr;
            },
            10s))
            << app.describeShown();
        EXPECT_TRUE(chatShows(app, "Slowly.")) << app.describeShown();
        EXPECT_EQ(app.findText("Discard interrupted run"), nullptr) << app.describeShown();
        EXPECT_EQ(lastReply(app).status, "streaming") << "the full disk took a write";

        // Room again: the stored reply is stopped with what arrived, nothing pressed.
        diskFull = false;
        EXPECT_TRUE(app.waitFor(
            [&] { return count(app, stoppedRows) == 1 && count(app, unfinished) == 0; }, 20s))
            << lastReply(app).status << ": " << lastReply(app).content << "; unfinished turns "
            << count(app, unfinished) << app.describeShown();
        EXPECT_EQ(app.findText("Generating"), nullptr) << app.describeShown();
        const Reply next = askOn(app, "And peas");
        EXPECT_EQ(next.status, "complete") << next.content;
        EXPECT_EQ(next.content, "Hello.");
        quitWithCtrlQ(app);
        return;
    }
    auto server = std::make_unique<standin::StandinOllama>();
    addTheModel(*server);
    // The turn asks first whether the notes are needed; the reply then streams a word every
    // few seconds. Every later request is answered whole.
    server->queueChat({.lines = {standin::ollamaContentLine("no"), standin::ollamaDoneLine()}});
    server->queueChat(slowReply(20, 4s));
    g_setenv(kServerAddress, server->baseUrl().c_str(), TRUE);
    const ProfileFolder profile;
    ASSERT_FALSE(profile.path.empty());
    ASSERT_TRUE(runFirstStart(profile.path)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = profile.path;
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openTheConversation(app, kQuestion));
    EXPECT_TRUE(app.waitFor([&] { return chatShows(app, "Hello."); }, 20s)) << app.describeShown();
    // The start found nothing to take up again: the reply stays as it was stopped.
    app.pump(1500ms);  // a deliberate hold: the start's look at saved replies must change nothing
    EXPECT_EQ(count(app, stoppedRows), 1u);
    EXPECT_EQ(count(app, unfinished), 0u);
    EXPECT_NE(app.findText("Stopped"), nullptr) << app.describeShown();
    for (const char* cut : {"Discard interrupted run", "Resume",
                            "This model cannot resume a saved reply. You can start a new reply."}) {
        EXPECT_EQ(app.findText(cut), nullptr) << cut << app.describeShown();
    }
    const Reply next = askOn(app, "And peppers");
    EXPECT_EQ(next.status, "complete") << next.content;
    EXPECT_EQ(next.content, "Hello.");
    EXPECT_EQ(count(app, stoppedRows), 1u);
    EXPECT_EQ(streamingRows(app), 0u);
}

}  // namespace
}  // namespace kestrova::journeys::ollama_faults
