// EmbeddingTokenizer: turns prompted texts into capped token id lists on a worker thread of its
// own, with the search model's own vocabulary (a vocabulary-only load of its GGUF file). The main
// side only queues requests and awaits their replies; begin and end ids come from the model.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "features/ai/embeddings/runtime/segmented_token_encoder.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::embeddings {

class EmbeddingTokenizer {
    struct Private {};

  public:
    struct Options {
        llama::LlamaRuntime* runtime = nullptr;
        std::string modelPath;
        int maxTokens = 512;
        std::string modelName;  // names the model in the load failure
    };

    // A ready tokenizer, or "<model name> tokenizer failed to load: <reason>".
    static Task<std::shared_ptr<EmbeddingTokenizer>> spawn(Options options);

    EmbeddingTokenizer(Private, Options options);
    // Closes and joins the worker (a request being worked finishes first).
    ~EmbeddingTokenizer();
    EmbeddingTokenizer(const EmbeddingTokenizer&) = delete;
    EmbeddingTokenizer& operator=(const EmbeddingTokenizer&) = delete;

    // One record per text, in order; "Tokenizer closed" after or during close().
    Task<std::vector<EmbeddingTokens>> encodeAll(std::vector<std::string> texts);
    // Fails what is pending and stops the worker; a second call does nothing.
    void close();

    std::size_t cachedSegments() const;

  private:
    using Reply = Completer<std::vector<EmbeddingTokens>>;
    struct Request {
        std::uint64_t id = 0;
        std::vector<std::string> texts;
    };
    void run(const std::stop_token& stop, std::shared_ptr<const llama::LlamaApi> api);
    void reply(std::uint64_t id, std::vector<EmbeddingTokens> records);
    void fail(std::uint64_t id, const std::string& message);

    Options options_;
    Completer<void> ready_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Request> requests_;
    std::map<std::uint64_t, Reply> pending_;
    std::uint64_t nextId_ = 0;
    bool closed_ = false;
    std::size_t cachedSegments_ = 0;
    std::jthread thread_;  // last: started once everything it uses exists
};

}  // namespace kestrova::embeddings
