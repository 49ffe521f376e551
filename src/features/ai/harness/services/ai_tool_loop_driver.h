// The runtime side of the tool loop: one object per AI turn that owns a runtime's model
// conversation. The runner asks it for model segments, hands it results and instructions, asks
// it to compact the context and to run side generations, without knowing which runtime it is.
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/harness/services/ai_tool_loop_types.h"
#include "features/ai/harness/tools/ai_function_runtime.h"

namespace kestrova::ai {

class AiToolLoopDriver {
  public:
    virtual ~AiToolLoopDriver() = default;

    // The events of exactly one model turn of the conversation as it stands; at most one
    // completion event, last. The runner may cancel it at any event.
    virtual Stream<AiSegmentEvent> nextSegment() = 0;
    // After an abandoned segment: completes when the runtime generates nothing more for it.
    virtual Task<void> stopGeneration() = 0;
    // The result answers the call in the conversation; results are numbered by submission.
    virtual Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                                    Json result) = 0;
    // After a model-backed call; a report means the conversation was rebuilt instead.
    virtual Task<std::optional<AiCompactionReport>> submitAfterUtility(
        AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
        std::optional<std::string> providerCallId, Json result,
        std::vector<AiToolWorkLogEntry> workLog);
    // A user message before the next segment.
    virtual Task<void> addInstruction(std::string text) = 0;
    // The next segment continues the cut reply.
    virtual Task<void> continueReply(std::string text) = 0;
    virtual Task<std::optional<AiCompactionReport>> compactAfterOverflow(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog);
    virtual Task<std::optional<AiCompactionReport>> clearResults(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog);
    // Sets the conversation aside for side generations, and takes it up again.
    virtual Task<void> suspendForUtility();
    virtual Task<void> resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                          std::vector<AiToolWorkLogEntry> workLog);
    // A one-off generation outside the turn's conversation.
    virtual Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) = 0;
    // A short user-facing reason for a failed side generation, or none.
    virtual std::optional<std::string> describeUtilityError(std::exception_ptr error) const;
    // Set when tool use ends (and again on resume), so the driver may steer towards an answer.
    virtual void setToolUseEnded(bool ended);
    // Total time spent waiting for AI capacity; grows while the runtime waits.
    virtual std::chrono::milliseconds capacityWait() const;

  protected:
    // Runs first in the default clearing.
    virtual void clearingHook() {}
    // Replaces the content of the result with this ordinal by "[cleared to save context]";
    // ordinals outside the submitted range are ignored.
    virtual void clearResultContent(int ordinal);
};

// The placeholder a cleared result's content becomes.
inline constexpr const char* kClearedResultText = "[cleared to save context]";

}  // namespace kestrova::ai
