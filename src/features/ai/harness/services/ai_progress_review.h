// Every so many calls the tool loop asks the model, in a small side generation, whether its work
// is still useful; "stop" ends tool use. A failed review counts as "continue".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/ai/harness/services/ai_model_output_filter.h"
#include "features/ai/harness/services/ai_tool_loop_driver.h"

namespace kestrova::ai {

struct AiProgressReviewResult {
    AiInferenceMetrics metrics;
    std::string reason;
    bool stop = false;
};

// The review generation's request.
AiUtilityGenerationRequest progressReviewRequest(const std::string& request, int toolCalls,
                                                 const std::vector<AiToolWorkLogEntry>& workLog);
// Reads the visible answer: stop when its first run of letters is "stop".
AiProgressReviewResult readProgressReview(const std::string& visibleAnswer);

// Never fails; the driver's conversation is restored whatever happens.
Task<AiProgressReviewResult> reviewProgress(std::shared_ptr<AiToolLoopDriver> driver,
                                            std::vector<AiSubmittedToolResult> liveResults,
                                            std::string request, int toolCalls,
                                            std::vector<AiToolWorkLogEntry> workLog,
                                            AiModelOutputFilterFactory filterFactory);

}  // namespace kestrova::ai
