/*
 * Relays a model session's events to a listener through a coroutine that starts only when the
 * returned stream is listened to. generate packs all that the coroutine needs into a Relay, and
 * pump then forwards events, adds up metrics and turns exceptions into stream errors.
 * generateUtility is built on generate, so its usage lands in the same metrics and the same stop
 * flag ends it. The pipeline must be owned by a shared_ptr, because its methods call
 * shared_from_this.
 */
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"

#include <variant>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/run/ai_harness_checkpoint.h"

namespace kestrova::ai {
namespace {

// One relayed generation: started when listened to, owned by its own coroutine from then on.
struct Relay : std::enable_shared_from_this<Relay> {
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    std::shared_ptr<AiTurnService> service;
    AiTurnGenerateRequest request;
    // Points into the pipeline's own metrics_, so it is valid only while the pipeline member above
    // keeps that object alive.
    AiInferenceMetrics* metrics = nullptr;
    StreamController<LocalAiStreamEvent> controller;
    CancellationSource cancelled;
};

// Runs one generation to its end. Normal end, stop, cancellation and failure all fall through to
// the close at the bottom, so a listener is not left waiting.
Task<void> pump(std::shared_ptr<Relay> relay, std::function<bool()> isStopped) {
    try {
        // Checked before the resume test: a stopped pipeline gives an empty stream even for a
        // request that would otherwise be refused.
        if (!isStopped()) {
            if (relay->request.resumeState && !relay->service->supportsDurableRecovery()) {
                throw AiHarnessStateError(
                    "This model does not support durable execution recovery.");
            }
            StreamIterator<LocalAiStreamEvent> events(relay->service->generate(relay->request));
            const auto token = relay->cancelled.token();
            while (co_await events.moveNext(token)) {
                if (isStopped())
                    break;
                auto event = events.current();
                // The metrics are added before the event is handed on, and done points into event,
                // so this must come before the move below.
                if (const auto* done = std::get_if<LocalAiCompletionEvent>(&event)) {
                    *relay->metrics = relay->metrics->add(done->metrics);
                }
                relay->controller.add(std::move(event));
            }
        }
    } catch (const OperationCancelled&) {
        // A cancellation that came from the listener ends the stream quietly; one raised elsewhere
        // is reported as an error.
        if (!relay->cancelled.isCancelled())
            relay->controller.addError(std::current_exception());
    } catch (...) {
        relay->controller.addError(std::current_exception());
    }
    relay->controller.close();
}

}  // namespace

AiTurnGenerationPipeline::AiTurnGenerationPipeline(std::shared_ptr<AiTurnService> service,
                                                   std::string modelId)
    : service_(std::move(service)), modelId_(std::move(modelId)) {}

Stream<LocalAiStreamEvent> AiTurnGenerationPipeline::generate(AiTurnGenerateRequest request) {
    auto relay = std::make_shared<Relay>();
    relay->pipeline = shared_from_this();
    relay->service = service_;
    // Replaces whatever model the caller set, which is why generateUtility leaves the field empty.
    request.modelId = modelId_;
    relay->request = std::move(request);
    relay->metrics = &metrics_;
    const std::weak_ptr<Relay> weak = relay;
    const std::weak_ptr<AiTurnGenerationPipeline> owner = weak_from_this();
    // The callbacks are stored in the relay's own controller, so they hold it weakly; a strong
    // capture would make the relay own itself and never be freed.
    relay->controller.setOnListen([weak, owner] {
        if (const auto self = weak.lock()) {
            spawn(pump(self,
                       [owner] {
                           const auto pipeline = owner.lock();
                           return !pipeline || pipeline->stopped_;
                       }),
                  "AI turn generation");
        }
    });
    relay->controller.setOnCancel([weak] {
        if (const auto self = weak.lock())
            self->cancelled.cancel();
    });
    // The stream keeps the relay alive until it is listened to; then the pump holds it.
    return relay->controller.stream().map([relay](LocalAiStreamEvent event) { return event; });
}

Task<std::optional<std::string>> AiTurnGenerationPipeline::generateUtility(
    int maxOutputTokens, std::string prompt, std::string system,
    std::optional<int> maxContextTokens, std::optional<std::string> reasoningEffort) {
    // Holds the pipeline across the awaits below, even if the caller lets go of it meanwhile.
    auto self = shared_from_this();
    self->lastRoundDetail_.reset();
    if (self->stopped_)
        co_return std::nullopt;
    AiTurnGenerateRequest request;
    request.prompt = std::move(prompt);
    request.systemInstruction = std::move(system);
    request.temperature = 0.1;
    request.reasoning = false;
    request.reasoningEffort = std::move(reasoningEffort);
    request.executionProfile = AiExecutionProfile::grounded;
    request.maxContextTokens = maxContextTokens;
    request.maxOutputTokens = maxOutputTokens;
    request.maxContinuationRounds = 0;
    std::string buffer;
    StreamIterator<LocalAiStreamEvent> events(self->generate(std::move(request)));
    while (co_await events.moveNext()) {
        const auto& event = events.current();
        if (const auto* text = std::get_if<LocalAiTextEvent>(&event)) {
            buffer += text->text;
        } else if (const auto* activity = std::get_if<LocalAiToolActivityEvent>(&event);
                   activity && activity->activity.id.starts_with("round_")) {
            // Each later round overwrites the detail, so the last one reported remains.
            self->lastRoundDetail_ = activity->activity.details;
        }
    }
    // A stop during the loop ends the stream early, so the text gathered so far may be cut off and
    // is dropped.
    if (self->stopped_)
        co_return std::nullopt;
    const auto trimmed = text::jsTrim(buffer);
    if (trimmed.empty())
        co_return std::nullopt;
    co_return std::string(trimmed);
}

Task<void> AiTurnGenerationPipeline::stop() {
    auto self = shared_from_this();
    // Set before the await, so a running pump sees the flag at its next event and a new generation
    // ends at once while the service is still stopping.
    self->stopped_ = true;
    co_await self->service_->stop();
}

}  // namespace kestrova::ai
