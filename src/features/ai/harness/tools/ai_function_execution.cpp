/*
 * Runs one function call from its raw arguments to a result cut to the size limit. The handler, a
 * timer and the end of the turn share one race object, and the first to settle it decides the
 * outcome. Unknown names and invalid arguments are answered without starting a handler. Failures
 * become error results the model can read; only the cancellation of the turn itself is thrown on
 * to the caller.
 */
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
    std::unique_ptr<AiLoopTimer> timer;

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

// The parameters are held by value or shared pointer because this coroutine can outlive runCall:
// after a timeout the caller goes on while the handler may still be running.
Task<void> runHandler(std::shared_ptr<const AiFunctionRegistry> registry,
                      AiFunctionDefinition definition, AiPreparedArguments prepared,
                      AiCallContext context, std::shared_ptr<CallRace> race) {
    try {
        Json result =
            co_await registry->execute(std::move(definition), std::move(prepared), context);
        // A handler that finishes after cancellation has its result dropped. Errors below go to
        // the race as well, since runCall waits there and not on this task.
        if (!context.cancellation.isCancelled()) {
            race->win(std::move(result));
        }
    } catch (...) {
        race->fail(std::current_exception());
    }
}

void armPlainTimeout(AiLoopClock& clock, milliseconds limit,
                     const std::shared_ptr<CallRace>& race) {
    // The race owns the timer, so a strong reference in the callback would form a cycle and keep
    // both alive.
    race->timer = clock.schedule(limit, [weak = std::weak_ptr<CallRace>(race)] {
        if (const auto race = weak.lock()) {
            race->fail(std::make_exception_ptr(AiCallTimeout("Function timed out.")));
        }
    });
}

// Active time excludes what the runtime spent waiting for AI capacity: when the timer fires,
// the time waited meanwhile is granted again.
struct ActiveDeadline {
    std::shared_ptr<AiLoopClock> clock;
    std::shared_ptr<const AiFunctionRuntime> runtime;
    std::weak_ptr<CallRace> race;
    milliseconds limit{0};
    milliseconds waitedAtStart{0};
    milliseconds startedAt{0};

    milliseconds waited() const {
        // Without a capacityWait function the waiting time counts as zero, and the limit then
        // covers plain elapsed time.
        return runtime->capacityWait ? runtime->capacityWait() : milliseconds(0);
    }
};

void armActiveDeadline(const std::shared_ptr<ActiveDeadline>& deadline, milliseconds wait) {
    const auto race = deadline->race.lock();
    if (!race) {
        return;
    }
    race->timer = deadline->clock->schedule(wait, [deadline] {
        const auto race = deadline->race.lock();
        if (!race || race->settled.isCompleted()) {
            return;
        }
        // With a limit of 900 s and 120 s of waiting, the first firing finds 900 + 120 - 900 = 120
        // s left and arms the timer again. If no more waiting is added, the next firing at 1020 s
        // finds 0 and the call times out.
        const milliseconds remaining = deadline->limit +
                                       (deadline->waited() - deadline->waitedAtStart) -
                                       (deadline->clock->now() - deadline->startedAt);
        if (remaining > milliseconds(0)) {
            armActiveDeadline(deadline, remaining);
        } else {
            race->fail(std::make_exception_ptr(AiCallTimeout("Model-backed function timed out.")));
        }
    });
}

std::string errorText(const std::exception_ptr& error, const AiFunctionRuntime* runtime) {
    // The runtime's own description comes first; if it gives none, the exception's text is used.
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
    // The outcome carries the arguments even if the call is not run. For an unknown function they
    // are taken as written, or as an empty object when they are no object.
    if (definition) {
        outcome.arguments = prepareArguments(*definition, call.arguments);
    } else {
        outcome.arguments.values = call.arguments.is_object() ? call.arguments : Json::object();
    }
    const int upper = std::max(budget.maxFunctionResultCharacters,
                               definition ? definition->maxResultCharacters.value_or(0) : 0);
    // A function may raise the ceiling above the budget but not lower it. With a ceiling of 7000,
    // a requested 9000 becomes 7000 and 100 becomes 256. The inner max keeps the upper bound from
    // falling below 256, which std::clamp requires.
    const int limit = std::clamp(resultLimit.value_or(upper), 256, std::max(upper, 256));

    Json result;
    if (!definition) {
        result = registry->unknownFunction(call.name);
    } else if (!outcome.arguments.errors.empty()) {
        result = invalidArguments(*definition, outcome.arguments);
    } else {
        auto race = std::make_shared<CallRace>();
        // The active deadline needs both a model-backed function and a runtime. In the other cases
        // the plain call timeout applies and the handler gets no runtime.
        const bool active = registry->isModelBacked(call.name) && runtime;
        CancellationRegistration onTurnEnd = turn.onCancel([race] {
            // The race is settled before the handler is told to stop, so the handler's reaction to
            // the cancellation cannot decide the outcome first.
            race->fail(std::make_exception_ptr(OperationCancelled()));
            race->cancel.cancel();
        });
        spawn(runHandler(registry, *definition, outcome.arguments,
                         AiCallContext{race->cancel.token(), active ? runtime : nullptr}, race),
              "AI function call");
        if (active) {
            auto deadline = std::make_shared<ActiveDeadline>();
            deadline->clock = clock;
            deadline->runtime = runtime;
            deadline->race = race;
            deadline->limit = budget.activeTimeLimit;
            // Waiting done before this call is recorded as the starting point, so that it does not
            // extend this call's limit.
            deadline->waitedAtStart = deadline->waited();
            deadline->startedAt = clock->now();
            armActiveDeadline(deadline, budget.activeTimeLimit);
        } else {
            armPlainTimeout(*clock, budget.callTimeout, race);
        }
        // The failure is stored rather than handled in the catch, so that the clean-up below runs
        // for success and failure alike.
        std::exception_ptr failure;
        try {
            result = co_await race->settled.future();
        } catch (...) {
            failure = std::current_exception();
        }
        // Ends the losing side: the timer, or a handler whose result is no longer wanted.
        race->timer.reset();
        race->cancel.cancel();
        onTurnEnd.reset();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const OperationCancelled&) {
                // This exception has two sources. If the turn has ended, it goes on to the caller
                // and there is no outcome; if the handler raised it on its own, it becomes an
                // ordinary error result.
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
    // Error replies pass through the same size limit as successful results, so a long exception
    // text is fitted too. The elapsed time above is taken before this step.
    AiFittedFunctionResult fitted = fitFunctionResult(std::move(result), limit);
    outcome.result = std::move(fitted.result);
    outcome.resultCharacters = fitted.characters;
    co_return outcome;
}

}  // namespace kestrova::ai
