// Everything llama.cpp of one worker: model, context, vocabulary, batch, and for each KV-cache
// sequence the tokens the cache holds, so a new prompt evaluates only what no sequence has yet.
// Used on the worker thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestro_llama/llama_api.h"
#include "kestro_llama/llama_worker_protocol.h"

namespace kestrova::llama {

// A failure of the worker's own checks; replied as "Bad state: <message>".
class LlamaStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LlamaModelState {
  public:
    LlamaModelState(std::shared_ptr<const LlamaApi> api,
                    std::shared_ptr<std::atomic<int32_t>> cancelFlag);
    ~LlamaModelState();
    LlamaModelState(const LlamaModelState&) = delete;
    LlamaModelState& operator=(const LlamaModelState&) = delete;

    LoadedReply load(const LoadRequest& request);
    void unload();
    int count(const LlamaPrompt& text);
    // Needs a model loaded with embeddings on. Texts are packed as sequences into as few decodes
    // as the batch allows; an empty token list gives an empty vector.
    EmbedReply embed(const EmbedRequest& request);
    // Streams pieces of whole characters through `onPiece`, then returns the summary.
    DoneReply generate(const GenerateRequest& request,
                       const std::function<void(std::string)>& onPiece);

    // What the KV cache holds per sequence (for diagnostics and tests).
    const std::vector<std::vector<llama_token>>& sequenceCaches() const { return caches_; }

  private:
    std::vector<llama_token> tokenize(const LlamaPrompt& prompt) const;
    void decode(const llama_token* tokens, int count, int sequence);
    int reusePrefix(const std::vector<llama_token>& prompt, int sequence);
    bool cancelled() const;
    llama_context* createContext(const LoadRequest& request, enum llama_pooling_type pooling);
    void embedPacked(const std::vector<const std::vector<int32_t>*>& texts,
                     std::vector<std::vector<float>*>& out);

    std::shared_ptr<const LlamaApi> api_;
    std::shared_ptr<std::atomic<int32_t>> cancel_;
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
    const llama_vocab* vocab_ = nullptr;
    int window_ = 0;
    int threads_ = 0;
    int batchSize_ = 512;
    bool embeddings_ = false;
    int sequenceLimit_ = 1;
    int embeddingLength_ = 0;
    std::unique_ptr<llama_batch> batch_;
    std::vector<std::vector<llama_token>> caches_{1};
};

}  // namespace kestrova::llama
