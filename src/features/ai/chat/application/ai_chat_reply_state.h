// What a conversation's controller shares with the run of its reply: the flags the run reads
// again after every wait, the streamed text and its coalesced publication, the figures the
// context ring shows, and the durable checkpoint of the turn. The controller owns one and changes
// view-visible fields through `update`, which notifies unless the controller is disposed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/timer_source.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/harness/common/ai_turn_model.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

// The reply text the conversation view shows while it streams.
struct AiStreamingReply {
    std::int64_t messageId = 0;
    std::string text;
    friend bool operator==(const AiStreamingReply&, const AiStreamingReply&) = default;
};

// A turn's stopwatch with named marks ("send", "model", "prompt", ...), for the working card's
// details. Times come from the controller's timer source so tests can move them.
class AiTurnTimeline {
  public:
    explicit AiTurnTimeline(std::shared_ptr<TimerSource> clock);
    void mark(std::string label);
    std::int64_t elapsedMs() const;
    // "send 3ms · model 12ms"
    std::string summary() const;
    const std::vector<std::pair<std::string, std::int64_t>>& entries() const { return entries_; }

  private:
    std::shared_ptr<TimerSource> clock_;
    std::chrono::milliseconds start_;
    std::int64_t lastMark_ = 0;
    std::vector<std::pair<std::string, std::int64_t>> entries_;
};

struct AiChatReplyState {
    bool disposed = false;
    bool detached = false;
    bool stopRequested = false;
    bool leaseLost = false;
    bool isGenerating = false;

    std::optional<std::string> conversationId;
    std::optional<std::string> runConversationId;
    std::optional<std::int64_t> streamingMessageId;
    // The running reply's text; compared by identity to tell whose buffer it is.
    std::shared_ptr<std::string> replyBuffer;
    std::optional<AiStreamingReply> streamingReply;
    TimerSlot replyFlushTimer;
    TimerSlot thinkingFlushTimer;
    std::shared_ptr<std::string> pendingThinking;
    std::string thinkingText;
    std::map<std::string, LocalAiContextUsageEvent> contextUsage;
    // Tokens the turn is estimated to use, for the context ring.
    std::optional<int> usageEstimate;
    std::optional<AiRuntimeBudget> runBudget;
    std::optional<AiTurnModel> runModel;
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    std::optional<AiTurnCheckpoint> checkpoint;
    // On the timer source's clock; kept across turns, so a new turn within a second of the last
    // partial checkpoint waits its second. None: never.
    std::optional<std::chrono::milliseconds> lastPartialCheckpointAt;
    std::optional<std::string> recoveryReason;
    std::shared_ptr<AiTurnTimeline> timeline;

    // The controller's listeners; and the observers of `streamingReply` alone.
    std::function<void()> onChanged;
    std::function<void(const std::optional<AiStreamingReply>&)> onStreamingReply;

    bool stopped() const { return disposed || stopRequested; }
    bool isCurrent(std::int64_t replyId) const {
        return !stopped() && streamingMessageId == replyId;
    }
    // Applies the change, then notifies unless disposed.
    template <typename F>
    void update(F&& change) {
        std::forward<F>(change)();
        if (!disposed && onChanged) {
            onChanged();
        }
    }
    void setStreamingReply(std::optional<AiStreamingReply> reply) {
        streamingReply = std::move(reply);
        if (onStreamingReply) {
            onStreamingReply(streamingReply);
        }
    }
    // The end of a run, or its failure: nothing generates any more.
    void clearRunState() {
        update([this] {
            isGenerating = false;
            streamingMessageId.reset();
            usageEstimate.reset();
            runBudget.reset();
            runModel.reset();
        });
    }
};

}  // namespace kestrova::ai
