/*
 * Runs a turn as a series of segments over one chat, each handed out as a stream of events. A
 * segment sends its text, then its tool calls, then one completion event; submitResult,
 * addInstruction and continueReply add the message that the next segment replies to. compact
 * instead closes the chat and puts a reopened one, primed with a summary, into ports_.chat.
 * Utility generations need the turn's chat closed first and reopened afterwards through compact.
 * emittedText_ and continuations_ outlive these swaps, so a continued reply can still be matched
 * with the text already shown.
 */
#include "features/ai/runtime/litert/gemma_tool_loop_driver.h"

#include <chrono>
#include <cmath>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "core/text/utf.h"
#include "features/ai/runtime/services/runtime_routines.h"

namespace kestrova::ai {
namespace {

std::int64_t millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

// With nothing kept and nothing logged the summary is empty, and openTurnChat then leaves the
// prompt without an addition.
std::string gemmaCompactionSummary(const std::vector<AiSubmittedToolResult>& kept,
                                   const std::vector<AiToolWorkLogEntry>& workLog) {
    if (kept.empty() && workLog.empty()) {
        return {};
    }
    std::string out = "Tool work already done for this request:";
    for (std::size_t i = 0; i < workLog.size(); ++i) {
        out += "\n" + std::to_string(i + 1) + ". " + workLog[i].name + " " +
               encodeJsonOrText(workLog[i].arguments) + ": " + workLog[i].summary;
    }
    out +=
        "\n\nEarlier results were removed to save space; each call above keeps one line. The "
        "results below are kept in full. Call a tool again only when you need something that "
        "is not here.";
    for (const auto& result : kept) {
        out += "\n\n" + result.call.name + " " + encodeJsonOrText(Json(result.call.arguments)) +
               " result:\n" + encodeJsonOrText(result.result);
    }
    return out;
}

// The state of one segment, shared by its coroutine and the stream callbacks, so that a cancelled
// stream can reach the running reply.
struct GemmaToolLoopDriver::SegmentRun {
    StreamController<AiSegmentEvent> out;
    CancellationSource cancel;
};

LiteRtRuntimeStats GemmaToolLoopDriver::statsNow() const {
    try {
        // No chat also counts as zeros. Zeros after a segment make the continuation policy see
        // nothing generated and rely on its text test.
        return ports_.chat ? ports_.chat->stats() : LiteRtRuntimeStats{};
    } catch (const std::exception&) {
        return {};  // unreadable statistics count as zeros
    }
}

Stream<AiSegmentEvent> GemmaToolLoopDriver::nextSegment() {
    auto run = std::make_shared<SegmentRun>();
    std::weak_ptr<SegmentRun> weak = run;
    // Generation starts only when someone listens. The handler owns run while run->out owns the
    // handler; clearing it breaks that cycle, and comes last because it can drop the captures in
    // use. The cancel handler stays installed, so it holds a weak pointer instead.
    run->out.setOnListen([self = shared_from_this(), run] {
        spawn(runSegment(self, run), "LiteRT-LM segment");
        run->out.setOnListen({});
    });
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

// Static with both pointers passed by value, so the coroutine frame itself keeps the driver and
// the run alive while it is suspended.
Task<void> GemmaToolLoopDriver::runSegment(std::shared_ptr<GemmaToolLoopDriver> self,
                                           std::shared_ptr<SegmentRun> run) {
    auto& out = run->out;
    try {
        std::vector<AiFunctionCall> calls;
        std::optional<GemmaToolCallStreamGuard> guard;
        if (self->ports_.nativeTools) {
            guard.emplace();
        }
        std::optional<GemmaContinuationStreamStitcher> stitcher;
        // The stitcher gets a copy of the text shown before this segment. continuations_ is never
        // reset, so once a reply has been continued, later segments are stitched too.
        if (self->continuations_ > 0) {
            stitcher.emplace(self->emittedText_);
        }
        std::string raw;
        const auto emit = [&](const std::string& text) {
            // raw takes the text before stitching, as the policy has to judge all that this
            // segment produced; emittedText_ takes only what listeners received, as the next
            // stitcher compares against that.
            raw += text;
            const auto pieces = stitcher ? stitcher->add(text) : std::vector<std::string>{text};
            for (const auto& piece : pieces) {
                if (!piece.empty()) {
                    self->emittedText_ += piece;
                    out.add(AiSegmentTextEvent{piece});
                }
            }
        };
        // Read before reply() starts, so that the difference from the totals read at the end
        // covers this segment alone.
        const LiteRtRuntimeStats before = self->statsNow();
        const auto started = std::chrono::steady_clock::now();
        auto pieces = self->ports_.chat->reply();
        auto it = pieces.iterator();
        while (co_await it.moveNext(run->cancel.token())) {
            const LiteRtPiece& piece = it.current();
            if (const auto* text = std::get_if<LiteRtTextPiece>(&piece)) {
                for (const auto& shown :
                     guard ? guard->add(text->text) : std::vector<std::string>{text->text}) {
                    emit(shown);
                }
            } else if (const auto* reasoning = std::get_if<LiteRtReasoningPiece>(&piece)) {
                // Reasoning skips both guard and stitcher and enters neither raw nor emittedText_,
                // so it does not affect overlap removal or the truncation test.
                out.add(AiSegmentThinkingEvent{reasoning->text});
            } else {
                for (const auto& call : std::get<LiteRtCallsPiece>(piece).calls) {
                    calls.push_back(call);
                }
            }
        }
        // The guard must finish before the stitcher: its leftover text still goes through emit,
        // and a stitcher that had already finished would pass it on without removing the overlap.
        auto guarded = guard ? guard->finish(!calls.empty()) : GemmaToolCallGuardResult{};
        if (!guarded.text.empty()) {
            emit(guarded.text);
        }
        if (stitcher) {
            for (const auto& piece : stitcher->finish()) {
                self->emittedText_ += piece;
                out.add(AiSegmentTextEvent{piece});
            }
        }
        // A model may give the same call both natively and as JSON text. Comparing with the
        // growing list also drops repeats within the JSON, so such a call does not run twice.
        for (auto& call : guarded.calls) {
            const bool known = std::any_of(calls.begin(), calls.end(),
                                           [&](const auto& c) { return sameCall(c, call); });
            if (!known) {
                calls.push_back(std::move(call));
            }
        }
        const LiteRtRuntimeStats after = self->statsNow();
        const auto metrics = liteRtSegmentMetrics(before, after, millisSince(started));
        // A segment with calls never asks for continuation, however it ended, since its results
        // have to be answered first.
        if (calls.empty()) {
            const auto decision = GemmaGenerationContinuationPolicy::decide(
                raw, after.tokensGenerated, before.tokensGenerated, self->ports_.outputReserve);
            out.add(AiSegmentCompletionEvent{decision.needsContinuation, metrics, std::nullopt});
        } else {
            for (auto& call : calls) {
                out.add(AiSegmentToolCallEvent{std::move(call)});
            }
            out.add(AiSegmentCompletionEvent{false, metrics, std::nullopt});
        }
    } catch (const OperationCancelled&) {
        // The loop stopped listening; the reply pieces were cancelled with it.
    } catch (...) {
        out.addError(std::current_exception());
    }
    // Reached after success, cancellation and error alike, so a listener sees the stream end;
    // after a cancellation it gets no completion event.
    out.close();
}

Task<void> GemmaToolLoopDriver::stopGeneration() {
    // A member coroutine keeps only the raw this pointer in its frame. This copy keeps the driver
    // alive across the await, here and in the methods below.
    auto self = shared_from_this();
    try {
        if (ports_.chat) {
            co_await ports_.chat->stopGenerating();
        }
    } catch (const std::exception&) {
        // Nothing more can be done for an abandoned segment.
    }
}

// The provider's call id is ignored; the chat is told only the tool's name along with the result.
Task<void> GemmaToolLoopDriver::submitResult(AiFunctionCall call, std::optional<std::string>,
                                             Json result) {
    auto self = shared_from_this();
    LiteRtMessage message;
    message.role = LiteRtMessage::Role::tool;
    message.text = encodeJsonOrText(result);
    message.toolName = call.name;
    co_await ports_.chat->add(std::move(message));
}

// The turn's chat is not open after a utility generation, so the result cannot be added as a
// message. It joins the round's results and reaches the model through the summary.
Task<std::optional<AiCompactionReport>> GemmaToolLoopDriver::submitAfterUtility(
    AiFunctionCall call, std::vector<AiSubmittedToolResult> roundResults,
    std::optional<std::string>, Json result, std::vector<AiToolWorkLogEntry> workLog) {
    auto self = shared_from_this();
    roundResults.push_back({-1, std::move(call), std::move(result), 0});
    co_return co_await compact(std::move(roundResults), std::move(workLog));
}

Task<void> GemmaToolLoopDriver::addInstruction(std::string text) {
    auto self = shared_from_this();
    // Named first: g++ 12 destroys a braced temporary inside co_await twice.
    LiteRtMessage message{LiteRtMessage::Role::user, std::move(text), {}, std::nullopt, true};
    co_await ports_.chat->add(std::move(message));
}

Task<void> GemmaToolLoopDriver::continueReply(std::string) {
    auto self = shared_from_this();
    // Counted before the message is added, so that the next segment creates its stitcher. The text
    // passed in is ignored in favour of the fixed instruction.
    ++continuations_;
    LiteRtMessage message{
        LiteRtMessage::Role::user, kGemmaContinuationText, {}, std::nullopt, true};
    co_await ports_.chat->add(std::move(message));
}

Task<std::optional<AiCompactionReport>> GemmaToolLoopDriver::compactAfterOverflow(
    std::vector<AiSubmittedToolResult>, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    auto self = shared_from_this();
    co_return co_await compact(std::move(toKeep), std::move(workLog));
}

Task<std::optional<AiCompactionReport>> GemmaToolLoopDriver::clearResults(
    std::vector<AiSubmittedToolResult> toClear, std::vector<AiSubmittedToolResult> toKeep,
    std::vector<AiToolWorkLogEntry> workLog) {
    auto self = shared_from_this();
    // With nothing to clear the chat stays open as it is, and the empty report tells the caller
    // that no compaction took place.
    if (toClear.empty()) {
        co_return std::nullopt;
    }
    // The chat cannot drop one result: any dropped result compacts the whole chat.
    co_return co_await compact(std::move(toKeep), std::move(workLog));
}

// ports_.chat is not replaced here, so compact has to run, through resumeAfterUtility or
// submitAfterUtility, before the next segment.
Task<void> GemmaToolLoopDriver::suspendForUtility() {
    auto self = shared_from_this();
    co_await ports_.closeChat();
}

Task<void> GemmaToolLoopDriver::resumeAfterUtility(std::vector<AiSubmittedToolResult> liveResults,
                                                   std::vector<AiToolWorkLogEntry> workLog) {
    auto self = shared_from_this();
    (void)co_await compact(std::move(liveResults), std::move(workLog));
}

Task<AiCompactionReport> GemmaToolLoopDriver::compact(std::vector<AiSubmittedToolResult> kept,
                                                      std::vector<AiToolWorkLogEntry> workLog) {
    auto self = shared_from_this();
    co_await ports_.closeChat();
    const std::string summary = gemmaCompactionSummary(kept, workLog);
    ports_.chat = co_await ports_.reopen(summary);
    const auto length = static_cast<double>(text::utf16Length(summary));
    // The size is estimated as a third of the summary's UTF-16 length, rounded up: 100 units give
    // 34. The division is done in double because integer division would lose the fraction that
    // ceil needs.
    co_return AiCompactionReport{static_cast<int>(std::ceil(length / 3)), true};
}

Task<AiUtilityGenerationResult> GemmaToolLoopDriver::generateUtility(
    AiUtilityGenerationRequest request) {
    auto self = shared_from_this();
    // co_await is not allowed inside a catch handler, so the exception is stored, the chat is
    // closed on both paths, and only then is it rethrown.
    std::exception_ptr failure;
    AiUtilityGenerationResult result;
    try {
        auto chat = co_await ports_.openUtilityChat(std::move(request));
        LiteRtRuntimeStats before;
        try {
            before = chat->stats();
        } catch (const std::exception&) {
        }
        const auto started = std::chrono::steady_clock::now();
        auto pieces = chat->reply();
        auto it = pieces.iterator();
        // Keeps text pieces only; reasoning and calls are dropped, and nothing is added to
        // emittedText_, so utility output cannot disturb the stitching of the reply.
        while (co_await it.moveNext()) {
            if (const auto* text = std::get_if<LiteRtTextPiece>(&it.current());
                text && !text->text.empty()) {
                result.text += text->text;
            }
        }
        LiteRtRuntimeStats after;
        try {
            after = chat->stats();
        } catch (const std::exception&) {
        }
        result.metrics = liteRtSegmentMetrics(before, after, millisSince(started));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await ports_.closeChat();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

}  // namespace kestrova::ai
