// Running one round of calls: the limit check, plain calls before model-backed ones, the
// refusals, then the end of the round with its review and compaction.
#include <algorithm>
#include <cmath>
#include <deque>

#include "features/ai/harness/services/ai_progress_review.h"
#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/services/ai_tool_loop_run.h"
#include "features/ai/harness/tools/ai_function_execution.h"

namespace kestrova::ai {
namespace {

constexpr const char* kExhausted =
    "The function budget is exhausted. Answer from the evidence already gathered.";

Json errorOnly(const std::string& error) {
    Json out = Json::object();
    out["ok"] = false;
    out["error"] = error;
    return out;
}

// With a stop reason the model is told why tool use ended; without one it gets the plain budget
// message. Both tell it to answer from what it has.
Json refusal(const std::optional<std::string>& stopReason) {
    return errorOnly(stopReason ? "Tool use has ended. " + *stopReason +
                                      " Answer from the evidence already gathered."
                                : kExhausted);
}

// What a model-backed call shares with its runtime and with the loop waiting for it.
struct ModelBackedCall {
    // Set on cancellation and again once the call is over; from then on meteredGenerate refuses to
    // start a generation.
    bool stopped = false;
    bool progressClosed = false;
    bool done = false;
    AiInferenceMetrics utilityMetrics;
    std::deque<AiFunctionProgress> progress;
    std::optional<AiFunctionCallOutcome> outcome;
    std::exception_ptr error;
    // Holds a new completer for each wait, since one can complete only once. It is empty until the
    // loop first waits; signals before that are not lost, because the loop looks at the queue and
    // the done flag before waiting.
    std::optional<Completer<>> wake;

    void signal() {
        if (wake && !wake->isCompleted()) {
            wake->complete();
        }
    }
};

Task<AiUtilityGenerationResult> meteredGenerate(std::shared_ptr<ModelBackedCall> call,
                                                std::shared_ptr<AiToolLoopDriver> driver,
                                                AiUtilityGenerationRequest request) {
    if (call->stopped) {
        throw std::logic_error("The reply was stopped.");
    }
    AiUtilityGenerationResult result = co_await driver->generateUtility(std::move(request));
    // Added up in the shared state, since one call may generate several times; runModelBacked
    // moves the sum into the reply's metrics when the call is over.
    call->utilityMetrics = call->utilityMetrics.add(result.metrics);
    co_return result;
}

// Catches every exception into the state, so a failure reaches the waiting loop instead of
// escaping from the spawned task. The flags are set before the signal because the woken loop reads
// them at once. The shared pointer keeps the state alive if that loop has already left.
Task<void> runInBackground(std::shared_ptr<ModelBackedCall> state,
                           Task<AiFunctionCallOutcome> work) {
    try {
        state->outcome = co_await std::move(work);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->progressClosed = true;
    state->signal();
}

}  // namespace

// Returns true only when the reply was finished here; false means the model gets another turn. A
// resumed round skips the limit check and the round counter, as both belong to the start of a
// round.
Task<bool> AiToolLoopRun::runRound(std::vector<AiFunctionCall> calls, bool resumed) {
    const AiFunctionBudget* b = budget();
    if (!b) {
        throw std::runtime_error("AI requested a function that is not enabled.");
    }
    if (s_.finalAttemptAfterBudget && !resumed) {
        // Every call still gets a result, so none stays unanswered in the conversation. The first
        // such round leaves the model one more chance to answer; the second finishes the reply.
        for (auto& call : calls) {
            co_await submit(call, refusal(s_.stopReason));
        }
        ++s_.refusalsAfterBudget;
        if (s_.refusalsAfterBudget < 2) {
            co_return false;
        }
        co_await finish(true, "AI kept asking for functions. Answering from what it has.", false);
        co_return true;
    }
    if (!resumed) {
        // Checked once for the whole round, before anything runs. On a hit all its calls are
        // answered with the same error and the round is not counted.
        if (const auto check =
                b->check(s_.guard.stopReason(), occupancy(), s_.toolCalls, s_.toolRounds)) {
            s_.stopReason = check->reason;
            const Json result =
                check->limitReached ? errorOnly(kExhausted) : refusal(check->reason);
            for (auto& call : calls) {
                co_await submit(call, result);
                emitActivity(
                    describer_.skippedAfterEnd(snapshot(), call, nextId("call_"), check->reason));
            }
            endToolUse();
            status(check->limitReached
                       ? std::string("Function limit reached. Preparing the answer now.")
                       : "Tool use ended: " + check->reason + " Preparing the answer now.");
            co_return false;
        }
        ++s_.toolRounds;
        s_.roundStarted = true;
        // Marks where this round's results begin in liveResults. runModelBacked uses it to tell
        // them from older ones, which a rebuild may drop.
        s_.roundResultsStart = static_cast<int>(s_.liveResults.size());
        s_.modelBackedRun = false;
    }
    const auto& registry = *in_.functionSet->registry;
    // Plain calls move to the front and the order within each group stays: M1, p1, M2, p2 becomes
    // p1, p2, M1, M2. The plain results are thus already live when a model-backed call may rebuild
    // the conversation.
    std::stable_partition(calls.begin(), calls.end(), [&](const AiFunctionCall& call) {
        return !registry.isModelBacked(call.name);
    });
    co_await save("tool_pending");
    for (auto& call : calls) {
        co_await holdWhilePaused();
        co_await runCallInRound(std::move(call));
    }
    co_await closeRound();
    co_return false;
}

// Answers one call. The checks run from the broadest to the narrowest, and each refusal returns
// before toolCalls rises, so refused calls use up no budget. The repeat check comes last because
// it also counts the call it lets through.
Task<void> AiToolLoopRun::runCallInRound(AiFunctionCall call) {
    const AiFunctionBudget& b = *budget();
    const auto registry = in_.functionSet->registry;
    const AiFunctionDefinition* definition = registry->definitionFor(call.name);
    std::optional<AiPreparedArguments> prepared;
    if (definition) {
        prepared = prepareArguments(*definition, call.arguments);
    }
    const bool modelBacked = registry->isModelBacked(call.name);
    if (s_.finalAttemptAfterBudget) {
        co_await submit(call, refusal(s_.stopReason));
        co_return;
    }
    // The check in runRound covers only the start of the round, while toolCalls grows within it.
    // With a limit of 10 and 9 used, a round of three runs its first call and the second is turned
    // away here.
    if (b.maxToolCalls && s_.toolCalls >= *b.maxToolCalls) {
        const std::string reason =
            "All " + std::to_string(*b.maxToolCalls) + " calls of this job are used.";
        s_.stopReason = reason;
        co_await submit(call, errorOnly(kExhausted));
        emitActivity(describer_.skippedAfterEnd(snapshot(), call, nextId("call_"), reason));
        endToolUse();
        co_return;
    }
    // Marked recoverable and placed before the repeat check, so the guard does not count this
    // attempt and the model may make the same call in a later round.
    if (modelBacked && s_.modelBackedRun) {
        Json result = Json::object();
        result["ok"] = false;
        result["code"] = "one_at_a_time";
        result["recoverable"] = true;
        result["error"] =
            "Run one " + call.name + " call at a time. Call it again after this result.";
        co_await submit(call, std::move(result));
        co_return;
    }
    // Compares the prepared values when the function is known, and the raw arguments otherwise.
    if (s_.guard.refuseRepeat(call.name, prepared ? prepared->values : call.arguments)) {
        Json result = Json::object();
        result["ok"] = false;
        result["code"] = "repeated_call";
        result["recoverable"] = false;
        result["error"] =
            "You already made this exact call twice on this turn, and its result is above. Use "
            "that result, make a different call, or answer.";
        co_await submit(call, std::move(result));
        emitActivity(describer_.skippedRepeat(snapshot(), call, nextId("call_")));
        // This refusal may be the one that reaches the guard's limit; tool use then ends at once
        // rather than at the end of the round.
        if (s_.guard.stopReason()) {
            s_.stopReason = s_.guard.stopReason();
            endToolUse();
        }
        co_return;
    }
    co_await save("tool_running", &call);
    ++s_.toolCalls;
    const std::string id = nextId("call_");
    emitActivity(describer_.started(call, id, definition ? definition->activityLabel : std::nullopt,
                                    prepared ? &*prepared : nullptr));
    std::optional<int> limit;
    if (const auto w = window()) {
        // Taking 256 into the maximum keeps the upper bound from falling below the lower one,
        // which std::clamp requires.
        const int upper = std::max({definition ? definition->maxResultCharacters.value_or(0) : 0,
                                    b.maxFunctionResultCharacters, 256});
        // Reckons three characters for each token still free below 95% of the window. With a
        // window of 32000 and 29400 in use, 1000 tokens are free and the limit is 3000 characters,
        // if the upper bound allows it. At 31000 in use the value is negative and the limit
        // becomes 256. Without a known window no limit is passed.
        const double free = (*w * 0.95 - occupancy()) * 3;
        limit = static_cast<int>(std::clamp(std::floor(free), 256.0, static_cast<double>(upper)));
    }
    // A model-backed call with invalid arguments also takes this path, without a runtime, so the
    // conversation is not set aside for a call that cannot run as asked.
    if (!modelBacked || !prepared || !prepared->errors.empty()) {
        AiFunctionCallOutcome outcome =
            co_await runCall(b, call, limit, registry, nullptr, in_.clock, cancelled_.token());
        throwIfStopped();
        emitActivity(describer_.finished(snapshot(), call, id, outcome));
        Json result = outcome.result;
        std::optional<int> characters = outcome.resultCharacters;
        // The hook sees successful results only. The character count belongs to the result before
        // the hook, so it is dropped when the hook has had its turn.
        if (!isFailedResult(result) && in_.functionSet->onResult) {
            result = in_.functionSet->onResult(call, std::move(result));
            characters.reset();
        }
        co_await submit(call, result, false, true, characters);
        s_.toolResultCharacters += outcome.resultCharacters;
        // The guard judges the result as submitted, after the hook, while the work log entry is
        // drawn from the original outcome.
        s_.guard.recordResult(result);
        s_.workLog.push_back(describer_.workLogEntry(call, outcome));
        co_await save("tool_pending");
        co_return;
    }
    co_await runModelBacked(std::move(call), id, limit);
}

// Sets the conversation aside, runs the call in the background and passes on its progress until it
// is done. It then hands over the result through submitAfterUtility instead of submit, so it does
// the bookkeeping for the ordinal, tokens, live results and pending call itself.
Task<void> AiToolLoopRun::runModelBacked(AiFunctionCall call, std::string id,
                                         std::optional<int> limit) {
    s_.modelBackedRun = true;
    auto state = std::make_shared<ModelBackedCall>();
    co_await in_.driver->suspendForUtility();
    throwIfStopped();
    auto runtime = std::make_shared<AiFunctionRuntime>();
    const std::shared_ptr<AiToolLoopDriver> driver = in_.driver;
    runtime->generate = [state, driver](AiUtilityGenerationRequest request) {
        return meteredGenerate(state, driver, std::move(request));
    };
    // The weak pointer lets progress that arrives after the state is gone be dropped, and the
    // closed flag does the same once the call is done.
    runtime->reportProgress = [weak = std::weak_ptr<ModelBackedCall>(state)](AiFunctionProgress p) {
        if (const auto state = weak.lock(); state && !state->progressClosed) {
            state->progress.push_back(std::move(p));
            state->signal();
        }
    };
    runtime->isStopped = [weak = std::weak_ptr<ModelBackedCall>(state)] {
        const auto state = weak.lock();
        return !state || state->stopped;
    };
    runtime->capacityWait = [driver] { return driver->capacityWait(); };
    runtime->describeError = [driver](std::exception_ptr error) {
        return driver->describeUtilityError(std::move(error));
    };
    // Cancelling must also wake the loop below, which could otherwise sleep until the next
    // progress or the end of the call.
    CancellationRegistration onStop = cancelled_.token().onCancel([state] {
        state->stopped = true;
        state->signal();
    });
    spawn(runInBackground(state, runCall(*budget(), call, limit, in_.functionSet->registry, runtime,
                                         in_.clock, cancelled_.token())),
          "AI model-backed call");
    while (true) {
        // The queue is emptied before the done flag is read, so progress reported just before the
        // end is still shown, ahead of the outcome.
        while (!state->progress.empty()) {
            AiFunctionProgress progress = std::move(state->progress.front());
            state->progress.pop_front();
            emitActivity(describer_.progress(call, id, progress));
        }
        if (state->done) {
            break;
        }
        throwIfStopped();
        state->wake.emplace();
        co_await state->wake->future();
    }
    state->stopped = true;
    onStop.reset();
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    throwIfStopped();
    // The call is done and left no error, so the outcome is set.
    const AiFunctionCallOutcome& outcome = *state->outcome;
    s_.metrics = s_.metrics.add(state->utilityMetrics);
    s_.toolResultCharacters += outcome.resultCharacters;
    s_.guard.recordResult(outcome.result);
    const auto roundStart = static_cast<std::size_t>(s_.roundResultsStart);
    // Copies what this round has submitted so far, without the current result, which is passed
    // separately. The minimum keeps the range valid if the list is shorter than the marked start.
    std::vector<AiSubmittedToolResult> roundResults(
        s_.liveResults.begin() + static_cast<long>(std::min(roundStart, s_.liveResults.size())),
        s_.liveResults.end());
    const auto report = co_await in_.driver->submitAfterUtility(
        call, std::move(roundResults), call.providerCallId, outcome.result, s_.workLog);
    throwIfStopped();
    // Results are numbered by submission, so this one takes the next ordinal whether or not the
    // conversation was rebuilt.
    const int ordinal = s_.submissionOrdinal++;
    const int tokens = resultTokenEstimate(outcome.result);
    const int retainedBefore = s_.retainedResultTokens;
    AiSubmittedToolResult submitted{ordinal, call, outcome.result, tokens};
    if (!report) {
        s_.retainedResultTokens += tokens;
        s_.liveResults.push_back(std::move(submitted));
    } else {
        ++s_.compactions;
        // A report means the results of earlier rounds are gone. With a start of 5 and 7 live
        // results, the first 5 are erased, 2 stay and the current one makes 3. The report's token
        // count replaces the running sum.
        s_.clearedToolResults += s_.roundResultsStart;
        s_.retainedResultTokens = report->retainedTokens;
        if (report->rebuilt) {
            s_.generatedTokens = 0;
        }
        s_.liveResults.erase(s_.liveResults.begin(),
                             s_.liveResults.begin() +
                                 static_cast<long>(std::min(roundStart, s_.liveResults.size())));
        s_.liveResults.push_back(std::move(submitted));
        // A refused repeat is told that its result is above, which no longer holds for cleared
        // results, so the calls may be made again.
        s_.guard.forgetCalls();
    }
    s_.workLog.push_back(describer_.workLogEntry(call, outcome));
    removePending(call);
    co_await save("tool_pending");
    emitActivity(describer_.finished(snapshot(), call, id, outcome));
    if (report) {
        // The start index still has its value from before the erase, and here it gives the number
        // of results replaced. At 0 there was nothing older to replace, so a plain resume line is
        // shown. A second model-backed call cannot use the old index, as modelBackedRun refuses it
        // until closeRound resets both.
        if (s_.roundResultsStart != 0) {
            emitActivity(describer_.compaction(
                s_.roundResultsStart, retainedBefore, nextId("compact_"),
                "The answer session was rebuilt with the condensed notes in place of the raw text.",
                report->retainedTokens, window()));
        } else {
            AiToolActivity resumedLine;
            resumedLine.id = nextId("resume_");
            resumedLine.message = "Resumed after " + call.name;
            resumedLine.state = AiToolActivityState::done;
            emitActivity(std::move(resumedLine));
        }
    }
}

// Ends the round in a fixed order: the guard's verdict, then a review if one is due, then
// compaction. The usage goes out last, so it reflects what compaction freed.
Task<void> AiToolLoopRun::closeRound() {
    s_.guard.endRound();
    s_.roundStarted = false;
    s_.roundResultsStart = 0;
    s_.modelBackedRun = false;
    // The first reason wins; one set during the round is not replaced.
    if (s_.guard.stopReason() && !s_.stopReason) {
        s_.stopReason = s_.guard.stopReason();
    }
    const AiFunctionBudget& b = *budget();
    if (b.reviewEveryCalls && !s_.stopReason && s_.toolCalls >= s_.nextReviewAt) {
        // Counts on from the calls really made, not from the planned mark: with a review every 20
        // calls and a round that ends at 23, the next is due at 43.
        s_.nextReviewAt = s_.toolCalls + *b.reviewEveryCalls;
        const std::string after = "After " + std::to_string(s_.toolCalls) + " calls.";
        AiToolActivity review;
        review.id = nextId("review_");
        review.message = "Reviewing the work so far";
        review.state = AiToolActivityState::running;
        review.details = after;
        emitActivity(review);
        const AiProgressReviewResult result = co_await reviewProgress(
            in_.driver, s_.liveResults, in_.request, s_.toolCalls, s_.workLog, in_.filterFactory);
        throwIfStopped();
        s_.metrics = s_.metrics.add(result.metrics);
        if (result.stop) {
            s_.stopReason = "A review after " + std::to_string(s_.toolCalls) +
                            " calls ended tool use: " + result.reason;
        }
        // The same activity, with its id unchanged, is sent again as done.
        review.state = AiToolActivityState::done;
        review.message =
            result.stop ? "Review: stop and answer" : "Review: the work is useful, continuing";
        review.details = result.reason.empty() ? after : after + "\n" + result.reason;
        emitActivity(review);
        if (result.stop) {
            endToolUse();
            status("Tool use ended: " + *s_.stopReason + " Preparing the answer now.");
        }
        co_await save("tool_pending");
    }
    const auto w = window();
    const auto threshold = b.compactionThreshold();
    if (w && threshold && occupancy() >= *threshold) {
        // Taken before the counters change; the activity reports the difference to the occupancy
        // afterwards as freed.
        const int before = occupancy();
        AiCompactionSplit split = splitForCompaction(s_.liveResults, *w);
        std::optional<AiCompactionReport> report;
        const auto cleared = static_cast<int>(split.toClear.size());
        // When the newest results all fit the part that is kept, there is nothing to clear and the
        // driver is not asked.
        if (!split.toClear.empty()) {
            report = co_await in_.driver->clearResults(split.toClear, split.toKeep, s_.workLog);
            throwIfStopped();
        }
        if (report) {
            ++s_.compactions;
            s_.clearedToolResults += cleared;
            s_.retainedResultTokens = report->retainedTokens;
            // Only a rebuilt conversation loses the text the model generated; results cleared in
            // place leave that count standing.
            if (report->rebuilt) {
                s_.generatedTokens = 0;
            }
            s_.liveResults = std::move(split.toKeep);
            s_.guard.forgetCalls();
            const auto percent = static_cast<long long>(std::llround(b.compactAtFraction * 100));
            emitActivity(describer_.compaction(cleared, before - occupancy(), nextId("compact_"),
                                               "The context reached " + std::to_string(percent) +
                                                   "% of the " + formatThousands(*w) +
                                                   "-token window (~" + formatThousands(before) +
                                                   " tokens).",
                                               s_.retainedResultTokens, w));
        } else if (occupancy() >= *w * 0.95 && !s_.stopReason) {
            // Reached only when no compaction took place and at least 95% of the window is in use.
            // Between the threshold and that mark the loop goes on without a reason to stop.
            s_.stopReason = "The context window is full and nothing more can be compacted.";
        }
    }
    emitUsage();
}

}  // namespace kestrova::ai
