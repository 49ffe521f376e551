// The one tool loop every chat runtime shares: it pulls model segments from a driver, streams
// text and reasoning, runs the calls the model asks for through the turn's registry, hands each
// result back, and repeats until the model answers or a limit ends tool use. It keeps the turn
// inside its budget, compacts old results, continues cut replies, reviews long runs and saves a
// resumable checkpoint at every safe point.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/stream.h"
#include "features/ai/harness/services/ai_model_output_filter.h"
#include "features/ai/harness/services/ai_tool_activity_describer.h"
#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/harness/tools/ai_function_budget.h"
#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai {

// Receives the phase ("model_pending", "tool_pending", "tool_running", "completed") and the
// runner checkpoint; the loop waits for it before going on.
using AiRunnerCheckpointCallback = std::function<Task<void>(std::string phase, Json checkpoint)>;

struct AiToolLoopRunOptions {
    AiRunnerCheckpointCallback onCheckpoint;
    std::optional<Json> resumeState;
};

class AiToolLoopRunner {
  public:
    explicit AiToolLoopRunner(
        std::shared_ptr<AiLoopClock> clock = systemLoopClock(),
        AiModelOutputFilterFactory filterFactory = modelOutputFilterFactory());

    // Starts when listened to; ends after the completion event, or at once when the listener
    // cancels. Errors of the driver, the filter, a checkpoint save or the resume state end the
    // stream with that error.
    Stream<LocalAiStreamEvent> run(std::shared_ptr<AiToolLoopDriver> driver,
                                   std::shared_ptr<const AiFunctionSet> functionSet,
                                   int maxContinuationRounds, std::string request,
                                   AiToolLoopRunOptions options = {}) const;

  private:
    std::shared_ptr<AiLoopClock> clock_;
    AiModelOutputFilterFactory filterFactory_;
};

}  // namespace kestrova::ai
