// Turns the steps of the tool loop into the activities the chat shows: a call started, its
// progress and its outcome (with a message drawn from the result), calls the loop skipped, each
// model step with its timing trace, and compactions of the working context. Stateless.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/services/ai_tool_loop_types.h"
#include "features/ai/harness/tools/ai_function_budget.h"
#include "features/ai/harness/tools/ai_function_execution.h"

namespace kestrova::ai {

// Inputs of one model step's activity line.
struct AiModelStep {
    bool wroteAnswer = false;
    std::vector<std::string> calledNames;
    std::int64_t stepMs = 0;
    std::optional<std::int64_t> firstOutputMs;
    std::optional<AiRequestLatency> latency;
    std::int64_t saveMs = 0;
    std::int64_t generatedTokens = 0;
    std::optional<std::string> textBeforeCalls;
};

class AiToolActivityDescriber {
  public:
    AiToolActivity started(const AiFunctionCall& call, const std::string& id,
                           const std::optional<std::string>& activityLabel,
                           const AiPreparedArguments* prepared) const;
    AiToolActivity progress(const AiFunctionCall& call, const std::string& id,
                            const AiFunctionProgress& progress) const;
    AiToolActivity finished(const AiToolBudgetSnapshot& snapshot, const AiFunctionCall& call,
                            const std::string& id, const AiFunctionCallOutcome& outcome) const;

    AiToolActivity skippedRepeat(const AiToolBudgetSnapshot& snapshot, const AiFunctionCall& call,
                                 const std::string& id) const;
    AiToolActivity skippedAfterEnd(const AiToolBudgetSnapshot& snapshot, const AiFunctionCall& call,
                                   const std::string& id, const std::string& reason) const;
    AiToolActivity modelStep(const AiModelStep& step, const std::string& id) const;
    AiToolActivity compaction(std::optional<int> replaced, std::int64_t freed,
                              const std::string& id, const std::string& reason,
                              std::int64_t remaining, std::optional<int> window) const;
    AiToolWorkLogEntry workLogEntry(const AiFunctionCall& call,
                                    const AiFunctionCallOutcome& outcome) const;

    static AiActivityLine lineFor(const std::string& name, const Json& arguments,
                                  std::optional<std::int64_t> elapsedMs = std::nullopt,
                                  std::optional<std::string> error = std::nullopt);
    static std::string label(const std::string& name);
    static std::string turnLine(const AiToolBudgetSnapshot& snapshot);
    static std::string argumentsSummary(const Json& arguments);

    // Result messages and detail lines.
    static std::string doneMessage(const std::string& name, const Json& result,
                                   const Json& arguments);
    static std::optional<std::string> messageFromText(const std::string& name,
                                                      const std::string& text,
                                                      const Json& arguments);
    static std::vector<std::string> doneDetails(const std::string& name, const Json& result);
    static std::vector<std::string> failedDetails(const Json& result);
    static std::string errorPreview(const Json& result);
};

// Helpers of the result messages.
std::string shortPath(const std::string& path);
std::vector<std::string> listedEntries(const std::string& text);
std::string entriesPreview(const std::vector<std::string>& entries);
std::string titlesPreview(const Json& items, bool distinctSources = false);
std::string sourceList(const Json& items);

// The relay timing lines of one request, times written by `time`.
std::vector<std::string> traceLines(const AiRequestLatency& latency,
                                    const std::function<std::string(std::int64_t)>& time);

// The newest results whose tokens fit a quarter of the window are kept; the rest are cleared.
struct AiCompactionSplit {
    std::vector<AiSubmittedToolResult> toClear;
    std::vector<AiSubmittedToolResult> toKeep;
};
AiCompactionSplit splitForCompaction(const std::vector<AiSubmittedToolResult>& results, int window);

}  // namespace kestrova::ai
