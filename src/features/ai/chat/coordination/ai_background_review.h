// The background work after chat replies: reviews that save lasting facts and procedures, and
// the naming of a new conversation. One job at a time, on the chat's own model; a job never
// starts beside a chat turn that competes with it, and a starting turn stops a competing job
// (it comes back at the front of the queue, at most twice).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/ai/harness/memory/ai_review_tracker.h"
#include "features/ai/harness/review/ai_review_turn.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

class AiChatRuntimeBusyNotifier;

struct AiReviewContext {
    std::string conversationId{};
    std::int64_t messageId = 0;
    std::string modelId{};
    bool isCloud = false;
    bool reviewAllowed = false;
    bool sensitive = false;
    // The conversation's first exchange: the turn had no history.
    bool firstExchange = false;
    std::string prompt{};
    std::string replyText{};
    AiTurnTrace trace{};
    // What the app's review runner needs besides (the turn's harness and runtime).
    std::shared_ptr<const void> work{};
};

struct AiReviewJob {
    AiReviewContext context{};
    AiReviewPlan plan{};
    int attempts = 0;
    bool isTitle = false;
};

struct AiBackgroundReviewState {
    bool running = false;
    std::optional<std::string> conversationId{};
    std::optional<std::int64_t> messageId{};
    bool memory = false;
    bool skills = false;
    friend bool operator==(const AiBackgroundReviewState&,
                           const AiBackgroundReviewState&) = default;
};

// A chat turn T and a job for context C compete in one conversation, on the one on-device
// runtime, or on the same cloud model.
bool reviewTurnCompetes(const std::string& turnConversation, const std::string& turnModel,
                        bool turnIsCloud, const AiReviewContext& job);

// A model's naming answer as a chat title (think blocks, "Title:", quotes, marks and the end
// stop removed; at most 60 characters); none when nothing is left.
std::optional<std::string> cleanChatTitle(const std::optional<std::string>& answer);

// The review note merged into what a reply's record already says: distinct " · " lines.
std::pair<std::string, std::vector<std::string>> mergeReviewNote(
    const std::optional<std::string>& recorded, const std::vector<std::string>& recordedDetails,
    const std::string& note, const std::vector<std::string>& details);

class AiBackgroundReviewNotifier : public std::enable_shared_from_this<AiBackgroundReviewNotifier> {
  public:
    static constexpr std::size_t kContextLimit = 8;
    static constexpr int kRetryLimit = 2;

    // What a running job can be told: stop its generation.
    struct JobControl {
        bool cancelled = false;
        std::function<Task<void>()> stop{};
    };
    struct Ports {
        std::shared_ptr<db::AppDatabase> database{};
        std::function<Task<AiReviewOutcome>(AiReviewJob job, std::shared_ptr<JobControl> control)>
            runReview{};
        std::function<Task<std::string>(AiReviewContext context,
                                        std::shared_ptr<JobControl> control)>
            nameChat{};
        std::function<bool()> sensitiveHidden{};
        std::shared_ptr<AiChatRuntimeBusyNotifier> busy{};
        std::function<bool()> cloudSyncAllowed{};
        std::function<Task<void>(std::string table)> markTableChanged{};
        std::function<void()> markCloudCreditsStale{};
        std::function<void(const std::string& message)> logDiagnostic{};
        // The app's one tracker; a notifier without one keeps its own.
        std::shared_ptr<AiReviewTracker> tracker{};
    };
    explicit AiBackgroundReviewNotifier(Ports ports)
        : ports_(std::move(ports)),
          tracker_(ports_.tracker ? ports_.tracker : std::make_shared<AiReviewTracker>()) {}
    ~AiBackgroundReviewNotifier();

    void recordFinishedTurn(AiReviewContext context);
    Task<void> beginChatTurn(bool isCloud, std::string conversationId, std::string modelId,
                             std::string turnId);
    void endChatTurn(const std::string& turnId);
    void handOff(const std::optional<std::string>& conversationId);
    void handOffLast() { handOff(lastConversationId_); }
    void forgetConversation(const std::string& conversationId);
    void sensitiveNotesHidden();
    void dispose();

    const AiBackgroundReviewState& state() const { return state_; }
    const std::vector<AiReviewJob>& queue() const { return queue_; }
    const std::optional<AiReviewJob>& activeJob() const { return activeJob_; }
    AiReviewTracker& tracker() { return *tracker_; }
    int addListener(std::function<void()> listener);
    void removeListener(int id) { listeners_.erase(id); }
    // Completes when the running job (if any) has finished.
    Task<void> idle();

  private:
    struct ActiveTurn {
        std::string conversationId;
        std::string modelId;
        bool isCloud = false;
    };
    void enqueue(const AiReviewContext& context, const AiReviewPlan& plan);
    void startNextJob();
    static Task<void> runJob(std::shared_ptr<AiBackgroundReviewNotifier> self, AiReviewJob job,
                             std::shared_ptr<JobControl> control, Completer<> done);
    Task<void> review(AiReviewJob job, std::shared_ptr<JobControl> control);
    Task<void> name(AiReviewJob job, std::shared_ptr<JobControl> control);
    Task<void> saveReviewNote(std::int64_t messageId, std::string note,
                              std::vector<std::string> details);
    void publish(AiBackgroundReviewState next);
    void log(const std::string& message) const;
    bool competesWithAnyTurn(const AiReviewContext& context) const;

    Ports ports_;
    std::shared_ptr<AiReviewTracker> tracker_;
    std::vector<AiReviewContext> contexts_{};
    std::vector<AiReviewJob> queue_{};
    std::optional<AiReviewJob> activeJob_{};
    std::shared_ptr<JobControl> activeControl_{};
    std::optional<Completer<>> activeRun_{};
    std::map<std::string, ActiveTurn> activeTurns_{};
    std::set<std::string> deferredHandOffs_{};
    std::optional<std::string> lastConversationId_{};
    AiBackgroundReviewState state_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    bool disposed_ = false;
};

}  // namespace kestrova::ai
