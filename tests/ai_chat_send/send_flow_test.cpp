// One press of send: the composer, stop, and the cloud consent and sensitive-note gates.
#include "core/log/debug_log.h"
#include "db/tables/ai_chats.h"
#include "send_flow_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Drives the send flow through the fixture's fake reply service, then compares what was requested,
// shown and stored. Fixture members such as consent, consentOutcome, sendAnyway and mounted are
// the inputs; requests, toasts, warnings and consentSheets are the evidence. A test that picks the
// cloud model or replaces a callback in deps or a store in ports does so before start(). wait()
// runs a task to its end, while spawn() with settle() leaves a reply running so that the test can
// act in the middle of it.
TEST_F(SendFlowTest, ASendClearsOnlyTheTextThatWasSent) {
    start();
    composer = "hello";
    wait(flow->sendOrStop("hello"));
    ASSERT_EQ(replies->requests.size(), 1u);
    EXPECT_EQ(replies->requests[0].text, "hello");
    EXPECT_EQ(composer, "");
    EXPECT_TRUE(keyboardDismissed);

    // Typed while the checks ran: the field keeps the newer text.
    composer = "newer";
    // The sent text and the field are compared: "second" goes out as the second request, but the
    // field holds "newer" and is therefore not cleared. In the first send both were "hello", so
    // the field became empty.
    wait(flow->sendOrStop("second", {.dismissKeyboard = false}));
    EXPECT_EQ(replies->requests.size(), 2u);
    EXPECT_EQ(composer, "newer");
}

TEST_F(SendFlowTest, AnImageAloneAsksToDescribeIt) {
    start();
    // The path must be known here before addFiles() asks for it.
    files["/in/shot.png"] = {png(64), std::nullopt};
    wait(flow->addFiles({"/in/shot.png"}));
    // Empty text is still a send when an attachment is pending. The flow supplies the prompt
    // itself, and the pending list is emptied so the next message does not carry the same picture.
    wait(flow->sendOrStop(""));
    ASSERT_EQ(replies->requests.size(), 1u);
    EXPECT_EQ(replies->requests[0].text, "Describe the attached image.");
    EXPECT_TRUE(session->pendingAttachments().empty());
}

TEST_F(SendFlowTest, PressingSendWhileAReplyRunsStopsItAndSkipsEveryGate) {
    useCloudModel();
    // Keeps the reply open until it is stopped. Without it the reply could end before the second
    // press, which would then be an ordinary send.
    replies->hold = true;
    start();
    // An approval of the current version lets the first press through without a sheet, so the
    // final count of 0 covers both presses.
    consent = AiConsentStatus{.accepted = true, .documentVersion = kCurrentCloudAiConsentVersion};
    // Spawned and not waited for, because the reply is held and the test has to go on while it
    // runs.
    spawn(flow->sendOrStop("first"));
    settle([&] { return session->isGenerating(); });
    ASSERT_TRUE(session->isGenerating());
    consent.reset();  // a gate would now show the sheet
    // Field and argument are equal, which in a normal send would clear the field. That it still
    // reads "kept" shows the press was taken as a stop.
    composer = "kept";
    wait(flow->sendOrStop("kept"));
    settle([&] { return !session->isGenerating(); });
    EXPECT_EQ(replies->stops, 1);
    EXPECT_EQ(consentSheets, 0);
    EXPECT_EQ(composer, "kept");
    EXPECT_EQ(replies->requests.size(), 1u);
}

TEST_F(SendFlowTest, OnDeviceModelsNeverShowTheCloudGates) {
    // Sensitive notes are visible, the chat includes them and the cloud is available, so the
    // on-device model is what keeps both gates silent.
    sensitiveHidden = false;
    cloudAvailable = true;
    start();
    wait(session->applyChatSettings(std::nullopt, [] {
        AiChatModelSettings s;
        // The only change to default settings, so the model stays the default one.
        s.includeSensitiveThoughts = true;
        return s;
    }()));
    EXPECT_TRUE(wait(flow->confirmCloudSend(session)));
    EXPECT_EQ(consentSheets, 0);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SendFlowTest, ConsentIsAskedAgainOnlyForAnOlderDocument) {
    useCloudModel();
    start();
    struct Case {
        std::optional<AiConsentStatus> status;
        bool sheet;
    };
    // The sheet is skipped only for an accepted status whose version is present and not older than
    // the current one. The rows sit on both sides of that boundary: one day earlier asks, the same
    // day and a later one pass. Raising the current version makes the fifth row ask again, so the
    // rows have to move with it.
    const std::vector<Case> cases = {
        {std::nullopt, true},
        {AiConsentStatus{.accepted = false, .documentVersion = "2026-11-03"}, true},
        {AiConsentStatus{.accepted = true, .documentVersion = "2026-11-02"}, true},
        {AiConsentStatus{.accepted = true, .documentVersion = std::nullopt}, true},
        {AiConsentStatus{.accepted = true, .documentVersion = "2026-11-03"}, false},
        {AiConsentStatus{.accepted = true, .documentVersion = "2027-01-01"}, false},
    };
    for (const Case& c : cases) {
        consent = c.status;
        consentSheets = 0;
        // True in each row, even where the sheet appears, because the fixture's unchanged outcome
        // approves. Only the sheet count, reset for each row, tells the rows apart.
        EXPECT_TRUE(wait(flow->ensureCloudConsent(cloudChatModels().front())));
        EXPECT_EQ(consentSheets, c.sheet ? 1 : 0)
            << (c.status && c.status->documentVersion ? *c.status->documentVersion : "none");
    }
}

TEST_F(SendFlowTest, ConsentOutcomesAnswerAndExplain) {
    useCloudModel();
    start();
    const CloudChatModel& model = cloudChatModels().front();
    // Only accepted lets the send go on. Declining is the user's own choice and gets no message,
    // while the other refusals each explain themselves in an error toast.
    const std::vector<std::tuple<CloudAiConsentOutcome, bool, std::string>> cases = {
        {CloudAiConsentOutcome::accepted, true, ""},
        {CloudAiConsentOutcome::declined, false, ""},
        {CloudAiConsentOutcome::notSignedIn, false,
         "error: Sign in to use " + model.displayName + "."},
        {CloudAiConsentOutcome::backendUnavailable, false,
         "error: Cloud AI is not set up on this account yet."},
        {CloudAiConsentOutcome::documentOutdated, false,
         "error: Cloud AI is being updated on this account. Try again later."},
        {CloudAiConsentOutcome::failed, false,
         "error: Could not save your approval. Check your connection and try again."},
    };
    for (const auto& [outcome, allowed, message] : cases) {
        toasts.clear();
        consentOutcome = outcome;
        EXPECT_EQ(wait(flow->ensureCloudConsent(model)), allowed) << message;
        // The whole list is compared, so a second toast for the same outcome would fail too.
        EXPECT_EQ(toasts,
                  message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
    }
    // A declined sheet sends nothing and leaves the composer alone.
    consentOutcome = CloudAiConsentOutcome::declined;
    composer = "draft";
    wait(flow->sendOrStop("draft"));
    EXPECT_TRUE(replies->requests.empty());
    EXPECT_EQ(composer, "draft");
}

// The panel's consent row asks with the send gate's own sheet; turning off asks first and only
// then withdraws and reads the account again.
TEST_F(SendFlowTest, TheConsentSwitchAsksWithTheSendGatesSheetAndWithdrawsOnlyWhenConfirmed) {
    std::vector<std::string> calls;
    // Captured by reference: changing it later changes the answer of the callback already handed
    // to the flow.
    bool turnOff = false;
    deps.confirmTurnOffCloud = [&]() -> Task<bool> {
        calls.push_back("confirm");
        co_return turnOff;
    };
    deps.revokeConsent = [&]() -> Task<void> {
        calls.push_back("revoke");
        co_return;
    };
    deps.refreshConsent = [&] { calls.push_back("consent"); };
    deps.refreshCredits = [&] { calls.push_back("credits"); };
    start();

    consentOutcome = CloudAiConsentOutcome::declined;
    wait(flow->switchCloudConsent(true));
    EXPECT_EQ(consentSheets, 1);
    EXPECT_TRUE(toasts.empty()) << "declining is no error";
    consentOutcome = CloudAiConsentOutcome::documentOutdated;
    wait(flow->switchCloudConsent(true));
    EXPECT_EQ(consentSheets, 2);
    EXPECT_EQ(toasts, std::vector<std::string>{
                          "error: Cloud AI is being updated on this account. Try again later."});
    consentOutcome = CloudAiConsentOutcome::accepted;
    wait(flow->switchCloudConsent(true));
    // calls has not been cleared since the start, so this also shows that the declined and the
    // outdated attempts refreshed nothing.
    EXPECT_EQ(calls, std::vector<std::string>{"credits"});

    calls.clear();
    wait(flow->switchCloudConsent(false));
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"}) << "\"Cancel\" keeps the consent";
    calls.clear();
    turnOff = true;
    wait(flow->switchCloudConsent(false));
    // The order matters: the account is read again only after the withdrawal, or it would still
    // report the old consent.
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm", "revoke", "consent", "credits"}));
    EXPECT_EQ(consentSheets, 3);
}

TEST_F(SendFlowTest, ASensitiveChatWarnsOnceAndRemembersSend) {
    useCloudModel();
    consent = AiConsentStatus{.accepted = true, .documentVersion = kCurrentCloudAiConsentVersion};
    start();
    // This send also creates the stored conversation, which the UPDATE below needs as its row.
    wait(flow->sendOrStop("first"));  // not sensitive yet: no warning
    ASSERT_TRUE(session->conversationId());
    EXPECT_TRUE(warnings.empty());
    // Changes the table behind the session's back; the warning further down shows that the flow
    // notices the mark without a restart.
    exec("UPDATE ai_chats SET is_sensitive = 1");

    // Hidden sensitive notes: no warning even for a sensitive chat.
    sensitiveHidden = true;
    EXPECT_TRUE(wait(flow->confirmCloudSend(session)));
    EXPECT_TRUE(warnings.empty());

    sensitiveHidden = false;
    sendAnyway = false;
    wait(flow->sendOrStop("second"));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(replies->requests.size(), 1u) << "cancelled: nothing sent";
    // A cancelled warning is not remembered, so the next send has to ask again.
    EXPECT_FALSE(session->currentSettings().acceptedSensitiveCloudWarning);

    sendAnyway = true;
    wait(flow->sendOrStop("third"));
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(replies->requests.size(), 2u);
    // Read from the store and not from the session, to show that the answer was saved with this
    // conversation.
    EXPECT_TRUE(
        wait(settingsStore->load(*session->conversationId())).acceptedSensitiveCloudWarning);

    // Over the four sends the warnings count 0, 1, 2, 2 and the requests 1, 1, 2, 3.
    wait(flow->sendOrStop("fourth"));
    EXPECT_EQ(warnings.size(), 2u) << "the chat does not ask again";
    EXPECT_EQ(replies->requests.size(), 3u);
}

TEST_F(SendFlowTest, SwitchingSessionsDuringTheSheetSendsNothing) {
    useCloudModel();
    start();
    auto other = make();
    // Runs while the sheet is up. The approval then belongs to a session no longer shown, so the
    // flow must check the session again after waiting.
    onConsentSheet = [&] { session = other; };
    consentOutcome = CloudAiConsentOutcome::accepted;
    wait(flow->sendOrStop("hello"));
    EXPECT_TRUE(replies->requests.empty());

    // A panel closed during the sheet sends nothing either.
    onConsentSheet = [&] { mounted = false; };
    wait(flow->sendOrStop("hello"));
    EXPECT_TRUE(replies->requests.empty());
}

TEST_F(SendFlowTest, DefaultSettingsAreSavedWithoutTheAcceptedWarning) {
    AiChatModelSettings chosen;
    chosen.chatModelId = cloudChatModels().front().id;
    // Set on purpose: saved as a default, it would let new chats start with the warning already
    // accepted.
    chosen.acceptedSensitiveCloudWarning = true;
    chosen.preferredName = "Ada";
    std::vector<AiChatSettingsRequest> requests;
    deps.showSettings =
        [&](AiChatSettingsRequest request) -> Task<std::optional<AiChatModelSettings>> {
        requests.push_back(request);
        // chosen is captured by reference, so the new name set further down is what the second
        // dialog returns.
        co_return chosen;
    };
    start();
    wait(flow->showCurrentSettings());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].conversationId);
    EXPECT_EQ(toasts, std::vector<std::string>{"Default chat settings updated"});
    const AiChatModelSettings stored = wait(settingsStore->loadDefault());
    EXPECT_EQ(stored.preferredName, "Ada");
    EXPECT_FALSE(stored.acceptedSensitiveCloudWarning);
    EXPECT_FALSE(session->currentSettings().acceptedSensitiveCloudWarning);
    EXPECT_EQ(session->currentSettings().chatModelId, chosen.chatModelId);

    // A stored conversation: its own settings, its sensitive mark, its own notice.
    cloudAvailable = true;
    consent = AiConsentStatus{.accepted = true, .documentVersion = kCurrentCloudAiConsentVersion};
    wait(flow->sendOrStop("hello"));
    ASSERT_TRUE(session->conversationId());
    exec("UPDATE ai_chats SET is_sensitive = 1");
    toasts.clear();
    chosen.preferredName = "Grace";
    wait(flow->showCurrentSettings());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].conversationId, session->conversationId());
    EXPECT_TRUE(requests[1].chatIsSensitive);
    EXPECT_EQ(toasts, std::vector<std::string>{"Chat settings updated"});
    EXPECT_EQ(wait(settingsStore->load(*session->conversationId())).preferredName, "Grace");
    EXPECT_EQ(session->currentSettings().preferredName, "Grace");
}

TEST_F(SendFlowTest, AFailedSettingsSaveIsNotReportedAsUpdated) {
    // The store's opener throws, which makes the save fail whatever was chosen.
    ports.settingsStore = std::make_shared<AiChatSettingsStore>(
        []() -> std::shared_ptr<PreferencesStore> { throw std::runtime_error("disk full"); });
    deps.showSettings =
        [](AiChatSettingsRequest request) -> Task<std::optional<AiChatModelSettings>> {
        request.settings.preferredName = "Ada";
        co_return request.settings;
    };
    start();
    wait(flow->showCurrentSettings());
    EXPECT_EQ(notices, std::vector<std::string>{"error: Failed to save AI settings."});
    EXPECT_TRUE(toasts.empty()) << "no \"Default chat settings updated\" after a failed save";
    EXPECT_EQ(session->currentSettings().preferredName, "Ada") << "kept in memory";
}

TEST_F(SendFlowTest, AChosenModelIsSavedUnlessItIsForDebugBuildsOnly) {
    start();
    const std::string before = session->currentSettings().chatModelId;
    // Debug-only: a release build ignores it.
    wait(flow->selectModel("grok-cloud"));
    // The expected value follows the build's own debug switch, so the test holds in both kinds of
    // build.
    EXPECT_EQ(session->currentSettings().chatModelId,
              debugLogEnabled() ? std::string("grok-cloud") : before);
    wait(flow->selectModel("sarvo-cloud"));
    EXPECT_EQ(session->currentSettings().chatModelId, "sarvo-cloud");
    EXPECT_EQ(wait(settingsStore->loadDefault()).chatModelId, "sarvo-cloud");
    // A panel gone by the end of the settings wait changes nothing.
    mounted = false;
    // The model stays "sarvo-cloud" because mounted is checked after the wait, before the choice
    // is applied.
    wait(flow->selectModel("minicpm5-1b"));
    EXPECT_EQ(session->currentSettings().chatModelId, "sarvo-cloud");
}

TEST_F(SendFlowTest, VoiceSaysItIsNotSupportedUnlessAReplyRuns) {
    replies->hold = true;
    start();
    flow->voicePressed();
    EXPECT_EQ(toasts,
              std::vector<std::string>{"Voice transcription is not supported on Linux yet."});
    spawn(flow->sendOrStop("hi"));
    settle([&] { return session->isGenerating(); });
    toasts.clear();
    flow->voicePressed();
    EXPECT_TRUE(toasts.empty());
    // Ends the held reply so that none is running when the fixture goes away.
    wait(flow->stop());
}

TEST_F(SendFlowTest, ExitReleasesRunsAndReportsAFailure) {
    int released = 0;
    deps.releaseAllRuns = [&]() -> Task<void> {
        ++released;
        throw std::runtime_error("lease store gone");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not the awaited task.
        co_return;
    };
    start();
    // Returning normally is part of the check: the failure ends in the log and does not reach the
    // caller.
    wait(flow->exitRequested());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(logs,
              std::vector<std::string>{"Could not release AI runs on exit: lease store gone"});
}

}  // namespace
}  // namespace kestrova::ai::testing
