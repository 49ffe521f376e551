// Send or stop, the cloud gates in front of a send, the chat settings, the model choice, the
// voice button and the exit release.
#include "features/ai/chat/presentation/send/ai_chat_send_flow.h"

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chats.h"
#include "features/ai/cloud/services/cloud_account_views.h"

namespace kestrova::ai {

// The object must be owned by a shared_ptr, as makeAiChatSendFlow arranges: the coroutines below
// call shared_from_this, which throws when no shared_ptr owns the object.
AiChatSendFlow::AiChatSendFlow(AiChatSendDeps deps) : deps_(std::move(deps)) {}

std::shared_ptr<AiChatSessionController> AiChatSendFlow::current() const {
    return deps_.currentSession ? deps_.currentSession() : nullptr;
}

void AiChatSendFlow::toast(const std::string& message, bool isError) const {
    if (deps_.toast) {
        deps_.toast(message, isError);
    }
}

void AiChatSendFlow::log(const std::string& message) const {
    if (deps_.log) {
        deps_.log(message);
    } else {
        debugLog(message, "LOCAL_AI");
    }
}

// Passes the cloud gates, then hands the text to the session. While an answer is being generated
// the gates are skipped and submit is called straight away. The self pointer keeps the flow alive
// across the awaits, since the view callbacks that start this hold it weakly.
Task<void> AiChatSendFlow::sendOrStop(std::string text, AiChatSendOptions options) {
    auto self = shared_from_this();
    const std::shared_ptr<AiChatSessionController> session = current();
    // A message still being prepared refuses another: no sheet is shown for one that would be
    // dropped anyway.
    if (!session || (session->isSending() && !session->isGenerating())) {
        co_return;
    }
    if (!session->isGenerating()) {
        // The composer keeps the text while the gates ask: a second press meanwhile would ask
        // again for the same message.
        if (gating_) {
            co_return;
        }
        // One flag serves the whole flow, not one session, so a press in another conversation is
        // also refused while a sheet is open.
        gating_ = true;
        bool allowed = false;
        try {
            auto gate = confirmCloudSend(session);
            allowed = co_await std::move(gate);
        } catch (...) {
            // A throwing gate has to clear the flag too; left set, it would make later sends
            // return at the check above.
            gating_ = false;
            throw;
        }
        gating_ = false;
        // A conversation switch during a sheet or dialog cancels the send.
        if (!allowed || !shown() || current() != session) {
            co_return;
        }
    }
    std::weak_ptr<AiChatSendFlow> weak = weak_from_this();
    std::weak_ptr<AiChatSessionController> weakSession = session;
    // The closure copies the text here, before it is moved into submit below; built after the
    // move, it would compare against an unspecified value. Both pointers are weak so that the
    // closure keeps neither the flow nor the session alive.
    auto afterChecks = [weak, weakSession, text, dismiss = options.dismissKeyboard] {
        const auto flow = weak.lock();
        const auto live = weakSession.lock();
        if (!flow || !live) {
            return;
        }
        // The session's composer text is cleared even if the panel is hidden or shows another
        // conversation; the visible field is cleared only while this session is still the current
        // one. If "hi" was sent and the session now holds "hi there", the strings differ and its
        // text is kept.
        if (live->composerText() == text) {
            live->setComposerText("");
        }
        // Text typed while the checks ran stays in the field.
        if (flow->shown() && flow->current() == live && flow->deps_.composerText &&
            flow->deps_.clearComposer && flow->deps_.composerText() == text) {
            flow->deps_.clearComposer(dismiss);
        }
    };
    auto submitting =
        session->submit(std::move(text), std::move(afterChecks), options.onConversationStarted);
    co_await std::move(submitting);
}

Task<void> AiChatSendFlow::stop() {
    auto self = shared_from_this();
    if (const auto session = current()) {
        auto stopping = session->stop();
        co_await std::move(stopping);
    }
}

// No id, an empty id, no database and no stored row all read as not sensitive.
Task<bool> AiChatSendFlow::chatIsSensitive(std::optional<std::string> conversationId) {
    if (!conversationId || conversationId->empty() || !deps_.database) {
        co_return false;
    }
    auto reading = db::getAiChatByConversationId(*deps_.database, *conversationId);
    const std::optional<db::AiChat> chat = co_await std::move(reading);
    co_return chat && chat->isSensitive;
}

// Returns true as soon as no gate is left to ask. Say a cloud model is available with consent
// approved, the warning was not accepted before, sensitive notes are visible and
// includeSensitiveThoughts is false, but the chat's row is marked sensitive: the row makes the
// warning due, and the dialog decides.
Task<bool> AiChatSendFlow::confirmCloudSend(std::shared_ptr<AiChatSessionController> session) {
    auto self = shared_from_this();
    co_await session->defaultSettingsLoaded();
    if (!shown()) {
        co_return false;
    }
    const AiChatModelSettings settings = session->currentSettings();
    const CloudChatModel* model = cloudChatModelForId(settings.chatModelId);
    if (model == nullptr) {
        co_return true;
    }
    // Without cloud AI the session's readiness check says what is missing.
    if (!deps_.cloudAiAvailable || !deps_.cloudAiAvailable()) {
        co_return true;
    }
    auto consenting = ensureCloudConsent(*model);
    if (!co_await std::move(consenting)) {
        co_return false;
    }
    if (settings.acceptedSensitiveCloudWarning) {
        co_return true;
    }
    // Without a sensitiveHidden callback the notes count as visible, so the warning is not
    // skipped.
    const bool hidden = deps_.sensitiveHidden && deps_.sensitiveHidden();
    if (hidden) {
        co_return true;
    }
    bool due = settings.includeSensitiveThoughts;
    if (!due) {
        auto reading = chatIsSensitive(session->conversationId());
        due = co_await std::move(reading);
    }
    if (!due) {
        co_return true;
    }
    // A warning that is due but can't be shown refuses the send.
    if (!shown() || !deps_.confirmSensitiveSend) {
        co_return false;
    }
    auto asking = deps_.confirmSensitiveSend(*model);
    const bool send = co_await std::move(asking);
    if (!send || !shown()) {
        co_return false;
    }
    // Recorded only after a yes on a panel still shown. This wait can outlast the panel too, so
    // the acceptance may be stored although this send is then cancelled.
    auto accepting = session->acceptSensitiveCloudWarning();
    co_await std::move(accepting);
    co_return shown();
}

Task<bool> AiChatSendFlow::ensureCloudConsent(const CloudChatModel& model) {
    auto self = shared_from_this();
    std::optional<AiConsentStatus> status;
    if (deps_.consentStatus) {
        // A failed read does not end the send by itself; it leaves the status empty, as if nothing
        // had been read.
        try {
            auto reading = deps_.consentStatus();
            status = co_await std::move(reading);
        } catch (...) {
            status.reset();
        }
    }
    if (!shown()) {
        co_return false;
    }
    if (isCloudAiConsentApproved(status)) {
        co_return true;
    }
    if (!deps_.requestConsent) {
        co_return false;
    }
    // Copied because the parameter is a reference and the message is built only after the user has
    // answered the consent request.
    const CloudChatModel shownModel = model;
    auto asking = deps_.requestConsent();
    const CloudAiConsentOutcome outcome = co_await std::move(asking);
    if (const auto message = chatConsentOutcomeMessage(outcome, shownModel); message && shown()) {
        toast(*message, true);
    }
    co_return outcome == CloudAiConsentOutcome::accepted;
}

// The ports capture a bare this, which is valid because the self pointer in this frame keeps the
// flow alive until switchCloudAi has finished. Unset questions answer as a refusal: declined for
// the consent, false for turning off.
Task<void> AiChatSendFlow::switchCloudConsent(bool on) {
    auto self = shared_from_this();
    CloudAiSwitchPorts ports;
    ports.requestConsent = [this]() -> Task<CloudAiConsentOutcome> {
        if (!deps_.requestConsent) {
            co_return CloudAiConsentOutcome::declined;
        }
        auto asking = deps_.requestConsent();
        co_return co_await std::move(asking);
    };
    ports.confirmTurnOff = [this]() -> Task<bool> {
        if (!deps_.confirmTurnOffCloud) {
            co_return false;
        }
        auto asking = deps_.confirmTurnOffCloud();
        co_return co_await std::move(asking);
    };
    ports.revoke = [this]() -> Task<void> {
        if (deps_.revokeConsent) {
            auto revoking = deps_.revokeConsent();
            co_await std::move(revoking);
        }
    };
    ports.refreshConsent = [this] {
        if (deps_.refreshConsent) {
            deps_.refreshConsent();
        }
    };
    ports.refreshSnapshot = [this] {
        if (deps_.refreshCredits) {
            deps_.refreshCredits();
        }
    };
    ports.showError = [this](std::string message) { toast(message, true); };
    ports.stillShown = [this] { return shown(); };
    auto switching = switchCloudAi(on, std::move(ports));
    co_await std::move(switching);
}

Task<void> AiChatSendFlow::showCurrentSettings() {
    const auto session = current();
    std::optional<std::string> id;
    if (session && session->conversationId()) {
        id = std::string(text::trim(*session->conversationId()));
    }
    auto showing = showSettings(id);
    co_await std::move(showing);
}

// No id means the defaults for new chats, and an id of blanks is trimmed to "" and treated the
// same way. When sessionFor finds no controller for the id, the current session stands in.
Task<void> AiChatSendFlow::showSettings(std::optional<std::string> conversationId) {
    auto self = shared_from_this();
    if (conversationId) {
        conversationId = std::string(text::trim(*conversationId));
        if (conversationId->empty()) {
            conversationId.reset();
        }
    }
    std::shared_ptr<AiChatSessionController> session;
    if (conversationId && deps_.sessionFor) {
        session = deps_.sessionFor(*conversationId);
    }
    if (!session) {
        session = current();
    }
    if (!session || !deps_.showSettings) {
        co_return;
    }
    co_await session->defaultSettingsLoaded();
    AiChatModelSettings settings = session->currentSettings();
    if (!conversationId && session->conversationId()) {
        // The defaults as the new-chat composer would use them.
        settings = AiChatModelSettings{};
        if (deps_.settingsStore) {
            auto loading = deps_.settingsStore->loadDefault();
            settings = co_await std::move(loading);
        }
    } else if (conversationId && session->conversationId() != conversationId &&
               deps_.settingsStore) {
        auto loading = deps_.settingsStore->load(*conversationId);
        settings = co_await std::move(loading);
    }
    auto reading = chatIsSensitive(conversationId);
    const bool sensitive = co_await std::move(reading);
    if (!shown()) {
        co_return;
    }
    auto asking = deps_.showSettings({conversationId, settings, sensitive});
    const std::optional<AiChatModelSettings> chosen = co_await std::move(asking);
    // The dialog can stay open for long, so the panel and the session are checked again before the
    // choice is applied.
    if (!chosen || !shown() || session->isDisposed()) {
        co_return;
    }
    auto applying = session->applyChatSettings(conversationId, *chosen);
    const bool saved = co_await std::move(applying);
    if (saved && shown()) {
        toast(conversationId ? "Chat settings updated" : "Default chat settings updated");
    }
}

// No consent is asked here; confirmCloudSend does that at the next send. A debug-only cloud model
// is ignored without a message unless debug logging is on.
Task<void> AiChatSendFlow::selectModel(std::string modelId) {
    auto self = shared_from_this();
    const auto session = current();
    if (!session) {
        co_return;
    }
    co_await session->defaultSettingsLoaded();
    if (!shown()) {
        co_return;
    }
    const CloudChatModel* cloud = cloudChatModelForId(modelId);
    if (cloud != nullptr && cloud->debugOnly && !debugLogEnabled()) {
        co_return;
    }
    auto choosing = session->setChatModel(std::move(modelId));
    co_await std::move(choosing);
}

void AiChatSendFlow::voicePressed() {
    const auto session = current();
    if (session && session->isGenerating()) {
        return;
    }
    // No recorder is started on this platform, so no dictation text ever reaches the composer.
    toast(kVoiceNotSupported);
}

Task<void> AiChatSendFlow::exitRequested() {
    auto self = shared_from_this();
    if (!deps_.releaseAllRuns) {
        co_return;
    }
    // A failed release is logged and not rethrown, so it does not reach whoever awaits this during
    // exit.
    try {
        auto releasing = deps_.releaseAllRuns();
        co_await std::move(releasing);
    } catch (...) {
        log("Could not release AI runs on exit: " + describeError(std::current_exception()));
    }
}

}  // namespace kestrova::ai
