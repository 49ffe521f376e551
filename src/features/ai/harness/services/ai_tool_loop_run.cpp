/*
 * Runs one model turn as a coroutine that alternates between reading a segment from the driver and
 * acting on how it ended, reporting progress as stream events. The loop sends a segment's calls to
 * a round, continues a cut reply, asks once more for a missing answer, or finishes. Counters,
 * pending calls and live results sit in one state object, which is encoded at each checkpoint and
 * filled again on resume. Token estimates in that state decide when reasoning is cut and
 * compaction is requested. Listener callbacks only set or complete signals, and the loop notices
 * them at its next check.
 */
#include "features/ai/harness/services/ai_tool_loop_run.h"

#include <cmath>

#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_text_format.h"

namespace kestrova::ai {
namespace {

constexpr const char* kAnswerNow =
    "You stopped without answering. Answer the request now from the tool results above, without "
    "calling any more tools. If they did not find what was asked, say so and say what you did "
    "find.";
constexpr const char* kKeepReasoningShort =
    "Your working memory filled up while you were reasoning, so that reasoning was cut and older "
    "tool results were removed. Keep your reasoning short: make the one next call you need, or "
    "answer from what you have.";
constexpr const char* kContinue =
    "Continue the reply exactly where it stopped. Do not repeat earlier text. Finish the original "
    "request completely, then stop naturally.";
constexpr const char* kBeBrief =
    "Your reasoning filled the space for that step before you answered, so it was cut. Do not "
    "start the reasoning over. Think briefly, then make the one tool call you need or give the "
    "answer.";

using std::chrono::milliseconds;

}  // namespace

AiToolLoopRunner::AiToolLoopRunner(std::shared_ptr<AiLoopClock> clock,
                                   AiModelOutputFilterFactory filterFactory)
    : clock_(std::move(clock)), filterFactory_(std::move(filterFactory)) {}

// Each call builds a separate run, so one runner can serve several turns that share only its clock
// and filter factory.
Stream<LocalAiStreamEvent> AiToolLoopRunner::run(std::shared_ptr<AiToolLoopDriver> driver,
                                                 std::shared_ptr<const AiFunctionSet> functionSet,
                                                 int maxContinuationRounds, std::string request,
                                                 AiToolLoopRunOptions options) const {
    auto run = std::make_shared<AiToolLoopRun>(
        AiToolLoopRun::Inputs{std::move(driver), std::move(functionSet), maxContinuationRounds,
                              std::move(request), std::move(options), clock_, filterFactory_});
    return run->stream();
}

// An empty factory is replaced here because readSegment calls it without a check.
AiToolLoopRun::AiToolLoopRun(Inputs inputs) : in_(std::move(inputs)) {
    if (!in_.filterFactory) {
        in_.filterFactory = modelOutputFilterFactory();
    }
}

Stream<LocalAiStreamEvent> AiToolLoopRun::stream() {
    // The controller is a member of the run, so a strong pointer in its callbacks would form a
    // cycle and the run would never be freed.
    const std::weak_ptr<AiToolLoopRun> weak = weak_from_this();
    controller_.setOnListen([weak] {
        if (const auto self = weak.lock()) {
            spawn(main(self), "AI tool loop");
        }
    });
    controller_.setOnPause([weak] {
        // A completer that is still open is kept, because the loop may already be waiting on it
        // and replacing it would lose that wait.
        if (const auto self = weak.lock();
            self && (!self->resumed_ || self->resumed_->isCompleted())) {
            self->resumed_.emplace();
        }
    });
    auto wake = [weak] {
        if (const auto self = weak.lock();
            self && self->resumed_ && !self->resumed_->isCompleted()) {
            self->resumed_->complete();
        }
    };
    controller_.setOnResume(wake);
    // The flag is set before the wake: a loop held by a pause resumes, finds the cancellation and
    // stops. With the order reversed it could look before the flag was set.
    controller_.setOnCancel([weak, wake] {
        if (const auto self = weak.lock()) {
            self->cancelled_.cancel();
        }
        wake();
    });
    // The returned stream keeps the run alive until it is listened to; from then on the loop
    // itself holds it.
    auto keep = shared_from_this();
    return controller_.stream().map([keep](LocalAiStreamEvent event) { return event; });
}

// Taking the pointer by value keeps the run alive in the coroutine frame. A cancellation exception
// counts as an error only when the listener did not cancel, and the stream is closed on every
// path.
Task<void> AiToolLoopRun::main(std::shared_ptr<AiToolLoopRun> self) {
    try {
        co_await self->loop();
    } catch (const Stopped&) {
    } catch (const OperationCancelled&) {
        if (!self->cancelled_.isCancelled()) {
            self->controller_.addError(std::current_exception());
        }
    } catch (...) {
        self->controller_.addError(std::current_exception());
    }
    self->controller_.close();
}

void AiToolLoopRun::throwIfStopped() const {
    if (cancelled_.isCancelled()) {
        throw Stopped{};
    }
}

const AiFunctionBudget* AiToolLoopRun::budget() const {
    return in_.functionSet && in_.functionSet->budget ? &*in_.functionSet->budget : nullptr;
}

std::optional<int> AiToolLoopRun::window() const {
    return budget() ? budget()->contextWindowTokens : std::nullopt;
}

// Estimated tokens in the context: the budget's base, plus retained results, plus generated
// output. Without a budget the base counts as zero.
int AiToolLoopRun::occupancy() const {
    return (budget() ? budget()->baseTokens : 0) + s_.retainedResultTokens + s_.generatedTokens;
}

// Occupancy without the output reserve, the figure compared with the reasoning cap. With an
// occupancy of 10,500 and a reserve of 1,000 it gives 9,500.
int AiToolLoopRun::filled() const {
    return occupancy() - (budget() ? budget()->outputReserveTokens : 0);
}

// Working time across resumes, leaving out waits for capacity during this run. With 5,000 ms
// restored, 10,000 ms since the start and 3,000 ms more capacity wait, it gives 12,000 ms.
milliseconds AiToolLoopRun::activeElapsed() const {
    return restoredActive_ + (in_.clock->now() - startedAt_) -
           (in_.driver->capacityWait() - capacityAtStart_);
}

AiToolBudgetSnapshot AiToolLoopRun::snapshot() const {
    return AiToolBudgetSnapshot{s_.toolCalls, occupancy(), window(),
                                budget() ? budget()->compactionThreshold() : std::nullopt,
                                activeElapsed()};
}

// All prefixes share one counter, so "round_1" may be followed by "compact_2".
std::string AiToolLoopRun::nextId(const char* prefix) {
    return prefix + std::to_string(++s_.activityOrdinal);
}

void AiToolLoopRun::emit(LocalAiStreamEvent event) {
    throwIfStopped();
    controller_.add(std::move(event));
}

// This loops because the listener may pause again before the coroutine runs. Cancellation is
// checked after each wake, since cancelling also completes the wait.
Task<void> AiToolLoopRun::holdWhilePaused() {
    throwIfStopped();
    while (controller_.isPaused()) {
        if (!resumed_ || resumed_->isCompleted()) {
            resumed_.emplace();
        }
        co_await resumed_->future();
        throwIfStopped();
    }
}

void AiToolLoopRun::emitActivity(AiToolActivity activity) {
    emit(LocalAiToolActivityEvent{std::move(activity)});
}

void AiToolLoopRun::status(std::string message) {
    emit(LocalAiStatusEvent{std::move(message)});
}

void AiToolLoopRun::emitUsage() {
    if (!budget() || !window()) {
        return;
    }
    const auto threshold = budget()->compactionThreshold();
    emit(LocalAiContextUsageEvent{
        occupancy(), *window(), threshold ? std::optional<std::int64_t>(*threshold) : std::nullopt,
        s_.compactions});
}

// The state and active call are encoded before the callback is awaited, so the checkpoint
// describes this moment. Cancellation is checked again afterwards because the callback may take a
// while.
Task<void> AiToolLoopRun::save(const char* phase, const AiFunctionCall* activeCall) {
    if (!in_.options.onCheckpoint) {
        co_return;
    }
    std::optional<AiFunctionCall> active;
    if (activeCall) {
        active = *activeCall;
    }
    Json checkpoint = encodeRunnerCheckpoint(s_, activeElapsed().count(), active);
    std::string phaseText = phase;
    co_await in_.options.onCheckpoint(std::move(phaseText), std::move(checkpoint));
    throwIfStopped();
}

// The state flag goes with the run's state and the driver setting does not, so loop() applies the
// setting again after a resume.
void AiToolLoopRun::endToolUse() {
    s_.finalAttemptAfterBudget = true;
    in_.driver->setToolUseEnded(true);
}

// Removes only the first equal entry, so if the model asked for the same call twice, the second
// stays pending until its own result is submitted.
void AiToolLoopRun::removePending(const AiFunctionCall& call) {
    for (auto it = s_.pendingCalls.begin(); it != s_.pendingCalls.end(); ++it) {
        if (*it == call) {
            s_.pendingCalls.erase(it);
            return;
        }
    }
}

// The driver receives the result before the state records it, and the checkpoint comes last, so a
// saved state has the call removed and its tokens counted together.
Task<void> AiToolLoopRun::submit(AiFunctionCall call, Json result, bool checkpoint, bool live,
                                 std::optional<int> characters) {
    co_await in_.driver->submitResult(call, call.providerCallId, result);
    throwIfStopped();
    const int ordinal = s_.submissionOrdinal++;
    // A known length is divided by three and rounded up: 9 characters give 3 tokens, 10 give 4. A
    // missing or zero length falls back to the estimator, which must run before the result is
    // moved below.
    const int tokens =
        characters && *characters > 0 ? (*characters + 2) / 3 : resultTokenEstimate(result);
    s_.retainedResultTokens += tokens;
    if (live) {
        s_.liveResults.push_back(AiSubmittedToolResult{ordinal, call, std::move(result), tokens});
    }
    removePending(call);
    if (checkpoint) {
        co_await save("tool_pending");
    }
}

// The completion event comes last, so a listener that sees it knows the "completed" checkpoint was
// already handed over. Callers must leave the loop afterwards.
Task<void> AiToolLoopRun::finish(bool cut, const char* statusText, bool usage) {
    if (statusText) {
        status(statusText);
    }
    if (usage) {
        emitUsage();
    }
    co_await save("completed");
    emit(LocalAiCompletionEvent{cut, s_.metrics});
}

Task<void> AiToolLoopRun::loop() {
    startedAt_ = in_.clock->now();
    capacityAtStart_ = in_.driver->capacityWait();
    // The budget's review interval is set before the restore, which writes into the same state.
    if (const auto* b = budget(); b && b->reviewEveryCalls) {
        s_.nextReviewAt = *b->reviewEveryCalls;
    }
    if (in_.options.resumeState) {
        restoredActive_ = restoreRunnerCheckpoint(*in_.options.resumeState, s_);
        if (s_.finalAttemptAfterBudget) {
            in_.driver->setToolUseEnded(true);
        }
    }
    emitUsage();
    while (true) {
        co_await holdWhilePaused();
        // Calls left pending by a resumed state run before the model is asked for more. A round
        // marked as started goes to runRound even when no call is left.
        const bool pendingRound = s_.roundStarted || !s_.pendingCalls.empty();
        Segment segment;
        if (pendingRound) {
            segment.calls = s_.pendingCalls;
        } else {
            // Remembered so that an overflow can take the abandoned output back out of the count.
            const int generatedAtStart = s_.generatedTokens;
            segment = co_await readSegment();
            if (segment.abandoned) {
                if (co_await reasoningOverflow(segment.filledAtOverflow, generatedAtStart)) {
                    co_return;
                }
                continue;
            }
        }
        if (pendingRound || !segment.calls.empty()) {
            if (co_await runRound(std::move(segment.calls), pendingRound)) {
                co_return;
            }
            continue;
        }
        const auto cap = budget() ? budget()->reasoningCap() : std::nullopt;
        if (segment.truncated && segment.answered) {
            // With a limit of 2, two cut replies are continued and the third ends the run as cut.
            // Reaching the reasoning cap ends it sooner.
            if (s_.completedContinuationRounds < in_.maxContinuationRounds &&
                (!cap || filled() < *cap)) {
                ++s_.completedContinuationRounds;
                status("Continuing reply…");
                co_await in_.driver->continueReply(kContinue);
                continue;
            }
            co_await finish(true, nullptr, true);
            co_return;
        }
        if (segment.truncated) {
            // A segment cut before any answer text gets one brief-thinking request. A second such
            // cut, or a context already at the cap, ends the run. An earlier stop reason is kept.
            if (s_.askedAfterReasoningCap || (cap && filled() >= *cap)) {
                if (!s_.stopReason) {
                    s_.stopReason = "Reasoning filled the output allowance twice.";
                }
                co_await finish(
                    true, "The model ran out of room while thinking. Try a lower thinking level.",
                    true);
                co_return;
            }
            s_.askedAfterReasoningCap = true;
            status("Thinking ran out of room. Asking for the answer.");
            co_await in_.driver->addInstruction(kBeBrief);
            continue;
        }
        // The answer is requested only once: if the next segment is empty too, askedForAnswer ends
        // the run here instead of looping.
        if (segment.answered || s_.askedForAnswer || !in_.functionSet) {
            co_await finish(false, nullptr, true);
            co_return;
        }
        s_.askedForAnswer = true;
        endToolUse();
        if (!s_.stopReason) {
            s_.stopReason = "A step ended without an answer.";
        }
        status("No answer yet. Asking for one from what was found.");
        co_await in_.driver->addInstruction(kAnswerNow);
    }
}

// Reads one segment to its end, or abandons it when reasoning reaches the cap. An abandoned
// segment leaves pendingCalls untouched and emits no step activity.
Task<AiToolLoopRun::Segment> AiToolLoopRun::readSegment() {
    const milliseconds roundStart = in_.clock->now();
    co_await save("model_pending");
    // The save time is reported separately, though the step and first-output times also include it
    // because they count from roundStart.
    const std::int64_t saveMs = (in_.clock->now() - roundStart).count();
    const auto filter = in_.filterFactory();
    std::string answerBuffer;
    const int generatedAtStart = s_.generatedTokens;
    Segment segment;
    std::vector<AiFunctionCall> eventCalls;
    std::vector<AiFunctionCall> textCalls;
    std::optional<std::int64_t> firstOutputMs;
    std::optional<AiRequestLatency> latency;
    const auto cap = budget() ? budget()->reasoningCap() : std::nullopt;

    auto take = [&](AiFilteredOutput out) {
        if (!out.text.empty()) {
            answerBuffer += out.text;
            // Whitespace is still shown but is no answer: a segment of only "\n" leaves answered
            // false, so the loop can ask for one.
            if (!text::trim(out.text).empty()) {
                segment.answered = true;
            }
            emit(LocalAiTextEvent{out.text});
        }
        if (!out.reasoning.empty()) {
            emit(LocalAiThinkingEvent{out.reasoning});
        }
        for (auto& call : out.calls) {
            // These calls were found in the text, so they carry no id that the runtime issued.
            call.providerCallId.reset();
            textCalls.push_back(std::move(call));
        }
    };

    StreamIterator<AiSegmentEvent> it = in_.driver->nextSegment().iterator();
    while (co_await it.moveNext(cancelled_.token())) {
        AiSegmentEvent event = it.takeCurrent();
        co_await holdWhilePaused();
        if (!firstOutputMs && !std::holds_alternative<AiSegmentCompletionEvent>(event)) {
            firstOutputMs = (in_.clock->now() - roundStart).count();
        }
        if (auto* text = std::get_if<AiSegmentTextEvent>(&event)) {
            // Counted from the raw text before filtering, since markup and reasoning the filter
            // takes out were generated too.
            s_.generatedTokens += generatedTokenEstimate(text->text);
            take(filter->add(text->text));
        } else if (auto* thinking = std::get_if<AiSegmentThinkingEvent>(&event)) {
            s_.generatedTokens += generatedTokenEstimate(thinking->text);
            emit(LocalAiThinkingEvent{thinking->text});
        } else if (auto* call = std::get_if<AiSegmentToolCallEvent>(&event)) {
            s_.generatedTokens += generatedTokenEstimate(call->call.name + " " +
                                                         jsonTextForEstimate(call->call.arguments));
            eventCalls.push_back(std::move(call->call));
        } else if (auto* done = std::get_if<AiSegmentCompletionEvent>(&event)) {
            segment.truncated = done->truncated;
            latency = done->latency;
            s_.metrics = s_.metrics.add(done->metrics);
        }
        // Only a segment with no answer text and no call so far is abandoned; once either appears,
        // it may run past the cap.
        if (!segment.answered && eventCalls.empty() && textCalls.empty() && cap &&
            filled() >= *cap) {
            it.cancel();
            segment.abandoned = true;
            segment.filledAtOverflow = filled();
            co_return segment;
        }
    }
    // Flushes what the filter still holds. This must precede the choice of calls below, as it can
    // add text or a last call.
    take(filter->finish());
    // Calls parsed by the runtime win over those found in the text; the two lists are not merged.
    // Without a function set, text calls are dropped.
    if (!eventCalls.empty()) {
        segment.calls = std::move(eventCalls);
    } else if (in_.functionSet) {
        segment.calls = std::move(textCalls);
    }
    // Stored before the round starts so that checkpoints list the unanswered calls; submit()
    // removes them one by one.
    s_.pendingCalls = segment.calls;

    AiModelStep step;
    step.wroteAnswer = segment.answered;
    for (const auto& call : segment.calls) {
        step.calledNames.push_back(call.name);
    }
    step.stepMs = (in_.clock->now() - roundStart).count();
    step.firstOutputMs = firstOutputMs;
    step.latency = latency;
    step.saveMs = saveMs;
    step.generatedTokens = s_.generatedTokens - generatedAtStart;
    if (!segment.calls.empty() && in_.functionSet && !s_.finalAttemptAfterBudget) {
        step.textBeforeCalls = answerBuffer;
    }
    emitActivity(describer_.modelStep(step, nextId("round_")));
    co_return segment;
}

// Handles a segment abandoned at the cap and returns true when the run has ended. Overflows one
// and two compact and ask for shorter reasoning, the third also ends tool use and asks for the
// answer, and the fourth finishes.
Task<bool> AiToolLoopRun::reasoningOverflow(int filledAtOverflow, int generatedAtStart) {
    co_await in_.driver->stopGeneration();
    throwIfStopped();
    ++s_.forcedCompactions;
    s_.generatedTokens = generatedAtStart;
    if (s_.forcedCompactions > 3) {
        if (!s_.stopReason) {
            s_.stopReason = "The context window is full.";
        }
        co_await finish(true, "Working memory ran out before the model answered.", true);
        co_return true;
    }
    const int windowTokens = window().value_or(0);
    AiCompactionSplit split = splitForCompaction(s_.liveResults, windowTokens);
    const auto cleared = static_cast<int>(split.toClear.size());
    const auto report =
        co_await in_.driver->compactAfterOverflow(split.toClear, split.toKeep, s_.workLog);
    throwIfStopped();
    // Without a report nothing was compacted, so the live results, token counts and guard keep
    // their values. With one, the driver's retained count replaces the estimate, and a rebuilt
    // context starts again with no generated tokens.
    if (report) {
        ++s_.compactions;
        s_.clearedToolResults += cleared;
        s_.retainedResultTokens = report->retainedTokens;
        if (report->rebuilt) {
            s_.generatedTokens = 0;
        }
        s_.liveResults = std::move(split.toKeep);
        s_.guard.forgetCalls();
    }
    // Adding the reserve back turns the filled figure into the occupancy at overflow. With 9,500
    // filled, a 1,000 reserve and 4,000 occupied now, 6,500 were freed, including the cut
    // reasoning.
    const std::int64_t freed =
        filledAtOverflow + (budget() ? budget()->outputReserveTokens : 0) - occupancy();
    emitActivity(describer_.compaction(
        report ? std::optional<int>(cleared) : std::nullopt, freed, nextId("compact_"),
        "The model filled 95% of the " + formatThousands(windowTokens) +
            "-token window while reasoning (~" + formatThousands(filledAtOverflow) +
            " tokens), so that step was stopped.",
        s_.retainedResultTokens, window()));
    emitUsage();
    if (s_.forcedCompactions == 3) {
        endToolUse();
        // Marks the question as already asked, so a next segment without calls or answer finishes
        // the run in loop() rather than asking again.
        s_.askedForAnswer = true;
        if (!s_.stopReason) {
            s_.stopReason = "The context window is full.";
        }
        status("Working memory is full. Asking for the answer from what was found.");
        co_await in_.driver->addInstruction(kAnswerNow);
    } else {
        status("Working memory filled up. Compacted it and continuing.");
        co_await in_.driver->addInstruction(kKeepReasoningShort);
    }
    co_return false;
}

}  // namespace kestrova::ai
