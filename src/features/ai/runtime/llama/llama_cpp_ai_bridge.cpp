/*
 * Turns one request into a stream of reply events. Work begins when the stream gets its listener:
 * the spawned runRequest resolves model and format, acquires the engine from the host, relays what
 * the tool loop emits, then releases the host and closes the stream. Two signals can end it early:
 * the flag that stop() sets, shared by the runs of one bridge, and the run's own cancellation
 * source, fired when the listener cancels. Both are checked again after loading, since either can
 * change while the coroutine is suspended.
 */
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"

#include <algorithm>
#include <chrono>

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "core/async/worker_pool.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_token_estimator.h"
#include "features/ai/local/formats/k2_horizon_chat_format.h"
#include "features/ai/local/formats/minicpm5_chat_format.h"
#include "features/ai/runtime/llama/llama_cpp_tool_loop_driver.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/runtime_notes.h"
#include "kestro_llama/gguf_header.h"
#include "kestro_llama/llama_exception.h"

namespace kestrova::ai {

// State of a single reply, shared between the stream callbacks and the runRequest coroutine so
// that it lives as long as either needs it.
struct LlamaCppAiBridge::Run {
    StreamController<LocalAiStreamEvent> out;
    CancellationSource cancel;
};

// Gives null for a model without a format, which runRequest reports as an error before anything is
// loaded.
std::shared_ptr<const AiChatFormat> chatFormatFor(LocalChatFormatKind kind) {
    switch (kind) {
        case LocalChatFormatKind::miniCpm5:
            return std::make_shared<MiniCpm5ChatFormat>();
        case LocalChatFormatKind::k2Horizon:
            return std::make_shared<K2HorizonChatFormat>();
        case LocalChatFormatKind::none:
            break;
    }
    return nullptr;
}

// An exact 0.7 counts as "not chosen". With a model value of 1.0 and a non-thinking value of 0.6,
// a request of 0.7 gives 1.0 when thinking and 0.6 when not, while 0.5 stays 0.5. Without
// model.temperature the request wins, even if a non-thinking value is set.
double llamaTemperatureFor(const LocalChatModel& model, double requested, bool thinking) {
    if (requested != 0.7 || !model.temperature) {
        return requested;
    }
    if (!thinking && model.nonThinkingTemperature) {
        return *model.nonThinkingTemperature;
    }
    return *model.temperature;
}

Stream<LocalAiStreamEvent> LlamaCppAiBridge::generate(LocalAiGenerateRequest request) {
    auto run = std::make_shared<Run>();
    std::weak_ptr<Run> weak = run;
    // The strong capture keeps the run alive between this call's return and the first listen. Deps
    // and request are moved out when the callback fires, so it can serve one listen only.
    run->out.setOnListen(
        [deps = deps_, cancelled = cancelled_, run, request = std::move(request)]() mutable {
            spawn(runRequest(std::move(deps), std::move(cancelled), run, std::move(request)),
                  "llama.cpp reply");
            run->out.setOnListen({});  // the reply owns the run from here
        });
    // Held weakly, because the controller that stores this callback is itself part of the run; a
    // strong capture would make the run own itself.
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

// The flag makes a running runRequest leave its event loop, or skip generation if it is still
// loading. It stays set until the next request passes its first checks and clears it.
Task<void> LlamaCppAiBridge::stop() {
    *cancelled_ = true;
    deps_.host->cancel();
    co_return;
}

namespace {

// Only the contents of the history are counted here, without their roles; functions is null when
// the request offers no tools.
int promptEstimate(const LocalAiGenerateRequest& request, const AiFunctionSet* functions) {
    AiPromptEstimateInput input{request.systemInstruction, std::nullopt, request.prompt, {}};
    for (const auto& message : request.history) {
        input.historyContents.push_back(message.content);
    }
    return estimateLlamaCppPromptTokens(input, functions);
}

// The file may have changed since its state was last checked: one that cannot be a model is
// refused before llama.cpp is handed it, with the text of a model that failed its check.
Task<void> refuseDamagedModelFile(std::filesystem::path path, LocalChatModel model,
                                  std::function<void(const std::string&)> damaged) {
    // Reading the file blocks, so it is done on a worker while this coroutine waits.
    auto reading = runOnWorker([path] { return llama::checkGgufHeaderOfFile(path); });
    const llama::GgufHeaderCheck header = co_await std::move(reading);
    if (header.ok()) {
        co_return;
    }
    if (damaged) {
        damaged(model.id);
    }
    throw LocalModelUnavailableException(model, LocalModelIntegrityStatus::corrupted);
}

// A file whose start passed for a model's but that llama.cpp would not load (the rest of it
// damaged) is a damaged file too, not a reply that failed: its download is offered again.
Task<LlamaRuntimeHost::Acquired> acquireModel(const LlamaCppBridgeDeps& deps,
                                              std::filesystem::path path, LocalChatModel model,
                                              int window) {
    // A catch block cannot contain co_await, so the handler only notes the failure and the refusal
    // is recorded after it.
    bool refused = false;
    std::exception_ptr failure;
    try {
        auto acquire = deps.host->acquire(path.string(), window,
                                          [path, model, damaged = deps.modelFileDamaged] {
                                              return refuseDamagedModelFile(path, model, damaged);
                                          });
        co_return co_await std::move(acquire);
    } catch (const llama::LlamaException& error) {
        refused = llama::isModelFileRefused(error);
        failure = std::current_exception();
    }
    // Without the callback, or when it answers false, the original exception goes on unchanged
    // with its own type.
    if (refused && deps.modelLoadRefused) {
        auto recording = deps.modelLoadRefused(model.id);
        if (co_await std::move(recording)) {
            throw LocalModelUnavailableException(model, LocalModelIntegrityStatus::corrupted);
        }
    }
    std::rethrow_exception(failure);
}

}  // namespace

// Static and given its arguments by value, so a reply under way does not depend on the bridge
// object that started it. Failures become a stream error rather than leaving the coroutine.
Task<void> LlamaCppAiBridge::runRequest(LlamaCppBridgeDeps deps, std::shared_ptr<bool> cancelled,
                                        std::shared_ptr<Run> run, LocalAiGenerateRequest request) {
    auto& out = run->out;
    bool acquired = false;
    try {
        const LocalChatModel model = chatModelForId(request.modelId);
        const auto format = chatFormatFor(model.chatFormat);
        if (!format) {
            throw std::runtime_error(model.displayName + " has no chat format.");
        }
        if (trimmedText(request.prompt).empty()) {
            throw std::runtime_error("The prompt was empty.");
        }
        *cancelled = false;
        // The window planner is optional and falls back to the catalogue value; the path lookup,
        // host and runner are used without a check and must be set.
        const int window =
            deps.contextTokensFor ? deps.contextTokensFor(model) : model.contextTokens;
        const auto path = deps.modelPathFor(model);
        if (!*cancelled && !run->cancel.token().isCancelled()) {
            const auto started = std::chrono::steady_clock::now();
            auto acquire = acquireModel(deps, path, model, window);
            const auto held = co_await std::move(acquire);
            // Set only once the hold exists: if acquiring throws, the release at the end must not
            // give back a hold that was never taken.
            acquired = true;
            const auto loadMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
            if (!*cancelled && !run->cancel.token().isCancelled()) {
                std::shared_ptr<const AiFunctionSet> functions;
                std::vector<AiFunctionDefinition> tools;
                // A registry with no definitions is treated like no function set at all, so the
                // estimate, the driver and the runner agree that there are no tools.
                if (request.functionSet && request.functionSet->registry &&
                    !request.functionSet->registry->definitions().empty()) {
                    functions = request.functionSet;
                    tools = functions->registry->definitions();
                }
                const int estimate = promptEstimate(request, functions.get());
                const int outputLimit = request.maxOutputTokens;
                const double temperature =
                    llamaTemperatureFor(model, request.temperature, request.reasoning);
                if (functions && functions->budget) {
                    const int loadedWindow = held.model.contextTokens;
                    // The fraction times the window comes to 24576 until the 0.85 cap applies: a
                    // window of 32768 gives 0.75, while 16384 would give 1.5 and is held to 0.85.
                    // The max avoids a division by zero. The window is the one actually loaded,
                    // which need not equal the one asked for.
                    const double fraction = std::min(24576.0 / std::max(loadedWindow, 1), 0.85);
                    functions = std::make_shared<const AiFunctionSet>(
                        functions->withBudget(functions->budget->copyWith(
                            estimate + outputLimit, loadedWindow, outputLimit, fraction)));
                }
                LlamaWindowNoteInput note;
                note.format = model.chatFormat;
                // When the engine was already loaded, the elapsed time is no load time, so it is
                // left out.
                if (held.loadedNow) {
                    note.loadMs = loadMs;
                }
                note.loaded = held.model;
                note.displayName = model.displayName;
                note.promptEstimate = estimate;
                note.temperature = temperature;
                note.reasoning = request.reasoning;
                note.historyMessages = static_cast<int>(request.history.size());
                note.tools = static_cast<int>(tools.size());
                out.add(LocalAiToolActivityEvent{llamaWindowActivity(note)});

                auto driver = std::make_shared<LlamaCppToolLoopDriver>(
                    held.engine, format, outputLimit, request, functions, temperature);
                // Out-of-range round counts are pulled in rather than refused: -1 becomes 0 and 40
                // becomes 16.
                auto events = deps.runner->run(driver, functions,
                                               std::clamp(request.maxContinuationRounds, 0, 16),
                                               request.prompt);
                auto it = events.iterator();
                bool ended = true;
                while (co_await it.moveNext(run->cancel.token())) {
                    if (*cancelled) {
                        ended = false;
                        break;
                    }
                    out.add(it.current());
                }
                // Sent last, since the driver adds its prompt reads as generations finish; a
                // stopped reply gets no such note.
                if (ended && !*cancelled && !driver->promptReads().empty()) {
                    out.add(
                        LocalAiToolActivityEvent{llamaPromptReadActivity(driver->promptReads())});
                }
            }
        }
    } catch (const OperationCancelled&) {
        // The listener went away; nothing more to send.
    } catch (...) {
        out.addError(std::current_exception());
    }
    // By now the inner scopes have ended, so this coroutine's own engine, driver and iterator are
    // gone before the host is released. The release also comes before the close, so it has
    // happened when the listener sees the end.
    if (acquired) {
        deps.host->release();
    }
    out.close();
}

}  // namespace kestrova::ai
