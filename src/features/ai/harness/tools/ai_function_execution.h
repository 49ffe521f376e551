// Runs one function call the model asked for and turns whatever happens into a result the
// model can read: unknown functions, bad arguments, time limits and handler errors all become
// error results. A call that runs out of time is cancelled, and its late result is dropped.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "features/ai/harness/tools/ai_function_budget.h"
#include "features/ai/harness/tools/ai_loop_clock.h"

namespace kestrova::ai {

struct AiFunctionCallOutcome {
    AiPreparedArguments arguments;
    Json result;  // fitted
    std::chrono::milliseconds elapsed{0};
    int resultCharacters = 0;
};

struct AiFittedFunctionResult {
    Json result;
    int characters = 0;
    int omittedItems = 0;
};

// Raised inside a call that ran out of time; the call answers with an error result.
class AiCallTimeout : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Never fails for the call's own reasons; throws OperationCancelled only when `turn` is
// cancelled while the call runs (the call is then cancelled too).
Task<AiFunctionCallOutcome> runCall(AiFunctionBudget budget, AiFunctionCall call,
                                    std::optional<int> resultLimit,
                                    std::shared_ptr<const AiFunctionRegistry> registry,
                                    std::shared_ptr<const AiFunctionRuntime> runtime,
                                    std::shared_ptr<AiLoopClock> clock,
                                    CancellationToken turn = {});

// Fits a result into `limit` characters of JSON text: drops items from the end of its largest
// list, else wraps a cut copy of its JSON text.
AiFittedFunctionResult fitFunctionResult(Json result, int limit);

}  // namespace kestrova::ai
