// One model segment of the cloud driver: the relay events of one request turned into segment
// events, the assistant message kept for the next request, and the segment's metrics and timings.
#include "core/async/stream_controller.h"
#include "core/json/json_reader.h"
#include "features/ai/cloud/bridge/cloud_event_fields.h"
#include "features/ai/cloud/bridge/cloud_tool_loop_driver.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/cloud/relay/cloud_relay_reader.h"
#include "features/ai/runtime/services/ai_decision_line_reader.h"

namespace kestrova::ai {

// Each segment has its own cancellation source, so dropping one segment's stream cancels that
// request without touching the token given to the driver.
struct CloudToolLoopDriver::SegmentRun {
    StreamController<AiSegmentEvent> out;
    CancellationSource cancel;
};

Stream<AiSegmentEvent> CloudToolLoopDriver::nextSegment() {
    auto run = std::make_shared<SegmentRun>();
    std::weak_ptr<SegmentRun> weak = run;
    run->out.setOnListen([self = shared_from_this(), run] {
        spawn(runSegment(self, run), "cloud segment");
        // Breaks the cycle between the run and the callback stored in its stream, as the bridge
        // does in generate.
        run->out.setOnListen({});
    });
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

// Every failure, cancellation included, leaves through the stream as an error. Deciding whether
// the user sees it is left to the consumer. The assistant message is stored only after the stream
// has completed.
Task<void> CloudToolLoopDriver::runSegment(std::shared_ptr<CloudToolLoopDriver> self,
                                           std::shared_ptr<SegmentRun> run) {
    auto& out = run->out;
    try {
        self->fitHistory();
        // A chat request still pending, from a retry or a restored checkpoint, is sent again with
        // the same body. An unset feature compares unequal to "chat", so a new body is then built.
        Json body = self->link_.retry.pendingFeature == "chat" && self->link_.retry.pendingBody
                        ? *self->link_.retry.pendingBody
                        : self->chatBody();
        std::optional<AiDecisionLineReader> reader;
        if (self->request_.decisions) {
            reader.emplace(self->request_.decisions,
                           static_cast<int>(self->toolResultMessages_.size()));
        }
        CloudLatencyProbe probe;
        CloudStopwatch watch(self->link_.clock().loop);
        std::string answer;
        std::string reasoning;
        Json toolCalls = Json::array();
        Json segmentItems = Json::array();
        std::optional<CloudResponseVerification> verification;
        bool completed = false;
        bool mayBeIncomplete = false;
        std::int64_t inputTokens = 0;
        std::int64_t outputTokens = 0;
        std::optional<std::int64_t> firstOutputMs;
        std::int64_t doneMs = 0;
        // For other models a "reasoning_state" event matches no branch in process and is ignored.
        const bool readsReasoningState = self->model_.id == kReasoningStateModelId;
        const auto process = [&](Json& event) {
            const std::string_view type = relayEventType(event);
            const bool marks = type == "text" || type == "thinking" || type == "tool_call" ||
                               type == "provider_state" ||
                               (type == "reasoning_state" && readsReasoningState);
            // Two first-output times are kept. This one also counts thinking and provider state
            // and feeds the metrics; appFirstOutputMs counts only text and tool calls. With
            // thinking at 300 ms and text at 900 ms they are 300 and 900.
            if (marks && !firstOutputMs) {
                firstOutputMs = watch.elapsedMs();
            }
            if (type == "text") {
                if (!probe.latency.appFirstOutputMs) {
                    probe.latency.appFirstOutputMs = watch.elapsedMs();
                }
                std::string piece;
                if (auto found = event.find("token"); found != event.end() && found->is_string()) {
                    // The token is moved out to save a copy, so the event's text must not be read
                    // after this.
                    piece = std::move(found->get_ref<std::string&>());
                }
                // The raw text is kept for the next request, while the reader may hold back or
                // remove parts of what is shown. It must be appended first, because the next line
                // may move the piece away.
                answer += piece;
                std::string shown = reader ? reader->addText(piece) : std::move(piece);
                if (!shown.empty()) {
                    out.add(AiSegmentTextEvent{std::move(shown)});
                }
            } else if (type == "thinking") {
                const std::string piece = textOf(event, "content");
                if (reader) {
                    reader->addThinking(piece);
                }
                out.add(AiSegmentThinkingEvent{piece});
            } else if (type == "reasoning_state" && readsReasoningState) {
                const std::string piece = textOf(event, "content");
                // Unlike plain thinking, this text is collected, so it can go back to the model
                // with the tool calls it led to.
                reasoning += piece;
                if (reader) {
                    reader->addThinking(piece);
                }
                if (!piece.empty()) {
                    out.add(AiSegmentThinkingEvent{piece});
                }
            } else if (type == "restart") {
                reasoning.clear();
                if (self->request_.decisions) {
                    // A fresh reader forgets the void reasoning; answer text has not started.
                    reader.emplace(self->request_.decisions,
                                   static_cast<int>(self->toolResultMessages_.size()));
                }
                // Thinking already sent cannot be withdrawn, so a blank line separates it from
                // what follows.
                out.add(AiSegmentThinkingEvent{"\n\n"});
            } else if (type == "tool_call") {
                if (!probe.latency.appFirstOutputMs) {
                    probe.latency.appFirstOutputMs = watch.elapsedMs();
                }
                const std::string id = textOf(event, "id");
                const std::string name = textOf(event, "name");
                const std::string arguments = textOf(event, "arguments", "{}");
                // Arguments that do not parse to an object, such as "[1]", reach the tool as an
                // empty object, while the stored message keeps the original text.
                Json decoded = Json::object();
                if (auto parsed = tryReadJson<Json>(arguments); parsed && parsed->is_object()) {
                    decoded = std::move(*parsed);
                }
                toolCalls.push_back({{"id", id}, {"name", name}, {"arguments", arguments}});
                out.add(AiSegmentToolCallEvent{AiFunctionCall{name, decoded, id}});
            } else if (type == "provider_state") {
                if (event.contains("item") && event["item"].is_object()) {
                    // Goes into two lists: this segment's items for the assistant message, and the
                    // driver's full list, which checkpoints save.
                    segmentItems.push_back(event["item"]);
                    self->providerItems_.push_back(event["item"]);
                }
            } else if (type == "verification") {
                verification = CloudResponseVerification::fromEvent(event);
            } else if (type == "completion") {
                completed = true;
                doneMs = watch.elapsedMs();
                probe.latency.providerTiming =
                    relayTimingMap(event.contains("timing") ? event["timing"] : Json());
                mayBeIncomplete =
                    event.contains("mayBeIncomplete") && event["mayBeIncomplete"] == true;
                readCount(event, "inputTokens", inputTokens);
                readCount(event, "outputTokens", outputTokens);
            }
        };
        // The first output of a segment is saved as "model_streaming" before it is shown.
        const auto saveThenProcess = [&](Json event) -> Task<void> {
            // The event is a by-value parameter, so it lives in this coroutine's frame while the
            // save is awaited.
            auto saving = self->saveCheckpoint();
            co_await std::move(saving);
            process(event);
        };
        // Returns a task only when the event has to wait for a save. Other events are handled at
        // once, without suspending.
        auto sink = [&](Json& event) -> std::optional<Task<void>> {
            if (isRelayOutputEvent(relayEventType(event))) {
                if (!probe.latency.appFirstEventMs) {
                    probe.latency.appFirstEventMs = watch.elapsedMs();
                }
                // Set before the save below, so the checkpoint already records that the images
                // were sent.
                self->sentImages_ = true;
                // True for the first output only, since the phase changes here. The save then
                // carries "model_streaming", which marks the checkpoint as not resumable.
                if (self->phase_ == "model_pending") {
                    self->phase_ = "model_streaming";
                    return saveThenProcess(std::move(event));
                }
            }
            process(event);
            return std::nullopt;
        };
        auto streaming = self->link_.stream(body, watch, &probe, sink, run->cancel.token());
        co_await std::move(streaming);
        watch.stop();
        if (reader) {
            // The reader may still hold text back when the stream ends; without this flush the end
            // of the answer would be lost.
            if (const std::string held = reader->flush(); !held.empty()) {
                out.add(AiSegmentTextEvent{held});
            }
        }
        // A stream that ends without a completion event counts as failed. Throwing here keeps the
        // partial answer out of the message history.
        if (!completed) {
            throw CloudAiProviderException(kStreamIncompleteCode);
        }
        // Adds one entry per completed segment, so a missing verification event shows up as
        // unavailable instead of going unnoticed.
        if (self->model_.verifiable) {
            self->verifications_.push_back(
                verification.value_or(CloudResponseVerification::unavailable()));
        }
        self->clearPending();
        Json message = Json::object();
        message["role"] = "assistant";
        message["content"] = std::move(answer);
        // Reasoning is returned to the model only along with tool calls; for a plain answer it is
        // dropped.
        if (!toolCalls.empty() && !reasoning.empty()) {
            message["reasoning_content"] = reasoning;
        }
        if (!toolCalls.empty()) {
            message["tool_calls"] = toolCalls;
        }
        if (!segmentItems.empty()) {
            message["provider_items"] = segmentItems;
        }
        self->messages_.push_back(std::move(message));
        AiInferenceMetrics metrics;
        metrics.readTokens = inputTokens;
        metrics.generatedTokens = outputTokens;
        // With the first output at 400 ms and completion at 2400 ms, reading takes 400 ms and
        // generating 2000 ms. Without any output the elapsed time stands in, the difference is not
        // positive and generation is reported as 0.
        const std::int64_t firstOutput = firstOutputMs.value_or(watch.elapsedMs());
        metrics.readDurationMs = inputTokens < 1 ? 0 : firstOutput;
        const std::int64_t generating = doneMs - firstOutput;
        metrics.generationDurationMs = generating < 1 || outputTokens < 1 ? 0 : generating;
        // A segment with tool calls is never reported as incomplete, whatever the relay says.
        out.add(
            AiSegmentCompletionEvent{mayBeIncomplete && toolCalls.empty(), metrics, probe.latency});
    } catch (...) {
        out.addError(std::current_exception());
    }
    out.close();
}

}  // namespace kestrova::ai
