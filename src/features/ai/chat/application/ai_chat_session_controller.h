// The live state of one AI conversation (or of the new-chat composer before its first message):
// its rows, settings, unsent attachments and context notes, and the start, stop, discard and
// restart of its replies. Views read the accessors and listen for changes; every change goes
// through one update step. Each operation re-checks, after every wait, that the controller is not
// disposed, not asked to stop and, for restarts, still on the same conversation.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/async/stream_subscription.h"
#include "db/gen/ai_chat_messages.h"
#include "db/gen/ai_chats.h"
#include "features/ai/chat/application/ai_chat_session_ports.h"

namespace kestrova::ai {

inline constexpr const char* kDescribeAttachedImage = "Describe the attached image.";
inline constexpr const char* kStoppedBeforeCompletion = "Stopped before completion.";
// Said when a message could not be stored; it stays in the composer.
inline constexpr const char* kCouldNotSend = "Could not send this message. Please try again.";

class AiChatSessionController : public AiChatReplyOwner,
                                public std::enable_shared_from_this<AiChatSessionController> {
  public:
    static std::shared_ptr<AiChatSessionController> create(AiChatSessionPorts ports);
    explicit AiChatSessionController(AiChatSessionPorts ports);
    ~AiChatSessionController() override;

    // Change notification.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Identity and state.
    const std::string& sessionKey() const { return sessionKey_; }
    const std::string& executorId() const { return executorId_; }
    std::string turnId() const;
    const std::optional<std::string>& conversationId() const { return conversationId_; }
    const std::vector<db::AiChatMessage>& messages() const { return messages_; }
    bool isSending() const { return isSending_; }
    bool isGenerating() const { return isGenerating_; }
    bool isDisposed() const { return disposed_; }
    bool isIdle() const { return !disposed_ && !isSending_ && !isGenerating_ && !run_; }
    std::optional<std::int64_t> streamingMessageId() const { return streamingMessageId_; }
    const std::optional<AiTurnCheckpoint>& checkpoint() const { return checkpoint_; }
    const std::optional<std::string>& recoveryReason() const { return recoveryReason_; }
    // The saved reply that waits for resume, regenerate or discard.
    std::optional<AiTurnCheckpoint> pendingRecovery() const;
    // The coordinator's recovery hands over a saved reply of this conversation and why it waits.
    void adoptRecovery(AiTurnCheckpoint checkpoint, std::optional<std::string> reason);
    bool conversationViewOpen() const { return conversationViewOpen_; }
    void setConversationViewOpen(bool open);
    const std::string& composerText() const { return composerText_; }
    void setComposerText(std::string text) { composerText_ = std::move(text); }

    // Settings.
    AiChatModelSettings currentSettings() const;
    AiChatModelSettings settings() const;
    Task<void> defaultSettingsLoaded() const { return defaultSettingsLoad_.future(); }
    void setThinking(AiThinkingLevel level);
    Task<void> setChatModel(std::string modelId);
    Task<void> acceptSensitiveCloudWarning();
    // The chat settings view's result: the defaults of new chats (none) or a conversation's,
    // cached and saved; false when the save failed (the failure notice was shown).
    Task<bool> applyChatSettings(std::optional<std::string> conversationId,
                                 AiChatModelSettings settings);

    // Readiness of the settings' model and what to say when it cannot answer.
    bool isModelReady(const LocalModelDownloadState& state,
                      const std::optional<AiChatModelSettings>& settings = std::nullopt) const;
    std::string unavailableModelMessage(const LocalModelDownloadState& state) const;

    // Unsent attachments and context notes.
    std::vector<AiIngestedAttachment> pendingAttachments() const;
    void setPendingAttachments(std::vector<AiIngestedAttachment> attachments);
    void removePendingAttachment(const std::string& id);
    std::vector<AiThoughtContextAttachment> manualThoughtContext() const;
    void setManualThoughtContext(std::vector<AiThoughtContextAttachment> context);
    std::vector<AiThoughtContextAttachment> thoughtContextAttachments() const;
    std::set<std::int64_t> contextThoughtIds() const;
    Task<AiThoughtContextResolution> resolveThoughtContext(std::string request);
    // The note a reply's citation key names, within this chat's sensitive scope (the sources
    // list of a reply shows its label); none when it is gone or out of scope.
    Task<std::optional<AiCitedThought>> citedThought(std::string key);
    // A message's attachments, decoded once per column text.
    std::vector<AiIngestedAttachment> attachmentsOf(const db::AiChatMessage& message);

    // The recent chats, sensitive ones only while sensitive notes are shown; rebuilt only when
    // that changes.
    Stream<std::vector<db::AiChat>> watchActiveChats();

    // Conversation and replies.
    Task<void> switchConversation(std::optional<std::string> conversationId);
    Task<void> submit(std::string text, std::function<void()> onStored = {},
                      std::function<void(const std::string&)> onConversationStarted = {});
    Task<void> stop();
    Task<void> restartFrom(std::int64_t messageId, std::optional<std::string> editedContent = {},
                           std::function<void()> onAccepted = {});
    Task<void> discardPendingRecovery();
    void prewarmCloud();
    Task<void> dispose();

    // Saved-run recovery (the coordinator's passes call these per conversation).
    Task<void> resumeSavedRun(AiTurnCheckpoint checkpoint, bool automatic = false);
    Task<void> resumePendingRun();
    // None when the saved run may resume, else the reason shown to the user.
    Task<std::optional<std::string>> validateSavedRun(AiTurnCheckpoint checkpoint);
    Task<void> markRunInterrupted(AiTurnCheckpoint checkpoint, std::optional<std::string> reason);
    // The signed-in account changed, or was read at last after a start: a saved reply marked
    // for its account is judged again, so it asks to sign in only while it must.
    Task<void> accountChanged();
    // `running` false: a run that is not going on here any more (its working line stops).
    void restoreTaskSession(const AiTurnCheckpoint& checkpoint, bool running = true);
    bool awaitingLease() const { return awaitingLease_; }
    // The saved run this controller waited for is gone.
    void endLeaseWait();
    // Another session still holds the saved run's lease: wait with the notice.
    void awaitPreviousSession(const AiTurnCheckpoint& checkpoint);
    void clearAwaitingLease() { awaitingLease_ = false; }
    // Application exit: the running reply is saved unfinished ("app_closed"), then stopped
    // without any further write, and its lease released.
    Task<void> closeForExit();
    // From now on the controller writes nothing (exit, or disposal with the coordinator).
    void detach() {
        detached_ = true;
        if (run_) {
            run_->detach();
        }
    }
    Task<void> turnDone() const;
    const std::optional<std::string>& runConversationId() const { return runConversationId_; }
    bool hasRun() const { return run_ != nullptr; }
    // What this controller's runs share with the views: the running reply's budget, model and
    // live estimate, the context usage measured this run of the app; none without such runs.
    std::shared_ptr<const AiChatReplyState> replyState() const {
        return ports_.replies ? ports_.replies->replyState() : nullptr;
    }
    // The run found another executor running this reply: it stops here and waits for it.
    void pauseDuplicateRun();

    // AiChatReplyOwner.
    bool replyStopped() const override { return disposed_ || stopRequested_; }
    bool detached() const override { return detached_; }
    void replyStreaming(std::int64_t messageId) override;
    void replyEnded() override;
    Task<std::optional<std::string>> proposeEdit(AiProposedThoughtEdit edit) override;
    Task<std::string> linkifyCitations(std::string text) override;
    void replyText(std::optional<std::int64_t> messageId, const std::string& text) override;
    void replyThinking(const std::string& text) override;
    void replyCheckpoint(std::optional<AiTurnCheckpoint> checkpoint,
                         std::optional<std::string> recoveryReason) override;
    void replyChatSync(std::string reason) override;
    void replyLeaseLost() override;
    void replyUnsaved(std::int64_t messageId, const std::string& partial, std::int64_t durationMs,
                      const std::optional<AiTurnCheckpoint>& turn,
                      const std::string& reason) override;
    void replyDiagnostic(const std::string& message) override { diagnostic(message); }
    void replyNotice(const std::string& message) override {
        if (!disposed_ && ports_.showNotice) {
            ports_.showNotice(message, false);
        }
    }

    // The reply text the conversation view shows while it streams.
    struct StreamingReply {
        std::int64_t messageId = 0;
        std::string text;
    };
    const std::optional<StreamingReply>& streamingReply() const { return streamingReply_; }
    // The running turn's reasoning so far (the working card's thinking section).
    const std::string& thinkingText() const { return thinkingText_; }

  private:
    static constexpr std::chrono::milliseconds kUnsavedStopFirstRetry{1000};
    static constexpr std::chrono::milliseconds kUnsavedStopLastRetry{5000};
    static Task<void> disposeHeld(std::shared_ptr<AiChatSessionController> self);
    struct AttachmentCacheEntry {
        std::string json;
        std::vector<AiIngestedAttachment> attachments;
    };
    struct TurnSnapshot {
        AiChatWorkspaceContext workspace;
        std::vector<AiThoughtContextAttachment> thoughtContext;
        std::set<std::int64_t> contextThoughtIds;
        std::optional<std::int64_t> selectedFolderId;
        std::vector<AiIngestedAttachment> attachments;
    };

    void update(const std::function<void()>& change);
    void notify();
    bool activeConversation() const { return conversationId_ && !conversationId_->empty(); }
    std::string taskSessionKey() const;
    void diagnostic(const std::string& message) const;
    void notice(const std::string& message, bool isError = false) const;

    void beginTurn();
    void clearTurnSnapshot();
    Task<void> send(std::string text, std::function<void()> onStored,
                    std::function<void(const std::string&)> onConversationStarted);
    Task<bool> checkReadiness(AiChatModelSettings settings);
    Task<std::optional<std::string>> cloudModelNeedingSensitiveConsent(
        AiChatModelSettings settings);
    Task<bool> chatIsSensitive();
    Task<bool> citationsMayNameSensitive();
    Task<void> startRun(std::vector<AiIngestedAttachment> attachments,
                        std::vector<LocalAiChatMessage> history, std::string text);
    Task<std::vector<LocalAiChatMessage>> loadTurnHistory(std::string conversationId,
                                                          std::string text);
    void startTaskSession(const std::string& text);
    Task<void> triggerChatSync(std::string reason);
    Task<void> stopWith(std::string reason);
    // A stopped reply the database refused to store (a full disk): the window shows it stopped
    // meanwhile, and its writes are tried again until they go.
    struct UnsavedStop {
        std::int64_t messageId = 0;
        std::string content;
        std::string partial;
        std::optional<std::int64_t> generationDurationMs;
        // The reply's saved turn when the stop could not cancel it.
        std::optional<std::string> turnConversationId{};
        std::optional<std::string> turnId{};
        // A reply that failed rather than stopped: stored paused with this reason, its turn left
        // to resume, not cancelled.
        std::optional<std::string> pausedReason{};
    };
    Task<void> saveUnsavedReply(UnsavedStop entry);
    void keepUnsavedStop(UnsavedStop stop);
    Task<void> settleUnsavedStops();
    void showUnsavedStops(std::vector<db::AiChatMessage>& rows);
    void scheduleUnsavedStopRetry();
    bool stopUnsaved(const AiTurnCheckpoint& checkpoint) const;
    Task<std::optional<AiTurnCheckpoint>> acquireRunLease(AiTurnCheckpoint checkpoint);
    Task<void> onRunLeaseBusy(
        AiTurnCheckpoint checkpoint,
        std::string notice = "This reply is still running in another window.");
    Task<void> releaseRunLease();
    Task<void> restartBody(std::int64_t messageId, std::optional<std::string> editedContent,
                           std::function<void()> onAccepted, std::uint64_t epoch, bool& ran);

    // Settings.
    void storeSettings(const AiChatModelSettings& settings);
    void adoptDefaultSettings(const std::string& conversationId);
    Task<void> loadDefaultSettings();
    Task<void> loadConversationSettings(std::string conversationId);
    Task<void> saveConversationSettings(std::string conversationId, AiChatModelSettings settings);
    Task<void> saveSettingsOfCurrent(AiChatModelSettings settings);
    bool includesSensitiveThoughts() const;

    Task<void> resumeBody(AiTurnCheckpoint checkpoint, bool automatic, bool heldForAccount);
    Task<void> saveRecoveryCheckpoint(AiTurnCheckpoint checkpoint, AiTurnCheckpointStatus status,
                                      std::string reason);
    void startLeaseRenewal();
    Task<void> renewTick();

    AiChatSessionPorts ports_;
    std::optional<AiTurnCheckpoint> resumeCheckpoint_;
    std::unique_ptr<TimerHandle> leaseRenewTimer_;
    std::map<int, std::function<void()>> listeners_;
    int nextListenerId_ = 1;

    std::string sessionKey_;
    std::string executorId_;
    std::int64_t turnCounter_ = 0;
    std::optional<std::string> resumedTurnId_;
    bool disposed_ = false;
    bool detached_ = false;
    bool stopRequested_ = false;
    bool leaseLost_ = false;
    bool awaitingLease_ = false;
    std::uint64_t epoch_ = 0;
    bool isSending_ = false;
    bool isGenerating_ = false;

    std::optional<std::string> conversationId_;
    std::vector<db::AiChatMessage> messages_;
    std::optional<StreamSubscription> messagesSubscription_;
    std::map<std::int64_t, AttachmentCacheEntry> attachmentCache_;
    std::string composerText_;
    bool conversationViewOpen_ = false;
    std::vector<AiIngestedAttachment> newChatAttachments_;
    std::map<std::string, std::vector<AiIngestedAttachment>> attachmentsByConversation_;
    std::vector<AiThoughtContextAttachment> newChatThoughtContext_;
    std::map<std::string, std::vector<AiThoughtContextAttachment>> thoughtContextByConversation_;
    std::optional<std::string> recoveryReason_;
    std::optional<AiTurnCheckpoint> checkpoint_;

    AiChatModelSettings defaultSettings_;
    std::map<std::string, AiChatModelSettings> settingsByConversation_;
    Completer<> defaultSettingsLoad_;

    std::optional<TurnSnapshot> snapshot_;
    std::optional<AiChatModelSettings> turnSettings_;
    std::optional<Completer<>> turnDone_;
    std::optional<std::string> runConversationId_;
    std::optional<std::int64_t> streamingMessageId_;
    std::shared_ptr<AiChatReplyRun> run_;
    std::optional<StreamingReply> streamingReply_;
    std::string thinkingText_;
    std::optional<std::pair<bool, Stream<std::vector<db::AiChat>>>> activeChats_;
    std::map<std::int64_t, UnsavedStop> unsavedStops_;
    TimerSlot unsavedStopRetry_;
    std::chrono::milliseconds unsavedStopDelay_{0};
    bool settlingStops_ = false;
    // The account changed while the controller was busy: judged again once it is idle.
    bool accountChangedWhileBusy_ = false;
    // The saved turn a resume refused only for its account (unread yet at a start, or another
    // one signed in): once the account is right it goes on as that resume would have.
    std::optional<std::string> accountHeldTurn_;
};

}  // namespace kestrova::ai
