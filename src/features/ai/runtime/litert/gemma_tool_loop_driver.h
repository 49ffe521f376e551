// The tool-loop driver over one LiteRT-LM chat: streams the chat's reply pieces as segment
// events through the JSON tool-call guard and, for a continued reply, the stitcher; answers tool
// results and instructions as chat messages; and, since the chat cannot drop single results,
// compacts by reopening the turn's chat with a summary of the work done.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/runtime/litert/litert_runtime.h"

namespace kestrova::ai {

inline constexpr const char* kGemmaContinuationText =
    "Continue the previous assistant response seamlessly from the exact point where it "
    "stopped.\nDo not repeat earlier text, add a preface, mention this instruction, or restart a "
    "code fence.\nFinish the original request completely, then stop naturally.\nDo not call tools "
    "again; use the information already gathered.\n";

// The text a compacted chat is reopened with: the work log and the results kept in full.
std::string gemmaCompactionSummary(const std::vector<AiSubmittedToolResult>& kept,
                                   const std::vector<AiToolWorkLogEntry>& workLog);

struct GemmaDriverPorts {
    std::shared_ptr<LiteRtChat> chat;
    bool nativeTools = false;
    int outputReserve = 0;
    // The service's turn chat reopened with the work summary.
    std::function<Task<std::shared_ptr<LiteRtChat>>(std::string summary)> reopen;
    std::function<Task<std::shared_ptr<LiteRtChat>>(AiUtilityGenerationRequest)> openUtilityChat;
    std::function<Task<void>()> closeChat;
};

class GemmaToolLoopDriver : public AiToolLoopDriver,
                            public std::enable_shared_from_this<GemmaToolLoopDriver> {
  public:
    explicit GemmaToolLoopDriver(GemmaDriverPorts ports) : ports_(std::move(ports)) {}

    Stream<AiSegmentEvent> nextSegment() override;
    Task<void> stopGeneration() override;
    Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                            Json result) override;
    Task<std::optional<AiCompactionReport>> submitAfterUtility(
        AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
        std::optional<std::string> providerCallId, Json result,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<void> addInstruction(std::string text) override;
    Task<void> continueReply(std::string text) override;
    Task<std::optional<AiCompactionReport>> compactAfterOverflow(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<std::optional<AiCompactionReport>> clearResults(
        std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
        std::vector<AiToolWorkLogEntry> workLog) override;
    Task<void> suspendForUtility() override;
    Task<void> resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                  std::vector<AiToolWorkLogEntry> workLog) override;
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) override;

    Task<AiCompactionReport> compact(std::vector<AiSubmittedToolResult> kept,
                                     std::vector<AiToolWorkLogEntry> workLog);
    const std::string& emittedText() const { return emittedText_; }

  private:
    struct SegmentRun;
    static Task<void> runSegment(std::shared_ptr<GemmaToolLoopDriver> self,
                                 std::shared_ptr<SegmentRun> run);
    LiteRtRuntimeStats statsNow() const;

    GemmaDriverPorts ports_;
    std::string emittedText_;
    int continuations_ = 0;
};

}  // namespace kestrova::ai
