// The controller's road of one message: what a send stores and hands the reply run, what it
// refuses, the first message of a new chat, and stopping a reply.
#include <regex>

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "session_fixture.h"

namespace kestrova::ai::testing {
namespace {

// The bytes are the same for every id, so a test can compare what was stored with a freshly made
// image.
AiIngestedAttachment image(const std::string& id) {
    AiIngestedAttachment a;
    a.id = id;
    a.label = id + ".png";
    a.mimeType = "image/png";
    a.bytes = std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47};
    return a;
}

TEST_F(SessionTest, AttachmentsWithoutTextAskToDescribeTheImage) {
    auto c = make();
    c->setPendingAttachments({image("a1")});
    wait(c->submit(""));
    ASSERT_EQ(replies->requests.size(), 1u);
    const AiChatReplyTurn& request = replies->requests[0];
    EXPECT_EQ(request.text, "Describe the attached image.");
    ASSERT_EQ(request.attachments.size(), 1u);
    EXPECT_EQ(request.attachments[0].id, "a1");
    EXPECT_TRUE(request.history.empty());
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'user'"),
              "Describe the attached image.");
    const auto stored = decodeAttachmentList(
        text("SELECT attachments_json FROM ai_chat_messages WHERE role = 'user'"));
    ASSERT_EQ(stored.size(), 1u);
    // The bytes have to survive the way into the attachments JSON and back, not just the id and
    // the label.
    EXPECT_EQ(stored[0].bytes, image("a1").bytes);
    // The conversation's unsent attachments are gone, and the reply finished.
    EXPECT_TRUE(c->pendingAttachments().empty());
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "complete");
    EXPECT_FALSE(c->isSending());
    EXPECT_FALSE(c->isGenerating());
}

TEST_F(SessionTest, AnEmptySendDoesNothing) {
    auto c = make();
    int changes = 0;
    c->addListener([&] { ++changes; });
    wait(c->submit(""));
    // Text made only of white space counts as empty too. Neither call may leave a chat row or give
    // the controller a conversation id.
    wait(c->submit("  \n"));
    EXPECT_EQ(count("ai_chat_messages"), 0);
    EXPECT_EQ(count("ai_chats"), 0);
    EXPECT_TRUE(replies->requests.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(c->conversationId());
    EXPECT_FALSE(c->isSending());
    EXPECT_GT(changes, 0);  // sending on and off were published
}

TEST_F(SessionTest, FirstMessageCreatesAConversationWithTheDefaults) {
    AiChatModelSettings defaults;
    defaults.chatModelId = "minicpm5-1b";
    defaults.preferredName = "Ada";
    // The defaults are stored before the controller is made, so the new chat can start from them.
    wait(settingsStore->saveDefaultChatSettings(defaults));
    auto c = make();
    // There is no conversation yet to save this consent to, so it has to wait in the controller
    // until the first send creates one.
    wait(c->acceptSensitiveCloudWarning());  // held in memory for the next new chat
    c->setManualThoughtContext({{7, "Plans", ""}});
    c->setPendingAttachments({image("a1")});
    std::vector<std::string> order;
    std::string started;
    wait(c->submit(
        "hello",
        [&] {
            // Settings are saved before the user row is written.
            const auto all = wait(settingsStore->loadAll());
            order.push_back(all.size() == 1 ? "settings saved" : "settings missing");
            order.push_back("stored");
        },
        [&](const std::string& id) { started = id; }));
    ASSERT_TRUE(c->conversationId());
    const std::string id = *c->conversationId();
    EXPECT_EQ(started, id);
    // The id is a random UUID in lower case: the third group starts with 4 and the fourth with 8,
    // 9, a or b. regex_match has to cover the whole string, so nothing may stand before or after
    // it.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(order, (std::vector<std::string>{"settings saved", "stored"}));
    const auto saved = wait(settingsStore->load(id));
    EXPECT_EQ(saved.chatModelId, "minicpm5-1b");
    EXPECT_EQ(saved.preferredName, "Ada");
    // The consent given before the chat existed has to end up in that chat's stored settings, not
    // only in memory.
    EXPECT_TRUE(saved.acceptedSensitiveCloudWarning);
    EXPECT_TRUE(c->currentSettings().acceptedSensitiveCloudWarning);
    // The composer's context notes moved with the message; the next new chat asks again.
    EXPECT_EQ(c->manualThoughtContext().size(), 1u);
    EXPECT_EQ(replies->requests.at(0).settings.chatModelId, "minicpm5-1b");
    EXPECT_EQ(replies->requests.at(0).attachments.size(), 1u);
    EXPECT_TRUE(c->conversationViewOpen());
    // Switching to no conversation opens a blank new chat. Consent, context notes and attachments
    // belonged to the chat just left, so none of them may carry over.
    wait(c->switchConversation(std::nullopt));
    EXPECT_FALSE(c->currentSettings().acceptedSensitiveCloudWarning);
    EXPECT_TRUE(c->manualThoughtContext().empty());
    EXPECT_TRUE(c->pendingAttachments().empty());
}

TEST_F(SessionTest, AMessageThatCannotBeStoredStaysForTheNextTry) {
    auto c = make();
    wait(c->submit("First"));
    ASSERT_EQ(replies->requests.size(), 1u);
    // The next user row cannot be written, as on a full disk.
    exec(
        "CREATE TRIGGER refuse_user_rows BEFORE INSERT ON ai_chat_messages WHEN NEW.role = "
        "'user' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    c->setPendingAttachments({image("a2")});
    bool stored = false;
    // The failure must not escape from submit(). It is reported as a notice, and the stored
    // callback stays silent, because a composer that hears it may drop the typed text.
    EXPECT_NO_THROW(wait(c->submit("Second", [&] { stored = true; })));
    EXPECT_FALSE(stored) << "the composer was told the message was stored";
    EXPECT_EQ(notices, std::vector<std::string>{"error: Could not send this message. Please try "
                                                "again."});
    EXPECT_EQ(replies->requests.size(), 1u);
    EXPECT_EQ(count("ai_chat_messages", "role = 'user'"), 1);
    ASSERT_EQ(c->pendingAttachments().size(), 1u) << "the attachments left with the message";
    EXPECT_FALSE(c->isSending());

    // Room again: the same message goes, with its attachment, and is answered.
    exec("DROP TRIGGER refuse_user_rows");
    // The attachment is not set again before this call. It goes along only because the failed send
    // left it pending.
    wait(c->submit("Second", [&] { stored = true; }));
    EXPECT_TRUE(stored);
    ASSERT_EQ(replies->requests.size(), 2u);
    EXPECT_EQ(replies->requests[1].text, "Second");
    ASSERT_EQ(replies->requests[1].attachments.size(), 1u);
    EXPECT_EQ(count("ai_chat_messages", "role = 'user' AND content = 'Second'"), 1);
    EXPECT_TRUE(c->pendingAttachments().empty());

    // The first message of a new chat likewise: refused, then sent into the same conversation.
    auto fresh = make();
    exec(
        "CREATE TRIGGER refuse_user_rows BEFORE INSERT ON ai_chat_messages WHEN NEW.role = "
        "'user' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_NO_THROW(wait(fresh->submit("Hello there")));
    EXPECT_EQ(count("ai_chat_messages", "content = 'Hello there'"), 0);
    exec("DROP TRIGGER refuse_user_rows");
    wait(fresh->submit("Hello there"));
    ASSERT_TRUE(fresh->conversationId());
    EXPECT_EQ(count("ai_chat_messages",
                    "role = 'user' AND content = 'Hello there' AND "
                    "conversation_id = '" +
                        *fresh->conversationId() + "'"),
              1);
    // Two attempts were made, but there must be one chat row for the conversation and one question
    // in it.
    EXPECT_EQ(count("ai_chats", "conversation_id = '" + *fresh->conversationId() + "'"), 1);
    // Three requests in all: "First", the second try of "Second" and the second try of "Hello
    // there". The refused attempts never reached the reply run.
    EXPECT_EQ(replies->requests.size(), 3u);
}

TEST_F(SessionTest, AModelThatCannotAnswerIsNamedAndNothingIsSent) {
    struct Case {
        std::string model;
        LocalModelDownloadStatus status;
        bool cloud;
        std::optional<CloudAiServiceStatus> service;
        std::string notice;
    };
    // Each case blocks a model for one reason and names the notice it must give. The cloud cases
    // leave the local status at ready, so only the cloud side can refuse. The last two differ in
    // the service status alone: its message "Back at noon." replaces the general sentence and is
    // followed by the advice.
    const std::vector<Case> cases = {
        {"minicpm5-1b", LocalModelDownloadStatus::notInstalled, false, std::nullopt,
         "Download the on-device AI before starting a chat."},
        {"ollama:llama3", LocalModelDownloadStatus::ready, false, std::nullopt,
         "Models on your own server are not available in this build. Pick another model."},
        {"sarvo-cloud", LocalModelDownloadStatus::ready, false, std::nullopt,
         "GPT-6 Sarvo is unavailable right now. Pick on-device AI to keep chatting."},
        {"sarvo-cloud", LocalModelDownloadStatus::ready, false,
         CloudAiServiceStatus{false, "Back at noon."},
         "Back at noon. Choose an on-device option to keep chatting."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.model);
        // Cleared in each round, so that the size of 1 below counts this case's notices only.
        notices.clear();
        modelStatus = k.status;
        cloudAvailable = k.cloud;
        // The status is copied into the lambda, so the port does not depend on the loop variable.
        ports.cloudServiceStatus = [s = k.service] { return s; };
        auto c = make();
        wait(c->setChatModel(k.model));
        wait(c->submit("hello"));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], k.notice);
    }
    // Checked after the loop, so it covers the four cases together: no refusal may store a row or
    // start a reply.
    EXPECT_EQ(count("ai_chat_messages"), 0);
    EXPECT_TRUE(replies->requests.empty());
}

TEST_F(SessionTest, ACloudModelMayNotReadSensitiveNotesUnasked) {
    cloudAvailable = true;
    auto c = make();
    wait(c->setChatModel("sarvo-cloud"));
    // The first controller only supplies settings with the cloud model chosen. With sensitive
    // notes switched on they become the defaults, and the controller made next starts from them.
    AiChatModelSettings sensitive = c->currentSettings();
    sensitive.includeSensitiveThoughts = true;
    wait(settingsStore->saveDefaultChatSettings(sensitive));
    auto asking = make();
    wait(asking->submit("hello"));
    ASSERT_EQ(notices.size(), 1u);
    // The model's name is looked up, not spelled out, so the check follows the model list when a
    // display name changes.
    EXPECT_EQ(notices[0], "error: " + cloudChatModelForId("sarvo-cloud")->displayName +
                              " has not been allowed to read this chat's sensitive notes. Send a "
                              "new message to be asked first.");
    // Once accepted, the same send goes through; hidden sensitive notes need no consent.
    wait(asking->acceptSensitiveCloudWarning());
    wait(asking->submit("hello"));
    // One request in total: the first submit was refused, and only the one after the consent was
    // sent.
    EXPECT_EQ(replies->requests.size(), 1u);
}

// Spawned by the tests below, so that they can act while the submit is still waiting for its
// reply. done has to stay alive until its future has been awaited.
Task<void> submitThenSignal(std::shared_ptr<AiChatSessionController> c, std::string text,
                            Completer<>* done) {
    co_await c->submit(std::move(text));
    done->complete();
}

TEST_F(SessionTest, StopMidStreamKeepsThePartialText) {
    // With hold set, the scripted reply delivers its text and then stays open until it is stopped.
    // The streaming future tells the test when that point is reached.
    replies->hold = true;
    replies->streamed = "Half an ans";
    auto c = make();
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await replies->streaming.future();
        EXPECT_TRUE(c->isGenerating());
        // A second submit while the reply streams stops it instead of sending.
        Task<void> again = c->submit(std::string("another"));
        co_await std::move(again);
        co_await done.future();
    }());
    EXPECT_EQ(replies->stops, 1);
    EXPECT_EQ(replies->requests.size(), 1u);
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"), "Half an ans");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "cancelled");
    EXPECT_EQ(count("ai_chat_messages", "role = 'user'"), 1);
    EXPECT_FALSE(c->isGenerating());
    EXPECT_FALSE(c->isSending());
}

TEST_F(SessionTest, StopWithNothingStreamedWritesStoppedBeforeCompletion) {
    replies->hold = true;
    // With no text to keep, the row would end blank, so the controller writes a fixed sentence
    // into it.
    replies->streamed = "";
    auto c = make();
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await replies->streaming.future();
        co_await c->stop();
        co_await done.future();
    }());
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"),
              "Stopped before completion.");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "cancelled");
}

// A full disk refuses the stopped row: the chat shows the reply stopped all the same, offers
// nothing to resume, and stores it stopped once there is room, without another stop or send.
TEST_F(SessionTest, AStopTheDiskRefusesShowsStoppedAndIsStoredOnceThereIsRoom) {
    replies->hold = true;
    replies->streamed = "Half an ans";
    auto c = make();
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await replies->streaming.future();
        // The trigger goes in only after the reply has started, and refuses only the change to
        // "cancelled". The question and the streaming row are therefore written as usual, and the
        // stop is the one write that fails.
        co_await db->customStatement(
            "CREATE TRIGGER refuse_stops BEFORE UPDATE ON ai_chat_messages WHEN NEW.status = "
            "'cancelled' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        co_await c->stop();
        co_await done.future();
    }());
    const std::string stored = "SELECT status FROM ai_chat_messages WHERE role = 'assistant'";
    // The table still says streaming, while the controller must show the reply as cancelled with
    // its partial text. The two differ until the write succeeds.
    EXPECT_EQ(text(stored), "streaming");
    settle([&] { return !c->messages().empty() && c->messages().back().status == "cancelled"; });
    ASSERT_FALSE(c->messages().empty());
    EXPECT_EQ(c->messages().back().status, "cancelled");
    EXPECT_EQ(c->messages().back().content, "Half an ans");
    EXPECT_FALSE(c->isGenerating());
    EXPECT_FALSE(c->pendingRecovery());

    // Nothing is called on the controller after this, so it has to repeat the refused write by
    // itself.
    exec("DROP TRIGGER refuse_stops");
    settle([&] { return text(stored) == "cancelled"; });
    EXPECT_EQ(text(stored), "cancelled");
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"), "Half an ans");
    EXPECT_EQ(c->messages().back().status, "cancelled");
}

TEST_F(SessionTest, DisposalStopsTheStreamingReply) {
    replies->hold = true;
    auto c = make();
    int changes = 0;
    c->addListener([&] { ++changes; });
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await replies->streaming.future();
        // Disposal counts as a stop: it is awaited here, gives "disposed" as its reason and leaves
        // the row cancelled, not streaming.
        co_await c->dispose();
        co_await done.future();
    }());
    // The count is taken after the disposal has finished, because the stop itself may still
    // notify. From here on it must not move.
    const int afterDispose = changes;
    EXPECT_EQ(replies->stopReasons, std::vector<std::string>{"disposed"});
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "cancelled");
    EXPECT_TRUE(c->isDisposed());
    c->setPendingAttachments({image("late")});
    EXPECT_EQ(changes, afterDispose);  // no notifications after disposal
}

TEST_F(SessionTest, RecentChatsFollowTheSensitiveLock) {
    exec("INSERT INTO ai_chats (conversation_id, version) VALUES ('plain', 1)");
    exec("INSERT INTO ai_chats (conversation_id, version, is_sensitive) VALUES ('secret', 1, 1)");
    auto c = make();
    // first() takes one list and stops listening, so the second call checks that the stream can be
    // listened to again.
    EXPECT_EQ(wait(c->watchActiveChats().first()).size(), 2u);
    EXPECT_EQ(wait(c->watchActiveChats().first()).size(), 2u);  // the kept stream listens again
    // The lock changes while the same controller is in use. The next listen has to leave out the
    // sensitive chat without a new controller being made.
    sensitiveHidden = true;
    const auto shown = wait(c->watchActiveChats().first());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].conversationId, "plain");
}

TEST_F(SessionTest, SettingsChangesAreShownAtOnceAndSaved) {
    auto c = make();
    wait(c->submit("hello"));
    const std::string id = *c->conversationId();
    // setThinking() is not awaited: the new level shows in currentSettings() at once, while the
    // save follows in the background. That is why the stored value is checked only after settle().
    c->setThinking(AiThinkingLevel::high);
    EXPECT_EQ(c->currentSettings().thinking, AiThinkingLevel::high);
    settle([&] { return wait(settingsStore->load(id)).thinking == AiThinkingLevel::high; });
    EXPECT_EQ(wait(settingsStore->load(id)).thinking, AiThinkingLevel::high);
    // The defaults of the next new chat are untouched.
    EXPECT_FALSE(wait(settingsStore->loadDefault()).thinking);

    // A build without on-device models shows the default cloud model; the stored id stays.
    wait(c->setChatModel("minicpm5-1b"));
    ports.localModelsAllowed = [] { return false; };
    auto cloudOnly = make();
    wait(cloudOnly->switchConversation(id));
    EXPECT_EQ(cloudOnly->currentSettings().chatModelId, "sarvo-cloud");
    // The cloud model is put in only for display. Writing it back would lose the user's choice for
    // builds that do have on-device models.
    EXPECT_EQ(wait(settingsStore->load(id)).chatModelId, "minicpm5-1b");
}

TEST_F(SessionTest, HistoryOfTheNextTurn) {
    auto c = make();
    wait(c->submit("first"));
    // This changes the scripted answer for the second turn only. The first was already given as
    // "Hello", the text expected in the history below.
    replies->streamed = "Second answer";
    wait(c->submit("second"));
    ASSERT_EQ(replies->requests.size(), 2u);
    const auto& history = replies->requests[1].history;
    // The history holds the finished exchange before the question, oldest first. "second" itself
    // travels as the request's text and must not appear twice.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].role, "user");
    EXPECT_EQ(history[0].content, "first");
    EXPECT_EQ(history[1].role, "assistant");
    EXPECT_EQ(history[1].content, "Hello");
    EXPECT_EQ(replies->requests[1].text, "second");
    // The conversation's watch delivers the four rows.
    settle([&] { return c->messages().size() == 4; });
    EXPECT_EQ(c->messages().size(), 4u);
}

}  // namespace
}  // namespace kestrova::ai::testing
