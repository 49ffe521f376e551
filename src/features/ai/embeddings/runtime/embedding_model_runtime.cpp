/*
 * Runs one embedding engine and, beside it, a tokenizer for the same model file. load() must
 * succeed before tokenize() or embed(), which otherwise throw; the tokenizer is started by the
 * first tokenize() call. Both go together in unload(), so the tokenizer never outlives the model
 * whose path it was given.
 */
#include "features/ai/embeddings/runtime/embedding_model_runtime.h"

#include <stdexcept>

namespace kestrova::embeddings {

LlamaEmbeddingRuntime::LlamaEmbeddingRuntime(llama::LlamaRuntime& runtime,
                                             LlamaEmbeddingRuntimeOptions options)
    : runtime_(runtime), options_(std::move(options)) {}

LlamaEmbeddingRuntime::~LlamaEmbeddingRuntime() {
    if (tokenizer_) {
        tokenizer_->close();
    }
    // Dropping the engine stops and joins its worker (after the request in hand), which frees
    // the model; nothing is left waiting on a main loop that may not run again.
    engine_.reset();
}

Task<std::string> LlamaEmbeddingRuntime::load(std::string modelPath) {
    if (engine_) {
        // Also closes the tokenizer, which was started for the previous file's vocabulary.
        co_await unload();
    }
    auto starting = llama::LlamaEngine::start(runtime_);
    auto engine = co_await std::move(starting);
    try {
        // Named first: a temporary inside a co_await expression is not safe with this compiler.
        auto loading = engine->load({.path = modelPath,
                                     .contextTokens = options_.batchTokens,
                                     .gpuLayers = options_.gpuLayers,
                                     .batch = options_.batchTokens,
                                     .flashAttention = false,
                                     .sequences = options_.sequences,
                                     .embeddings = true});
        const llama::LlamaLoadedModel loaded = co_await std::move(loading);
        // Set only after the load has succeeded, so a failed one leaves the runtime unloaded and
        // the old path unused.
        engine_ = std::move(engine);
        modelPath_ = std::move(modelPath);
        co_return loaded.device;
    } catch (...) {
        // A catch block cannot co_await, so the disposal runs as a task of its own while the error
        // goes on to the caller.
        spawn(engine->dispose(), "search model engine disposal");
        throw;
    }
}

Task<std::vector<EmbeddingTokens>> LlamaEmbeddingRuntime::tokenize(
    std::vector<std::string> prompts) {
    if (!engine_) {
        throw std::runtime_error("The search model is not loaded.");
    }
    if (!tokenizer_) {
        auto spawning = EmbeddingTokenizer::spawn(
            {&runtime_, modelPath_, options_.maxTokens, options_.modelName});
        tokenizer_ = co_await std::move(spawning);
    }
    auto encoding = tokenizer_->encodeAll(std::move(prompts));
    co_return co_await std::move(encoding);
}

Task<std::vector<std::vector<float>>> LlamaEmbeddingRuntime::embed(
    std::vector<std::vector<std::int32_t>> tokens) {
    if (!engine_) {
        throw std::runtime_error("The search model is not loaded.");
    }
    auto embedding = engine_->embed(std::move(tokens));
    co_return co_await std::move(embedding);
}

Task<void> LlamaEmbeddingRuntime::unload() {
    if (tokenizer_) {
        tokenizer_->close();
        tokenizer_.reset();
    }
    // The member is emptied before the wait: a call that arrives during disposal finds no engine
    // and throws, and a second unload() has nothing left to dispose.
    if (auto engine = std::move(engine_)) {
        co_await engine->dispose();
    }
}

}  // namespace kestrova::embeddings
