/*
 * Streams one cloud reply per generate call by running the shared tool loop over a
 * CloudToolLoopDriver. Nothing happens until the stream is listened to; runReply then checks the
 * request, opens a relay client, builds the driver and passes the loop's events on. Each reply has
 * its own Run holding the output stream, the cancellation source and the client, while the bridge
 * keeps handles to the latest reply so that stop can reach it. Billing amounts go to the database
 * beside the reply, and verification results go out through a callback.
 */
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"

#include <algorithm>

#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "db/query/database.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/runtime/models/model_text.h"
#include "services/backend/backend_settings.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::ai {

// State of one reply, shared by the stream callbacks and runReply. The client stays null until the
// request has passed its checks, so the cancel callback has to test it. Once finished is set, late
// status texts and cancels are ignored.
struct CloudAiBridge::Run {
    StreamController<LocalAiStreamEvent> out;
    std::shared_ptr<CancellationSource> cancel = std::make_shared<CancellationSource>();
    std::shared_ptr<PooledRelayClient> client;
    bool finished = false;
};

Task<void> addConversationCloudCost(std::shared_ptr<db::Database> database,
                                    std::string conversationId, std::int64_t amountNanoUsd) {
    const std::string conversation = trimmedText(conversationId);
    if (!database || conversation.empty()) {
        co_return;
    }
    // COALESCE lets a null cost count as zero: null plus 1500 gives 1500, and a further 500 gives
    // 2000. Without a matching assistant message MAX(id) is null, the comparison matches no row
    // and nothing is changed.
    auto updating = database->customUpdate(
        "UPDATE ai_chat_messages SET cloud_cost_nanousd = COALESCE(cloud_cost_nanousd, 0) + ? "
        "WHERE id = (SELECT MAX(id) FROM ai_chat_messages WHERE conversation_id = ? AND role = "
        "'assistant' AND deleted = 0)",
        {db::SqlValue(amountNanoUsd), db::SqlValue(conversation)},
        {db::TableUpdate{"ai_chat_messages", db::UpdateKind::update}});
    co_await std::move(updating);
}

std::shared_ptr<LocalAiBridge> cloudAiBridgeFor(
    std::string modelId, std::shared_ptr<db::Database> database,
    std::shared_ptr<CloudBillingReceipts> receipts,
    std::function<void(std::string, CloudResponseVerification)> onVerification) {
    const auto settings = backend::BackendSettings::fromEnvironment();
    CloudBridgeOptions options;
    options.modelId = std::move(modelId);
    options.relayUrl = cloudFunctionUri(settings.baseUrl);
    options.publicKey = settings.publicKey;
    options.accessToken = [](bool force) { return backend::freshSupabaseAccessTokenOrNull(force); };
    options.receipts = std::move(receipts);
    // The callback holds its own reference to the database, so an update still running does not
    // depend on the bridge staying alive.
    options.onBilling = [database](std::string conversation, std::int64_t amount) {
        // Not awaited: a failed update does not touch the reply.
        spawn(addConversationCloudCost(database, std::move(conversation), amount),
              "cloud cost update");
    };
    options.onVerification = std::move(onVerification);
    return std::make_shared<CloudAiBridge>(std::move(options));
}

// model_ is looked up from options_.modelId because the parameter has already been moved from.
// This relies on options_ being declared before model_ in the class.
CloudAiBridge::CloudAiBridge(CloudBridgeOptions options)
    : options_(std::move(options)), model_(cloudChatModelOrDefault(options_.modelId)) {
    // Defaults are written back into options_, so a bridge made by fresh() shares the same pool
    // and runner.
    if (!options_.pool) {
        options_.pool = relayConnections();
    }
    if (!options_.runner) {
        options_.runner = std::make_shared<AiToolLoopRunner>(options_.clock.loop);
    }
}

// Copies the options only: the new bridge starts with no active reply and no record of an earlier
// warm-up.
std::shared_ptr<LocalAiBridge> CloudAiBridge::fresh() {
    return std::make_shared<CloudAiBridge>(options_);
}

Task<void> CloudAiBridge::stop() {
    // The handles are cleared before use, so a second stop finds nothing to do. Cancelling comes
    // before closing, so that when the closed client makes a request fail, runReply already sees
    // the cancellation and ends without an error.
    if (auto cancel = std::exchange(activeCancel_, nullptr)) {
        cancel->cancel();
    }
    if (auto client = std::exchange(activeClient_, nullptr)) {
        client->close();
    }
    co_return;
}

void CloudAiBridge::prewarm() {
    const auto now = options_.clock.loop->now();
    // With a warm-up at 100 s, a call at 120 s is skipped and one at 130 s goes ahead. The time is
    // noted before the attempt starts, so a failed attempt also counts towards the wait.
    if (lastWarmUp_ && now - *lastWarmUp_ < std::chrono::seconds(30)) {
        return;
    }
    lastWarmUp_ = now;
    spawn(warmUp(std::make_shared<PooledRelayClient>(options_.pool), options_.relayUrl),
          "cloud warm-up");
}

Task<void> CloudAiBridge::warmUp(std::shared_ptr<PooledRelayClient> client, std::string url) {
    try {
        backend::HttpRequest request;
        request.method = "OPTIONS";
        request.url = url;
        auto sending = client->send(std::move(request));
        auto response = co_await std::move(sending);
        auto it = response.body.iterator();
        // The body is read to its end and discarded, since an HTTP/1.1 connection can serve
        // another request only after the response has been consumed.
        while (co_await it.moveNext()) {
        }
    } catch (...) {
        // A failed warm-up only means the first request opens its own connection.
    }
    client->close();
}

Stream<LocalAiStreamEvent> CloudAiBridge::generate(LocalAiGenerateRequest request) {
    auto run = std::make_shared<Run>();
    std::weak_ptr<Run> weak = run;
    // Capturing shared_from_this keeps the bridge alive for the whole reply, so the bridge must be
    // owned by a shared_ptr.
    run->out.setOnListen([self = shared_from_this(), run, request = std::move(request)]() mutable {
        spawn(runReply(self, run, std::move(request)), "cloud reply");
        // The callback owns the run and the run's stream owns the callback. Clearing it once the
        // reply has started breaks that cycle.
        run->out.setOnListen({});
    });
    // A weak reference avoids a second cycle between the run and its own stream. As in stop,
    // cancellation comes before closing the client.
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock(); r && !r->finished) {
            r->cancel->cancel();
            if (r->client) {
                r->client->close();
            }
        }
    });
    return run->out.stream();
}

Task<void> CloudAiBridge::runReply(std::shared_ptr<CloudAiBridge> self, std::shared_ptr<Run> run,
                                   LocalAiGenerateRequest request) {
    auto& out = run->out;
    const auto& model = self->model_;
    const std::string conversation = request.conversationId.value_or("");
    const auto publish = [&](CloudResponseVerification verification) {
        if (model.verifiable && self->options_.onVerification) {
            self->options_.onVerification(conversation, std::move(verification));
        }
    };
    // The three refusals below come before a client exists and before a pending verification is
    // published, so they need only close the stream.
    if (model.debugOnly) {
        out.addError(CloudAiDeniedException("AI_DEBUG_MODEL_REQUIRED"));
        out.close();
        co_return;
    }
    if (trimmedText(request.prompt).empty() && request.images.empty()) {
        out.add(LocalAiTextEvent{"No prompt was provided."});
        out.close();
        co_return;
    }
    if (request.resumeState && !isResumableCloudCheckpoint(*request.resumeState, model.modelKey)) {
        out.addError(std::logic_error(kCheckpointRefusedText));
        out.close();
        co_return;
    }
    run->client = std::make_shared<PooledRelayClient>(self->options_.pool);
    self->activeClient_ = run->client;
    publish(CloudResponseVerification::pending());
    self->activeCancel_ = run->cancel;
    // Handles are cleared only if they still belong to this reply. If reply B started while A was
    // running, the end of A must leave B's handles in place for stop.
    const auto forget = [&] {
        run->client->close();
        if (self->activeClient_ == run->client) {
            self->activeClient_.reset();
        }
        if (self->activeCancel_ == run->cancel) {
            self->activeCancel_.reset();
        }
    };
    std::string system = trimmedText(request.systemInstruction);
    if (request.decisions) {
        const std::string protocol = trimmedText(request.decisions->instructions());
        if (!protocol.empty()) {
            system += (system.empty() ? "" : "\n\n") + protocol;
        }
    }
    CloudRelayConfig relay;
    relay.client = run->client;
    relay.relayUrl = self->options_.relayUrl;
    relay.publicKey = self->options_.publicKey;
    relay.accessToken = self->options_.accessToken;
    relay.clock = self->options_.clock;
    relay.receipts = self->options_.receipts;
    relay.onBilling = self->options_.onBilling;
    std::weak_ptr<Run> weak = run;
    // Held weakly, so a status callback that outlives the reply neither keeps the run alive nor
    // writes to a finished stream.
    relay.onStatus = [weak](std::string status) {
        if (auto r = weak.lock(); r && !r->finished) {
            r->out.add(LocalAiStatusEvent{std::move(status)});
        }
    };
    std::shared_ptr<CloudToolLoopDriver> driver;
    try {
        driver = std::make_shared<CloudToolLoopDriver>(model, request, system, relay,
                                                       run->cancel->token());
    } catch (...) {
        // Pending has already been published, so this exit must replace it with unavailable as
        // well as report the error.
        forget();
        publish(CloudResponseVerification::unavailable());
        out.addError(std::current_exception());
        out.close();
        co_return;
    }
    std::shared_ptr<const AiFunctionSet> functions;
    if (request.functionSet) {
        functions = request.functionSet;
        // The function set is shared and const, so the budget that knows this driver's baseline
        // tokens and the model's context size goes into a copy.
        if (functions->budget) {
            functions = std::make_shared<const AiFunctionSet>(
                functions->withBudget(functions->budget->copyWith(driver->baselineInputTokens(),
                                                                  model.capacity.contextTokens)));
        }
    }
    AiToolLoopRunOptions loopOptions;
    loopOptions.resumeState = driver->runnerResumeState();
    // The loop's checkpoints pass through the driver, which adds its own messages and retry state
    // before they are saved.
    loopOptions.onCheckpoint = [driver](std::string phase, Json state) {
        return driver->checkpointRunner(std::move(phase), std::move(state));
    };
    std::exception_ptr failure;
    bool publishing = false;
    try {
        auto events = self->options_.runner->run(driver, functions,
                                                 std::clamp(request.maxContinuationRounds, 0, 8),
                                                 request.prompt, std::move(loopOptions));
        auto it = events.iterator();
        while (co_await it.moveNext(run->cancel->token())) {
            out.add(it.current());
        }
        // The end of the events does not prove success. After a cancellation no provider state is
        // sent, and verification is published as unavailable further down.
        if (!run->cancel->isCancelled()) {
            if (auto state = driver->providerStateJson()) {
                out.add(LocalAiProviderStateEvent{*state});
            }
            // Set before the call, so an exception from the callback does not lead to a second
            // publish as unavailable.
            publishing = true;
            publish(driver->verification());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Two things end a reply without an error: a cancelled source, whatever was thrown, and a
    // CloudGenerationCancelled raised while the source itself is not cancelled.
    bool quiet = run->cancel->isCancelled();
    if (failure && !quiet) {
        try {
            std::rethrow_exception(failure);
        } catch (const CloudGenerationCancelled&) {
            quiet = true;
        } catch (...) {
        }
    }
    if (!publishing) {
        publish(CloudResponseVerification::unavailable());
    }
    forget();
    run->finished = true;
    if (failure && !quiet) {
        out.addError(failure);
    }
    out.close();
}

}  // namespace kestrova::ai
