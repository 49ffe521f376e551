// LlamaEngine: the client of one llama.cpp worker thread. Operations run strictly one after
// another in the order they were called; each is sent to the worker as a request and its replies
// come back as typed results and events on the main loop. A failed operation never blocks the
// next one. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/async/task.h"
#include "kestro_llama/llama_runtime.h"
#include "kestro_llama/llama_types.h"
#include "kestro_llama/llama_worker_protocol.h"

namespace kestrova::llama {

class LlamaWorker;
class LlamaReplyRouter;

class LlamaEngine : public std::enable_shared_from_this<LlamaEngine> {
    struct Private {};

  public:
    // Fails with LlamaException "llama.cpp is not in this build." when the runtime's library is
    // not usable; otherwise waits for the backends, starts the worker and waits until it is up.
    static Task<std::shared_ptr<LlamaEngine>> start(LlamaRuntime& runtime = LlamaRuntime::shared());

    LlamaEngine(Private, std::shared_ptr<const LlamaApi> api);
    ~LlamaEngine();
    LlamaEngine(const LlamaEngine&) = delete;
    LlamaEngine& operator=(const LlamaEngine&) = delete;

    // Loads a model (replacing the one loaded); also kept as loadedModel().
    Task<LlamaLoadedModel> load(LlamaLoadOptions options);

    // Text events of whole characters, then exactly one done event; failures arrive as stream
    // errors. Cancelling the subscription cancels the generation.
    Stream<LlamaEvent> generate(LlamaPrompt prompt, int maxTokens, LlamaSampling sampling,
                                int sequence = 0);

    // Pooled, unit-length vectors, one per token list, in order; needs an embeddings load.
    Task<std::vector<std::vector<float>>> embed(std::vector<std::vector<int32_t>> tokens);

    // Tokens the loaded model makes of `text`.
    Task<int> countTokens(LlamaPrompt text);

    // Stops the running generation at its next check. A cancel made while a generation still
    // waits its turn is overwritten when that generation starts.
    void cancel();

    // Stops the worker; later operations fail with "The engine is disposed.". A second call does
    // nothing.
    Task<void> dispose();

    // The model of the last successful load; none while a load runs or after a failed one.
    const std::optional<LlamaLoadedModel>& loadedModel() const { return loaded_; }

  private:
    struct Turn {
        Completer<void> previous;
        Completer<void> mine;
    };
    struct Generation;

    static Task<std::shared_ptr<LlamaEngine>> startWith(bool available,
                                                        std::shared_ptr<const LlamaApi> api,
                                                        Task<void> backends);
    Turn enterQueue();
    void request(LlamaRequestBody body, std::function<void(LlamaReplyBody)> onReply);
    Task<LlamaReplyBody> requestFinal(LlamaRequestBody body);

    static Task<void> runLoad(std::shared_ptr<LlamaEngine> self, Turn turn,
                              LlamaLoadOptions options, Completer<LlamaLoadedModel> result);
    static Task<void> runCount(std::shared_ptr<LlamaEngine> self, Turn turn, LlamaPrompt text,
                               Completer<int> result);
    static Task<void> runEmbed(std::shared_ptr<LlamaEngine> self, Turn turn,
                               std::vector<std::vector<int32_t>> tokens,
                               Completer<std::vector<std::vector<float>>> result);
    static Task<void> runGenerate(std::shared_ptr<LlamaEngine> self, Turn turn,
                                  GenerateRequest request, std::shared_ptr<Generation> generation);
    static Task<void> runDispose(std::shared_ptr<LlamaEngine> self, Turn turn,
                                 Completer<void> result);

    std::shared_ptr<const LlamaApi> api_;
    std::shared_ptr<std::atomic<int32_t>> cancel_;
    std::shared_ptr<LlamaReplyRouter> router_;
    std::unique_ptr<LlamaWorker> worker_;
    uint64_t nextId_ = 0;
    Completer<void> tail_;
    bool disposed_ = false;
    std::optional<Completer<void>> disposal_;
    std::optional<LlamaLoadedModel> loaded_;
};

}  // namespace kestrova::llama
