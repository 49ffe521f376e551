// One run of the tool loop: its state (under the names its checkpoint uses) and its steps. Only
// the runner creates it; it lives as long as its event stream.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/completer.h"
#include "core/async/stream_controller.h"
#include "features/ai/harness/services/ai_model_output_filter.h"
#include "features/ai/harness/services/ai_tool_activity_describer.h"
#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/harness/services/ai_tool_loop_guard.h"
#include "features/ai/harness/services/ai_tool_loop_runner.h"

namespace kestrova::ai {

// The resumable part of a run.
struct AiToolLoopState {
    int toolRounds = 0;
    int toolCalls = 0;
    int nextReviewAt = 50;
    bool finalAttemptAfterBudget = false;
    bool askedForAnswer = false;
    bool askedAfterReasoningCap = false;
    int completedContinuationRounds = 0;
    std::int64_t toolResultCharacters = 0;
    int retainedResultTokens = 0;
    int generatedTokens = 0;
    int clearedToolResults = 0;
    int compactions = 0;
    int forcedCompactions = 0;
    int refusalsAfterBudget = 0;
    int activityOrdinal = 0;
    int submissionOrdinal = 0;
    std::optional<std::string> stopReason;
    bool roundStarted = false;
    int roundResultsStart = 0;
    bool modelBackedRun = false;
    AiToolLoopGuard guard;
    AiInferenceMetrics metrics;
    std::vector<AiToolWorkLogEntry> workLog;
    std::vector<AiSubmittedToolResult> liveResults;
    std::vector<AiFunctionCall> pendingCalls;
};

// Checkpoint forms of one state.
Json encodeRunnerCheckpoint(const AiToolLoopState& state, std::int64_t activeElapsedMs,
                            const std::optional<AiFunctionCall>& activeCall);
// Restores into `state`; returns the restored active time. Throws std::runtime_error
// "Unsupported tool runner checkpoint version." or std::invalid_argument for a malformed value.
std::chrono::milliseconds restoreRunnerCheckpoint(const Json& checkpoint, AiToolLoopState& state);
Json encodeCall(const AiFunctionCall& call);
AiFunctionCall decodeCall(const Json& map);
Json encodeMetrics(const AiInferenceMetrics& metrics);

class AiToolLoopRun : public std::enable_shared_from_this<AiToolLoopRun> {
  public:
    struct Inputs {
        std::shared_ptr<AiToolLoopDriver> driver;
        std::shared_ptr<const AiFunctionSet> functionSet;
        int maxContinuationRounds = 0;
        std::string request;
        AiToolLoopRunOptions options;
        std::shared_ptr<AiLoopClock> clock;
        AiModelOutputFilterFactory filterFactory;
    };

    explicit AiToolLoopRun(Inputs inputs);

    Stream<LocalAiStreamEvent> stream();

  private:
    // What one model segment produced.
    struct Segment {
        bool abandoned = false;
        int filledAtOverflow = 0;
        bool answered = false;
        bool truncated = false;
        std::vector<AiFunctionCall> calls;
    };
    // Thrown inside the run when the listener cancelled.
    struct Stopped {};

    static Task<void> main(std::shared_ptr<AiToolLoopRun> self);
    Task<void> loop();
    Task<Segment> readSegment();
    Task<bool> runRound(std::vector<AiFunctionCall> calls, bool resumed);
    Task<void> runCallInRound(AiFunctionCall call);
    Task<void> runModelBacked(AiFunctionCall call, std::string id, std::optional<int> limit);
    Task<void> closeRound();
    Task<bool> reasoningOverflow(int filledAtOverflow, int generatedAtStart);
    // `status` may be null. Literal texts only: a coroutine argument built in the await
    // expression is what g++ 12 mishandles.
    Task<void> finish(bool cut, const char* status, bool usage);

    // Events are added at once; a paused listener holds the loop back at its next step.
    void emit(LocalAiStreamEvent event);
    void emitActivity(AiToolActivity activity);
    void status(std::string message);
    void emitUsage();
    Task<void> holdWhilePaused();
    Task<void> save(const char* phase, const AiFunctionCall* activeCall = nullptr);
    // `characters`: the JSON text length of the result when already measured.
    Task<void> submit(AiFunctionCall call, Json result, bool checkpoint = true, bool live = false,
                      std::optional<int> characters = std::nullopt);
    void endToolUse();
    void removePending(const AiFunctionCall& call);
    std::string nextId(const char* prefix);

    int occupancy() const;
    int filled() const;
    std::chrono::milliseconds activeElapsed() const;
    AiToolBudgetSnapshot snapshot() const;
    std::optional<int> window() const;
    const AiFunctionBudget* budget() const;
    void throwIfStopped() const;

    Inputs in_;
    AiToolActivityDescriber describer_;
    StreamController<LocalAiStreamEvent> controller_;
    CancellationSource cancelled_;
    std::optional<Completer<>> resumed_;
    AiToolLoopState s_;
    std::chrono::milliseconds startedAt_{0};
    std::chrono::milliseconds capacityAtStart_{0};
    std::chrono::milliseconds restoredActive_{0};
};

}  // namespace kestrova::ai
