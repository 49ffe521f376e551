/*
 * Runs a llama.cpp vocabulary on one worker thread and hands token lists back to coroutines. A
 * caller files a completer in pending_ under a fresh id, queues the texts under that id and
 * awaits; the worker takes requests in order and completes the matching entry. The queue, the
 * pending map, the closed flag and the published cache count are shared under mutex_, while the
 * model and encoder stay local to run(). Whoever takes an entry out of pending_ completes it, so a
 * request gets one answer even when close() races with the worker.
 */
#include "features/ai/embeddings/runtime/embedding_tokenizer.h"

#include <stdexcept>

namespace kestrova::embeddings {
namespace {

constexpr const char* kClosed = "Tokenizer closed";

// Keeps a share of the API table, so modelFree can still be called when the model is released.
struct ModelDeleter {
    std::shared_ptr<const llama::LlamaApi> api;
    void operator()(llama_model* model) const { api->modelFree(model); }
};

std::vector<std::int32_t> tokenizeSegment(const llama::LlamaApi& api, const llama_vocab* vocab,
                                          std::string_view text) {
    const auto bytes = static_cast<std::int32_t>(text.size());
    // One slot per byte plus 16 is the first guess. llama.cpp answers a buffer that is too small
    // with the negated count it needs: a 5-byte segment starts with 21 slots, and a result of -30
    // leads to a second call with 30.
    std::vector<llama_token> tokens(text.size() + 16);
    // Plain text only: nothing a note says may become a control token.
    std::int32_t n = api.tokenize(vocab, text.data(), bytes, tokens.data(),
                                  static_cast<std::int32_t>(tokens.size()), false, false);
    if (n < 0) {
        tokens.resize(static_cast<std::size_t>(-n));
        n = api.tokenize(vocab, text.data(), bytes, tokens.data(),
                         static_cast<std::int32_t>(tokens.size()), false, false);
    }
    if (n < 0) {
        throw std::runtime_error("llama.cpp could not tokenize a segment");
    }
    tokens.resize(static_cast<std::size_t>(n));
    return {tokens.begin(), tokens.end()};
}

}  // namespace

Task<std::shared_ptr<EmbeddingTokenizer>> EmbeddingTokenizer::spawn(Options options) {
    // The pointer and the error prefix are taken here because options is moved into the tokenizer
    // further down.
    llama::LlamaRuntime* runtime = options.runtime;
    const std::string prefix = options.modelName + " tokenizer failed to load: ";
    if (runtime == nullptr || !runtime->available()) {
        throw std::runtime_error(prefix + "llama.cpp is not in this build.");
    }
    auto backends = runtime->ensureBackends();
    co_await std::move(backends);
    auto tokenizer = std::make_shared<EmbeddingTokenizer>(Private{}, std::move(options));
    try {
        auto ready = tokenizer->ready_.future();
        co_await std::move(ready);
    } catch (const std::exception& e) {
        tokenizer->close();
        throw std::runtime_error(prefix + e.what());
    }
    co_return tokenizer;
}

// The api comes from options_, not from the moved-from parameter, which works because options_ is
// declared before thread_. It also relies on the null check in spawn().
EmbeddingTokenizer::EmbeddingTokenizer(Private, Options options)
    : options_(std::move(options)),
      thread_(
          [this, api = options_.runtime->api()](const std::stop_token& stop) { run(stop, api); }) {}

EmbeddingTokenizer::~EmbeddingTokenizer() {
    close();
}

void EmbeddingTokenizer::close() {
    std::map<std::uint64_t, Reply> failing;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
        // Taking the whole map under the lock leaves reply() and fail() nothing to find, so a late
        // result is dropped. The completers are then failed outside the lock, so code they resume
        // can call back in without deadlocking on mutex_.
        failing.swap(pending_);
        requests_.clear();
    }
    thread_.request_stop();
    wake_.notify_all();
    for (auto& [id, reply] : failing) {
        reply.completeError(std::make_exception_ptr(std::runtime_error(kClosed)));
    }
}

std::size_t EmbeddingTokenizer::cachedSegments() const {
    std::lock_guard lock(mutex_);
    return cachedSegments_;
}

Task<std::vector<EmbeddingTokens>> EmbeddingTokenizer::encodeAll(std::vector<std::string> texts) {
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            throw std::runtime_error(kClosed);
        }
        const std::uint64_t id = nextId_++;
        // Filed in the same locked section as the queue entry, so the worker cannot answer an id
        // that is not there yet. The map holds a copy of the completer, and the future below comes
        // from the local one, so both must share one result, even one set before the future is
        // taken.
        pending_.emplace(id, reply);
        requests_.push_back(Request{id, std::move(texts)});
    }
    wake_.notify_one();
    auto answer = reply.future();
    co_return co_await std::move(answer);
}

void EmbeddingTokenizer::reply(std::uint64_t id, std::vector<EmbeddingTokens> records) {
    std::optional<Reply> target;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = pending_.find(id); found != pending_.end()) {
            target = found->second;
            pending_.erase(found);
        }
    }
    if (target) {  // a reply nobody waits for any more is dropped
        target->complete(std::move(records));
    }
}

void EmbeddingTokenizer::fail(std::uint64_t id, const std::string& message) {
    std::optional<Reply> target;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = pending_.find(id); found != pending_.end()) {
            target = found->second;
            pending_.erase(found);
        }
    }
    if (target) {
        target->completeError(std::make_exception_ptr(std::runtime_error(message)));
    }
}

void EmbeddingTokenizer::run(const std::stop_token& stop,
                             std::shared_ptr<const llama::LlamaApi> api) {
    llama_model_params params = api->modelDefaultParams();
    params.vocab_only = true;
    params.n_gpu_layers = 0;
    // The model belongs to this stack frame and is freed on the worker when run() returns, after
    // the encoder that uses its vocabulary, since that is declared later.
    std::unique_ptr<llama_model, ModelDeleter> model(
        api->modelLoadFromFile(options_.modelPath.c_str(), params), ModelDeleter{api});
    if (!model) {
        ready_.completeError(std::make_exception_ptr(
            std::runtime_error("llama.cpp could not read " + options_.modelPath)));
        return;
    }
    const llama_vocab* vocab = api->modelGetVocab(model.get());
    const std::int32_t beginId = api->vocabBos(vocab);
    const std::int32_t endId = api->vocabEos(vocab);
    SegmentedTokenEncoder encoder(
        [&api, vocab](std::string_view segment) { return tokenizeSegment(*api, vocab, segment); });
    ready_.complete();
    while (true) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            // The wait ends on a request or on a stop, and gives false only when the queue is
            // empty at a stop; close() empties the queue first for that reason.
            if (!wake_.wait(lock, stop, [this] { return !requests_.empty(); })) {
                return;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        try {
            std::vector<EmbeddingTokens> records;
            records.reserve(request.texts.size());
            for (const std::string& text : request.texts) {
                // Checked between texts, so closing waits for at most the text in hand. Leaving
                // without a reply is fine: close() took the completer before it asked for the
                // stop.
                if (stop.stop_requested()) {
                    return;
                }
                records.push_back(
                    tokenizeCapped(encoder, text, options_.maxTokens, beginId, endId));
            }
            {
                std::lock_guard lock(mutex_);
                // The encoder is not locked, so its count is copied out for cachedSegments(). This
                // happens before the reply, so a caller that has its answer sees the new figure.
                cachedSegments_ = encoder.cachedSegments();
            }
            reply(request.id, std::move(records));
        } catch (const std::exception& e) {
            fail(request.id, e.what());  // the worker goes on serving
        }
    }
}

}  // namespace kestrova::embeddings
