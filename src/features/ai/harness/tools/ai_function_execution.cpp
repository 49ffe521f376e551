#include "features/ai/harness/tools/ai_function_execution.h"

#include <algorithm>

#include "core/async/completer.h"

namespace kestrova::ai {
namespace {

using std::chrono::milliseconds;

// Whichever finishes first, the handler or its time limit, settles the call; the loser finds the
// race settled and leaves it alone.
struct CallRace {
    Completer<Json> settled;
    CancellationSource cancel;

    void win(Json result) {
        if (!settled.isCompleted()) {
            settled.complete(std::move(result));
        }
    }
    void fail(std::exception_ptr error) {
        if (!settled.isCompleted()) {
            settled.completeError(error);
        }
    }
};

Task<void> runHandler(std::shared_ptr<const AiFunctionRegistry> registry,
                      AiFunctionDefinition definition, AiPreparedArguments prepared,
                      AiCallContext context, std::shared_ptr<CallRace> race) {
    try {
        Json result =
            co_await registry->execute(std::move(definition), std::move(prepared), context);
        if (!context.cancellation.isCancelled()) {
            race->win(std::move(result));
        }
    } catch (...) {
        race->fail(std::current_exception());
    }
}

Task<void> plainTimeout(std::shared_ptr<AiLoopClock> clock, milliseconds limit,
                        std::shared_ptr<CallRace> race) {
    try {
        co_await clock->sleep(limit, race->cancel.token());
    } catch (const OperationCancelled&) {
        co_return;
    }
    race->fail(std::make_exception_ptr(AiCallTimeout("Function timed out.")));
}

// Active time excludes what the runtime spent waiting for AI capacity.
Task<void> activeDeadline(std::shared_ptr<AiLoopClock> clock, milliseconds limit,
                          std::shared_ptr<const AiFunctionRuntime> runtime,
                          std::shared_ptr<CallRace> race) {
    auto waited = [&] { return runtime->capacityWait ? runtime->capacityWait() : milliseconds(0); };
    const milliseconds w0 = waited();
    const milliseconds start = clock->now();
    milliseconds wait = limit;
    while (true) {
        try {
            co_await clock->sleep(wait, race->cancel.token());
        } catch (const OperationCancelled&) {
            co_return;
        }
        if (race->settled.isCompleted()) {
            co_return;
        }
        const milliseconds remaining = limit + (waited() - w0) - (clock->now() - start);
        if (remaining <= milliseconds(0)) {
            race->fail(std::make_exception_ptr(AiCallTimeout("Model-backed function timed out.")));
            co_return;
        }
        wait = remaining;
    }
}

std::string errorText(const std::exception_ptr& error, const AiFunctionRuntime* runtime) {
    if (runtime && runtime->describeError) {
        if (auto described = runtime->describeError(error)) {
            return *described;
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

Json errorResult(const std::string& message) {
    Json out = Json::object();
    out["ok"] = false;
    out["error"] = message;
    return out;
}

}  // namespace

Task<AiFunctionCallOutcome> runCall(AiFunctionBudget budget, AiFunctionCall call,
                                    std::optional<int> resultLimit,
                                    std::shared_ptr<const AiFunctionRegistry> registry,
                                    std::shared_ptr<const AiFunctionRuntime> runtime,
                                    std::shared_ptr<AiLoopClock> clock, CancellationToken turn) {
    const milliseconds start = clock->now();
    const AiFunctionDefinition* definition = registry->definitionFor(call.name);
    AiFunctionCallOutcome outcome;
    if (definition) {
        outcome.arguments = prepareArguments(*definition, call.arguments);
    } else {
        outcome.arguments.values = call.arguments.is_object() ? call.arguments : Json::object();
    }
    const int upper = std::max(budget.maxFunctionResultCharacters,
                               definition ? definition->maxResultCharacters.value_or(0) : 0);
    const int limit = std::clamp(resultLimit.value_or(upper), 256, std::max(upper, 256));

    Json result;
    if (!definition) {
        result = registry->unknownFunction(call.name);
    } else if (!outcome.arguments.errors.empty()) {
        result = invalidArguments(*definition, outcome.arguments);
    } else {
        auto race = std::make_shared<CallRace>();
        const bool active = registry->isModelBacked(call.name) && runtime;
        CancellationRegistration onTurnEnd = turn.onCancel([race] {
            race->fail(std::make_exception_ptr(OperationCancelled()));
            race->cancel.cancel();
        });
        spawn(runHandler(registry, *definition, outcome.arguments,
                         AiCallContext{race->cancel.token(), active ? runtime : nullptr}, race),
              "AI function call");
        if (active) {
            spawn(activeDeadline(clock, budget.activeTimeLimit, runtime, race), "AI call deadline");
        } else {
            spawn(plainTimeout(clock, budget.callTimeout, race), "AI call timeout");
        }
        std::exception_ptr failure;
        try {
            result = co_await race->settled.future();
        } catch (...) {
            failure = std::current_exception();
        }
        // Ends the losing side: the timer, or a handler whose result is no longer wanted.
        race->cancel.cancel();
        onTurnEnd.reset();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const OperationCancelled&) {
                if (turn.isCancelled()) {
                    throw;
                }
                result = errorResult("Function \"" + call.name + "\" failed: Operation cancelled");
            } catch (const AiCallTimeout&) {
                result = errorResult("Function \"" + call.name + "\" exceeded its time limit.");
            } catch (...) {
                result = errorResult("Function \"" + call.name +
                                     "\" failed: " + errorText(failure, runtime.get()));
            }
        }
    }
    outcome.elapsed = clock->now() - start;
    AiFittedFunctionResult fitted = fitFunctionResult(result, limit);
    outcome.result = std::move(fitted.result);
    outcome.resultCharacters = fitted.characters;
    co_return outcome;
}

}  // namespace kestrova::ai
