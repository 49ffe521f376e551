// What a running function receives besides its arguments: a cancellation token that fires when
// the loop gave up on the call (a handler must then drop its result and side effects), and, for
// a model-backed function, the runtime through which it runs side generations.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

// One side generation outside the turn's conversation.
struct AiUtilityGenerationRequest {
    std::string system;
    std::string prompt;
    int maxOutputTokens = 0;
};

struct AiUtilityGenerationResult {
    std::string text;  // unfiltered
    AiInferenceMetrics metrics;
};

// A progress line of a running model-backed function.
struct AiFunctionProgress {
    std::string message;
};

struct AiFunctionRuntime {
    // Fails with "The reply was stopped." once the call is over or the reply was stopped.
    std::function<Task<AiUtilityGenerationResult>(AiUtilityGenerationRequest)> generate;
    // Ignored once the call is over.
    std::function<void(AiFunctionProgress)> reportProgress;
    std::function<bool()> isStopped;
    // The runtime's total time spent waiting for AI capacity so far.
    std::function<std::chrono::milliseconds()> capacityWait;
    // A short user-facing reason for a failed side generation, or none.
    std::function<std::optional<std::string>(std::exception_ptr)> describeError;
};

struct AiCallContext {
    // Cancelled when the call timed out or the turn ended: the handler's result is dropped.
    CancellationToken cancellation;
    // Given only to a model-backed function that may generate.
    std::shared_ptr<const AiFunctionRuntime> runtime;
};

// A handler takes the prepared argument values. It must hold shared ownership of whatever it
// uses, since a call that timed out may still be running when its turn has ended.
using AiFunctionHandler = std::function<Task<Json>(Json values, AiCallContext context)>;

}  // namespace kestrova::ai
