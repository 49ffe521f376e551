// The one app-wide owner of every conversation's session controller and of the new-chat
// composer. Replies keep running here while the chat panel is closed; the coordinator decides
// which controller the panel shows, recovers saved runs at start (resume, wait for a previous
// session's lease, or mark interrupted), marks and announces finished replies, relays notices,
// and at exit checkpoints running replies ("app_closed") and releases their leases.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"

namespace kestrova::ai {

class AiChatUnreadReplies;
class AiReplyAlerts;

struct AiChatRunCompletion {
    std::uint64_t sequence = 0;
    std::string conversationId{};
    friend bool operator==(const AiChatRunCompletion&, const AiChatRunCompletion&) = default;
};

struct AiChatRunNotice {
    std::uint64_t sequence = 0;
    std::string message{};
    bool isError = false;
};

struct AiChatRunCoordinatorPorts {
    std::shared_ptr<db::AppDatabase> database{};
    std::shared_ptr<AiTurnCheckpointStore> checkpointStore{};
    // The ports of a new controller with this lease owner (the coordinator adds its own hooks:
    // workspace context, notices and the lease waiter).
    std::function<AiChatSessionPorts(const std::string& executorId)> controllerPorts{};
    std::shared_ptr<AiChatUnreadReplies> unread{};
    std::shared_ptr<AiReplyAlerts> alerts{};
    std::function<bool()> sensitiveHidden{};
    // The user left a conversation: its background review may run.
    std::function<void(const std::string& conversationId)> handOffReview{};
    // The notes open in the editor panes, asked afresh each time a controller reads the
    // workspace context; when set it stands for the ids the panels pass.
    std::function<std::vector<std::int64_t>()> openThoughtIds{};
    std::function<void(const std::string& message)> logDiagnostic{};
    std::shared_ptr<TimerSource> timers{};
    // True where one process alone writes the profile (the launcher's lock): a lease this
    // process did not take then belongs to a session that ended, and a saved reply need not wait
    // for it to run out.
    std::function<bool()> soleWriter{};
};

class AiChatRunCoordinator : public std::enable_shared_from_this<AiChatRunCoordinator> {
  public:
    static constexpr std::chrono::milliseconds kLeaseRetryMargin{50};
    static constexpr std::chrono::milliseconds kExitLimit{2000};

    // Makes the first composer, sweeps reply rows a crash left "streaming" without a saved run,
    // and starts the first recovery pass (`ready`).
    static std::shared_ptr<AiChatRunCoordinator> create(AiChatRunCoordinatorPorts ports);
    explicit AiChatRunCoordinator(AiChatRunCoordinatorPorts ports);
    ~AiChatRunCoordinator();

    Task<void> ready() const { return ready_.future(); }
    bool isDisposed() const { return disposed_; }

    const std::shared_ptr<AiChatSessionController>& current() const { return current_; }
    std::shared_ptr<AiChatSessionController> controllerFor(const std::string& conversationId) const;
    std::size_t ownedControllers() const { return listeners_.size(); }

    // None when a newer open overtook this one or the coordinator went.
    Task<std::shared_ptr<AiChatSessionController>> openConversation(
        std::optional<std::string> conversationId);
    Task<void> stopConversation(std::string conversationId);
    Task<void> forgetConversation(std::string conversationId);

    // Views that show a conversation (the chat panel) register so that replies they show are not
    // marked unread.
    void setViewer(const void* viewer, std::optional<std::string> conversationId);
    void removeViewer(const void* viewer);
    void setWorkspaceContext(AiChatWorkspaceContext context);
    const AiChatWorkspaceContext& workspaceContext() const { return workspace_; }
    // The sensitive-notes access changed; hidden closes a sensitive conversation on screen.
    void sensitiveAccessChanged(bool hidden);
    // The signed-in account changed, or was read at last after the start's recovery pass: the
    // saved replies marked for their account are judged again.
    void accountChanged();

    const std::optional<AiChatRunCompletion>& lastCompletion() const { return lastCompletion_; }
    std::uint64_t completionSequence() const { return completionSequence_; }
    const std::optional<AiChatRunNotice>& lastNotice() const { return lastNotice_; }

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Application exit: every controller closes for exit, then the coordinator is disposed. The
    // caller bounds the whole (releaseAllRunsWithin).
    Task<void> releaseAllRuns();
    // The exit handler's form: at most `limit`, failures and the time-out reported.
    Task<void> releaseAllRunsWithin(std::chrono::milliseconds limit = kExitLimit);
    void dispose();

    // Recovery (the passes and timers; the steps per conversation are the controller's).
    Task<void> ensureRecovery();
    // When a conversation's lease retry is due, on the timer source's clock.
    std::optional<std::chrono::milliseconds> leaseRetryDue(const std::string& conversationId) const;

  private:
    std::shared_ptr<AiChatSessionController> createController();
    void onControllerChanged(const std::shared_ptr<AiChatSessionController>& controller);
    void notify();
    void diagnostic(const std::string& message) const;
    void showNotice(const std::string& message, bool isError);
    bool viewed(const std::string& conversationId) const;
    Task<void> markCompletionUnread(std::string conversationId);
    Task<void> announceCompletion(std::string conversationId);
    Task<bool> isHiddenSensitiveConversation(std::string conversationId);
    Task<void> closeHiddenSensitiveConversation();
    void detachController(const std::shared_ptr<AiChatSessionController>& controller);

    static Task<void> startRecovery(std::shared_ptr<AiChatRunCoordinator> self);
    Task<void> sweepOrphanedReplies();
    Task<void> recoverSavedRuns();
    Task<void> recoverBody();
    void scheduleLeaseRetry(const std::string& conversationId, AiTimePoint expiry);
    Task<void> waitForCheckpointLease(AiTurnCheckpoint checkpoint);
    Task<void> closeForExit(std::shared_ptr<AiChatSessionController> controller);

    AiChatRunCoordinatorPorts ports_;
    Completer<> ready_;
    std::optional<Completer<>> recoveryInFlight_;
    std::map<std::string, std::unique_ptr<TimerHandle>> leaseRetryTimers_;
    std::map<std::string, std::chrono::milliseconds> leaseRetryDue_;
    std::map<std::string, std::shared_ptr<AiChatSessionController>> byConversation_;
    std::map<std::shared_ptr<AiChatSessionController>, int> listeners_;
    std::map<std::shared_ptr<AiChatSessionController>, std::optional<std::string>> lastRunning_;
    std::map<const void*, std::optional<std::string>> viewers_;
    AiChatWorkspaceContext workspace_;
    std::shared_ptr<AiChatSessionController> current_;
    std::uint64_t openGeneration_ = 0;
    bool disposed_ = false;
    std::uint64_t completionSequence_ = 0;
    std::optional<AiChatRunCompletion> lastCompletion_;
    std::uint64_t noticeSequence_ = 0;
    std::optional<AiChatRunNotice> lastNotice_;
    std::map<int, std::function<void()>> coordinatorListeners_;
    int nextListener_ = 1;
};

}  // namespace kestrova::ai
