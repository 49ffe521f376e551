// What the search-model service needs of a runtime: load a model file, tokenize prompts with its
// vocabulary, embed token lists, unload. LlamaEmbeddingRuntime is the llama.cpp one: an engine of
// its own (so indexing never evicts the chat model) and the tokenizer worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/embeddings/runtime/embedding_tokenizer.h"
#include "kestro_llama/llama_engine.h"

namespace kestrova::embeddings {

class EmbeddingModelRuntime {
  public:
    virtual ~EmbeddingModelRuntime() = default;
    // Loads the file; answers where it runs ("gpu" or "cpu").
    virtual Task<std::string> load(std::string modelPath) = 0;
    virtual Task<std::vector<EmbeddingTokens>> tokenize(std::vector<std::string> prompts) = 0;
    virtual Task<std::vector<std::vector<float>>> embed(
        std::vector<std::vector<std::int32_t>> tokens) = 0;
    // Frees the model and the tokenizer; the next load starts both again.
    virtual Task<void> unload() = 0;
};

struct LlamaEmbeddingRuntimeOptions {
    std::string modelName;
    int maxTokens = 512;
    // Tokens of one decode (every text is at most maxTokens). Packed texts attend over the whole
    // decode, masked, so a larger one costs more than it saves.
    int batchTokens = 2048;
    int sequences = 64;  // texts of one decode at most
    int gpuLayers = 999;
};

class LlamaEmbeddingRuntime final : public EmbeddingModelRuntime {
  public:
    LlamaEmbeddingRuntime(llama::LlamaRuntime& runtime, LlamaEmbeddingRuntimeOptions options);
    ~LlamaEmbeddingRuntime() override;

    Task<std::string> load(std::string modelPath) override;
    Task<std::vector<EmbeddingTokens>> tokenize(std::vector<std::string> prompts) override;
    Task<std::vector<std::vector<float>>> embed(
        std::vector<std::vector<std::int32_t>> tokens) override;
    Task<void> unload() override;

  private:
    llama::LlamaRuntime& runtime_;
    LlamaEmbeddingRuntimeOptions options_;
    std::string modelPath_;
    std::shared_ptr<llama::LlamaEngine> engine_;
    std::shared_ptr<EmbeddingTokenizer> tokenizer_;
};

}  // namespace kestrova::embeddings
