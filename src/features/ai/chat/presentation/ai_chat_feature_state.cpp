/*
 * Keeps the message field, the panel hosts and the read marks in step with the coordinator's
 * current session. Coordinator changes arrive in onSessionChanged, which swaps drafts, notifies
 * content listeners, starts announcements and then re-evaluates what is in view. Host changes
 * reach the same final step through one refresh after the frame, and lifecycle changes call it
 * directly. Direct calls are guarded by disposed_, while deferred callbacks hold a copy of alive_
 * because they may run after the object is gone. Dependencies must include a non-null runs object,
 * whereas the container may be null.
 */
#include "features/ai/chat/presentation/ai_chat_feature_state.h"

#include <algorithm>

#include "core/async/frame.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {

AiChatFeatureState::AiChatFeatureState(Dependencies dependencies, AiChatFeatureInputs inputs)
    : deps_(std::move(dependencies)), inputs_(std::move(inputs)) {
    // Calling an empty std::function throws, so a scheduler is filled in before anything can need
    // one.
    if (!deps_.afterFrame) {
        deps_.afterFrame = [](std::function<void()> fn) { afterFrame(std::move(fn)); };
    }
    replyNotices_.setOverlay(deps_.noticeOverlay);
    auto& runs = *deps_.runs;
    runs.setWorkspaceContext({inputs_.wideLayout, inputs_.visibleThoughtIds});
    // Completions and notices from before the panel existed are never shown.
    if (const auto c = runs.lastCompletion()) {
        seenCompletionSequence_ = c->sequence;
    }
    if (const auto n = runs.lastNotice()) {
        seenNoticeSequence_ = n->sequence;
    }
    // The sequence numbers above are recorded before listening starts, so the first change is
    // compared with them. The returned id is needed by dispose.
    runsListener_ = runs.addListener([this] { onSessionChanged(); });
    composerSession_ = runs.current();
    messageText_ = composerSession_ ? composerSession_->composerText() : std::string();
    fillHandle(inputs_.handle);

    // Without a container, launch requests, the stop signal and tapped notifications are not
    // followed.
    if (auto* container = deps_.container) {
        subscriptions_.push_back(container->listen(
            aiChatLaunchRequestProvider, [this](const std::optional<AiChatLaunchRequest>& value) {
                if (!value || disposed_) {
                    return;
                }
                // The request is taken from the notifier rather than copied from value; if take()
                // gives nothing, no launch starts.
                if (auto request = deps_.container->notifier(aiChatLaunchRequestProvider)->take()) {
                    spawn(handleLaunch(std::move(*request)), "chat launch request");
                }
            }));
        subscriptions_.push_back(container->listen(
            aiTurnStopSignalProvider,
            [this](const std::int64_t* previous, const std::int64_t& next) {
                // Only a rise of the counter counts as a stop: 3 to 4 stops, while 4 to 4, or a
                // first value without a previous one, does nothing.
                if (disposed_ || previous == nullptr || *previous >= next) {
                    return;
                }
                const auto hotbar = deps_.container->read(aiHotbarSessionProvider);
                // The signal stops the hotbar's conversation, which need not be the one this panel
                // shows.
                if (hotbar && !hotbar->conversationId.empty()) {
                    spawn(deps_.runs->stopConversation(hotbar->conversationId), "turn stop signal");
                }
            }));
        subscriptions_.push_back(container->listen(
            aiReplyNotificationOpenProvider,
            [this](const std::optional<std::string>& value) {
                if (!value || disposed_) {
                    return;
                }
                // Opening waits until after the frame. The id is not captured, because
                // takeNotificationOpen takes whatever is pending by then.
                deps_.afterFrame([this, alive = alive_] {
                    if (*alive) {
                        takeNotificationOpen();
                    }
                });
            },
            true));
    }
}

AiChatFeatureState::~AiChatFeatureState() {
    dispose();
}

void AiChatFeatureState::update(AiChatFeatureInputs inputs) {
    if (disposed_) {
        return;
    }
    const bool otherHandle = inputs.handle != inputs_.handle;
    // The old handle is emptied while inputs_ still refers to it. Its callbacks point at this
    // object, and dispose clears only the handle held at that time.
    if (otherHandle && inputs_.handle) {
        *inputs_.handle = {};
    }
    inputs_ = std::move(inputs);
    deps_.runs->setWorkspaceContext({inputs_.wideLayout, inputs_.visibleThoughtIds});
    if (otherHandle) {
        fillHandle(inputs_.handle);
    }
}

// The callbacks capture a plain this without a life check, so update and dispose must empty a
// handle before letting go of it.
void AiChatFeatureState::fillHandle(const std::shared_ptr<AiChatHandle>& handle) {
    if (!handle) {
        return;
    }
    handle->cancelVoiceInput = [this] { refreshContent([this] { cancelVoiceRecording(); }); };
    handle->focusComposer = [this] {
        if (deps_.shell.focusMessageField) {
            deps_.shell.focusMessageField();
        }
    };
}

void AiChatFeatureState::dispose() {
    if (disposed_) {
        return;
    }
    // Set first, so calls that come back in during the steps below return early.
    disposed_ = true;
    if (inputs_.handle) {
        *inputs_.handle = {};
    }
    // Subscriptions, the viewer and the runs listener go before the draft is written, so that
    // write cannot lead back into onSessionChanged.
    subscriptions_.clear();
    deps_.runs->removeViewer(this);
    deps_.runs->removeListener(runsListener_);
    // An unsent message survives the panel.
    if (composerSession_) {
        composerSession_->setComposerText(messageText_);
    }
    replyNotices_.remove();
    hostListeners_.clear();
    // A raised generation lets holders of the earlier number see that their voice work is out of
    // date.
    ++voiceGeneration_;
    voiceRecording_ = voiceTranscribing_ = false;
    contentListeners_.clear();
    *alive_ = false;
}

// Edits stay in messageText_; the session receives them when the current session changes or on
// dispose. Blank text does not warm the connection.
void AiChatFeatureState::setMessageText(std::string text) {
    messageText_ = std::move(text);
    const bool blank = messageText_.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!blank && composerSession_ && !disposed_) {
        composerSession_->prewarmCloud();
    }
}

// Attaching a host twice adds no duplicate. The latest enabled host becomes the shown one, while a
// disabled host takes that place only if it is empty: with A enabled and shown, attaching B
// disabled leaves A shown.
void AiChatFeatureState::attachHost(Host host, bool enabled) {
    if (std::find(attachedHosts_.begin(), attachedHosts_.end(), host) == attachedHosts_.end()) {
        attachedHosts_.push_back(host);
    }
    if (enabled &&
        std::find(visibleHosts_.begin(), visibleHosts_.end(), host) == visibleHosts_.end()) {
        visibleHosts_.push_back(host);
    }
    if (enabled || !shownHost_) {
        shownHost_ = host;
    }
    scheduleHostRefresh();
}

void AiChatFeatureState::updateHostEnabled(Host host, bool enabled) {
    if (enabled) {
        if (std::find(visibleHosts_.begin(), visibleHosts_.end(), host) == visibleHosts_.end()) {
            visibleHosts_.push_back(host);
        }
        shownHost_ = host;
    } else {
        // The shown host is left as it is, so a host that was just disabled can go on drawing the
        // chat until another takes over.
        std::erase(visibleHosts_, host);
    }
    scheduleHostRefresh();
}

void AiChatFeatureState::detachHost(Host host) {
    std::erase(attachedHosts_, host);
    std::erase(visibleHosts_, host);
    if (shownHost_ == host) {
        // The longest-visible host takes over. With A and B visible and B shown, detaching B shows
        // A; with none visible, nothing is shown even if disabled hosts remain attached.
        shownHost_ = visibleHosts_.empty() ? std::nullopt : std::optional<Host>(visibleHosts_[0]);
    }
    scheduleHostRefresh();
}

// More than one host may draw at once: every visible one, plus the shown one even when it is
// disabled.
bool AiChatFeatureState::drawsChat(Host host) const {
    return shownHost_ == host ||
           std::find(visibleHosts_.begin(), visibleHosts_.end(), host) != visibleHosts_.end();
}

// Several host changes before the frame callback share one refresh, because the flag turns later
// requests away.
void AiChatFeatureState::scheduleHostRefresh() {
    if (hostRefreshScheduled_ || disposed_) {
        return;
    }
    hostRefreshScheduled_ = true;
    deps_.afterFrame([this, alive = alive_] {
        if (!*alive) {
            return;
        }
        // Cleared before the listeners run, so a host change made by one of them schedules another
        // pass instead of being lost.
        hostRefreshScheduled_ = false;
        notifyAll(hostListeners_);
        refreshViewedConversation();
    });
}

int AiChatFeatureState::addContentListener(std::function<void()> listener) {
    contentListeners_[nextListener_] = std::move(listener);
    // Both kinds of listener draw ids from one counter, which is why removeListener can erase an
    // id from both maps without hitting a stranger.
    return nextListener_++;
}

int AiChatFeatureState::addHostListener(std::function<void()> listener) {
    hostListeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void AiChatFeatureState::removeListener(int id) {
    contentListeners_.erase(id);
    hostListeners_.erase(id);
}

void AiChatFeatureState::notifyAll(const std::map<int, std::function<void()>>& listeners) {
    // Iterating over a copy lets listeners add or remove entries. One removed during the pass is
    // still called in that pass.
    const auto copy = listeners;
    for (const auto& [id, listener] : copy) {
        if (disposed_) {
            return;
        }
        listener();
    }
}

void AiChatFeatureState::refreshContent(const std::function<void()>& change) {
    // The change runs even after disposal; only the notification is skipped.
    if (change) {
        change();
    }
    if (!disposed_) {
        notifyAll(contentListeners_);
    }
}

void AiChatFeatureState::setLifecycle(std::optional<AiAppLifecycle> state) {
    lifecycle_ = state;
    if (!disposed_) {
        refreshViewedConversation();
    }
}

bool AiChatFeatureState::hasVisibleHost() const {
    // An unset lifecycle counts as foreground, and so does inactive.
    const bool foreground = !lifecycle_ || *lifecycle_ == AiAppLifecycle::resumed ||
                            *lifecycle_ == AiAppLifecycle::inactive;
    return !visibleHosts_.empty() && foreground;
}

// Having a visible host is not enough: the session must also show its conversation view and have a
// non-empty id. A new chat without an id therefore counts as no conversation in view.
std::optional<std::string> AiChatFeatureState::viewedConversationId() const {
    if (!hasVisibleHost() || !composerSession_ || !composerSession_->conversationViewOpen()) {
        return std::nullopt;
    }
    auto id = composerSession_->conversationId();
    if (!id || id->empty()) {
        return std::nullopt;
    }
    return id;
}

void AiChatFeatureState::onSessionChanged() {
    if (disposed_) {
        return;
    }
    auto current = deps_.runs->current();
    if (current != composerSession_) {
        if (composerSession_) {
            // The old session must get its draft before messageText_ is overwritten. If "abc" was
            // typed in A and B has no draft, A keeps "abc" and the field becomes empty.
            composerSession_->setComposerText(messageText_);
        }
        composerSession_ = std::move(current);
        messageText_ = composerSession_ ? composerSession_->composerText() : std::string();
    }
    notifyAll(contentListeners_);
    // A content listener may have disposed this object.
    if (disposed_) {
        return;
    }
    // The coordinator still reports the same completion on unrelated changes, so only a higher
    // sequence is announced: after 5, another 5 is ignored and 6 goes through. Notices below
    // follow the same rule.
    if (const auto c = deps_.runs->lastCompletion(); c && c->sequence > seenCompletionSequence_) {
        seenCompletionSequence_ = c->sequence;
        spawn(handleRunCompletion(c->conversationId), "reply announcement");
    }
    if (const auto n = deps_.runs->lastNotice(); n && n->sequence > seenNoticeSequence_) {
        seenNoticeSequence_ = n->sequence;
        snackbar(n->message, n->isError);
    }
    refreshViewedConversation();
}

void AiChatFeatureState::refreshViewedConversation() {
    if (disposed_) {
        return;
    }
    const auto viewed = viewedConversationId();
    if (!viewed) {
        deps_.runs->removeViewer(this);
        // Forgetting the last view makes a return to the same conversation clear its marks again.
        lastViewed_.reset();
        return;
    }
    deps_.runs->setViewer(this, viewed);
    const auto answer = composerSession_->latestCompleteAnswerId();
    auto pair = std::make_pair(*viewed, answer);
    // The answer id is part of the comparison, so a new reply in an open conversation counts as a
    // new view: ("c", 7) followed by ("c", 9) goes on, while a repeated ("c", 7) stops here.
    if (pair == lastViewed_) {
        return;
    }
    lastViewed_ = std::move(pair);
    replyNotices_.dismissFor(*viewed);
    if (auto* container = deps_.container) {
        try {
            if (const auto notifications = container->read(aiReplyNotificationsProvider)) {
                notifications->clearAiReplyNotification(*viewed);
            }
        } catch (const std::exception&) {
            // Clearing a desktop notification is best effort.
        }
        if (const auto unread = container->read(aiChatUnreadRepliesProvider)) {
            unread->markRead(*viewed);
        }
        // A conversation can be in view before it has a complete answer, and then there is no id
        // to record as seen.
        if (answer) {
            if (const auto memory = container->read(thoughtAiChatMemoryProvider)) {
                memory->markSeen(*viewed, *answer);
            }
        }
    }
}

void AiChatFeatureState::backToRecentChats() {
    refreshContent();
    // The open finishes later; the field and session switch when the coordinator's listener calls
    // onSessionChanged.
    spawn(deps_.runs->openConversation(std::nullopt), "back to recent chats");
}

void AiChatFeatureState::cancelVoiceRecording() {
    // When nothing is recording or transcribing, the generation stays unchanged.
    if (!voiceRecording_ && !voiceTranscribing_) {
        return;
    }
    ++voiceGeneration_;
    voiceRecording_ = voiceTranscribing_ = false;
}

void AiChatFeatureState::snackbar(const std::string& message, bool isError) const {
    if (deps_.shell.snackbar) {
        deps_.shell.snackbar(message, isError);
    }
}

bool AiChatFeatureState::surfacesEnabled() const {
    // Without a container the surfaces count as enabled.
    return !deps_.container || deps_.container->read(aiSurfacesEnabledProvider);
}

void AiChatFeatureState::takeNotificationOpen() {
    if (disposed_ || !deps_.container) {
        return;
    }
    if (auto id = deps_.container->notifier(aiReplyNotificationOpenProvider)->take()) {
        // Passing true makes the chat be looked up before it opens.
        spawn(openConversationFromNotice(std::move(*id), true), "reply notification open");
    }
}

}  // namespace kestrova::ai
