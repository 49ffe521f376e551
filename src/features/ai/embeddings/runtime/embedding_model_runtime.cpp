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
    if (engine_) {
        spawn(engine_->dispose(), "search model engine disposal");
    }
}

Task<std::string> LlamaEmbeddingRuntime::load(std::string modelPath) {
    if (engine_) {
        co_await unload();
    }
    auto engine = co_await llama::LlamaEngine::start(runtime_);
    try {
        const llama::LlamaLoadedModel loaded =
            co_await engine->load({.path = modelPath,
                                   .contextTokens = options_.batchTokens,
                                   .gpuLayers = options_.gpuLayers,
                                   .batch = options_.batchTokens,
                                   .flashAttention = false,
                                   .sequences = options_.sequences,
                                   .embeddings = true});
        engine_ = std::move(engine);
        modelPath_ = std::move(modelPath);
        co_return loaded.device;
    } catch (...) {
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
        tokenizer_ = co_await EmbeddingTokenizer::spawn(
            {&runtime_, modelPath_, options_.maxTokens, options_.modelName});
    }
    co_return co_await tokenizer_->encodeAll(std::move(prompts));
}

Task<std::vector<std::vector<float>>> LlamaEmbeddingRuntime::embed(
    std::vector<std::vector<std::int32_t>> tokens) {
    if (!engine_) {
        throw std::runtime_error("The search model is not loaded.");
    }
    co_return co_await engine_->embed(std::move(tokens));
}

Task<void> LlamaEmbeddingRuntime::unload() {
    if (tokenizer_) {
        tokenizer_->close();
        tokenizer_.reset();
    }
    if (auto engine = std::move(engine_)) {
        co_await engine->dispose();
    }
}

}  // namespace kestrova::embeddings
