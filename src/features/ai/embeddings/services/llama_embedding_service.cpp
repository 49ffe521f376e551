/*
 * Turns texts into vectors with a locally loaded model. embedTexts gets the model loaded through
 * isReady, then queues one batch that tokenizes and embeds; embedQuery is a batch of one. Loads,
 * batches and the background or memory-pressure unloads share runQueued, whose chain of completers
 * runs them one after another. The end of each queued operation is also the moment when a
 * background unload is considered. The loaded flag, the last path and the in-flight count tie
 * these steps together and have no lock, so they belong to the main thread.
 */
#include "features/ai/embeddings/services/llama_embedding_service.h"

#include <stdexcept>

#include "core/async/main_loop.h"
#include "core/log/debug_log.h"

namespace kestrova::embeddings {

using retrieval::AiEmbeddingResult;
using retrieval::AiEmbeddingTask;

// The query test comes first, so a query gets its head whatever it starts with: "tax" becomes
// "task: search result | query: tax". A document that already starts with "title: " is taken to
// carry its own head.
std::string embeddingPrompt(const std::string& text, AiEmbeddingTask task) {
    if (task == AiEmbeddingTask::retrievalQuery) {
        return kQueryHead + text;
    }
    // rfind with position 0 matches at the very start only, so "subtitle: x" still gets a head.
    if (text.rfind("title: ", 0) == 0) {
        return text;
    }
    return retrieval::documentHead(std::nullopt) + text;
}

namespace {

// The shared pointer is taken by value and so lives in the coroutine frame, which keeps the
// runtime alive until the unload ends.
Task<void> unloadQuietly(std::shared_ptr<EmbeddingModelRuntime> runtime) {
    try {
        auto unloading = runtime->unload();
        co_await std::move(unloading);
    } catch (...) {
        // Disposal ignores a failed unload.
    }
}

}  // namespace

LlamaEmbeddingService::LlamaEmbeddingService(std::unique_ptr<EmbeddingModelRuntime> runtime,
                                             Options options)
    : runtime_(std::move(runtime)), options_(std::move(options)), background_(options_.background) {
    // The tail starts out completed; otherwise the first operation would wait for a predecessor
    // that never existed.
    queueTail_.complete();
}

LlamaEmbeddingService::~LlamaEmbeddingService() {
    dispose();
}

const retrieval::AiEmbeddingSpace& LlamaEmbeddingService::space() const {
    return retrieval::currentEmbeddingSpace();
}

Task<retrieval::AiEmbeddingSpace> LlamaEmbeddingService::resolveSpace() {
    co_return retrieval::currentEmbeddingSpace();
}

// Each call waits for the completer it finds in queueTail_ and leaves its own there: with A, B and
// C queued, B waits for A and C for B. Reading and replacing the tail happen without a suspension
// between them, so two calls can't take the same predecessor. The self pointer keeps the service
// alive while the operation waits or runs.
Task<void> LlamaEmbeddingService::runQueued(std::function<Task<void>()> operation) {
    auto self = shared_from_this();
    Completer<void> previous = queueTail_;
    Completer<void> mine;
    queueTail_ = mine;
    // Counted from queueing on, not from the start of the work, so operations still waiting hold
    // off an unload too.
    ++inFlight_;
    std::exception_ptr error;
    try {
        auto before = previous.future();
        co_await std::move(before);
        // An operation never starts inside the call that queued it, so a caller can still
        // change its mind (come back to the foreground) before it runs.
        co_await onMain();
        auto running = operation();
        co_await std::move(running);
    } catch (...) {
        // Held back until the bookkeeping below is done: a failed operation must still release the
        // next one, or the queue would stand still for good.
        error = std::current_exception();
    }
    // Must drop before checkBackgroundUnload, which acts only at a count of zero.
    --inFlight_;
    mine.complete();
    checkBackgroundUnload();
    if (error) {
        std::rethrow_exception(error);
    }
}

// The listener hears changes only, and nothing once the service is disposed, though the flag
// itself is still kept up to date.
void LlamaEmbeddingService::markLoaded(bool value) {
    if (value == loaded_) {
        return;
    }
    loaded_ = value;
    if (!disposed_ && options_.onLoadedChanged) {
        options_.onLoadedChanged(value);
    }
}

Task<bool> LlamaEmbeddingService::isReady() {
    if (disposed_) {
        co_return false;
    }
    if (loaded_) {
        co_return true;
    }
    std::optional<std::string> path;
    if (options_.resolveModelPath) {
        auto resolving = options_.resolveModelPath();
        path = co_await std::move(resolving);
    }
    if (!path) {
        co_return false;
    }
    // The load lambda refers to this local, which stays alive because this coroutine awaits the
    // queued load before it returns.
    const std::string file = *path;
    std::function<Task<void>()> load = [this, &file]() -> Task<void> {
        // Tested again at the operation's turn: two callers can both find the model unloaded and
        // queue a load, and the second then has nothing left to do.
        if (loaded_ || disposed_) {
            co_return;
        }
        auto loading = runtime_->load(file);
        device_ = co_await std::move(loading);
        // Set only after a load succeeded, so that embedTexts can later reload this file without
        // resolving the path again.
        lastPath_ = file;
        markLoaded(true);
    };
    Task<void> queued = runQueued(std::move(load));
    co_await std::move(queued);
    // Reads the flag rather than assuming success, since a load whose turn came after disposal did
    // nothing.
    co_return loaded_;
}

Task<std::vector<AiEmbeddingResult>> LlamaEmbeddingService::embedTexts(
    std::vector<std::string> texts, AiEmbeddingTask task) {
    // Nothing to embed, so the model isn't loaded for it.
    if (texts.empty()) {
        co_return std::vector<AiEmbeddingResult>{};
    }
    auto self = shared_from_this();
    auto readiness = isReady();
    if (!co_await std::move(readiness)) {
        throw std::logic_error(options_.modelName + " is not installed or not supported here.");
    }
    std::vector<std::string> prompts;
    prompts.reserve(texts.size());
    for (const std::string& text : texts) {
        prompts.push_back(embeddingPrompt(text, task));
    }
    // Both are filled by the batch through references, so the batch has to be awaited before this
    // frame ends.
    std::vector<EmbeddingTokens> tokens;
    std::vector<std::vector<float>> vectors;
    std::function<Task<void>()> batch = [&]() -> Task<void> {
        if (!loaded_) {
            // Unloaded between the readiness test and this turn (background, memory pressure):
            // load the same file again rather than fail the batch.
            if (!lastPath_ || disposed_) {
                throw std::logic_error(options_.modelName +
                                       " is not installed or not supported here.");
            }
            auto loading = runtime_->load(*lastPath_);
            device_ = co_await std::move(loading);
            markLoaded(true);
        }
        auto tokenizing = runtime_->tokenize(std::move(prompts));
        tokens = co_await std::move(tokenizing);
        std::vector<std::vector<std::int32_t>> ids;
        ids.reserve(tokens.size());
        for (const EmbeddingTokens& t : tokens) {
            ids.push_back(t.ids);
        }
        auto embedding = runtime_->embed(std::move(ids));
        vectors = co_await std::move(embedding);
    };
    Task<void> queued = runQueued(std::move(batch));
    co_await std::move(queued);
    // Results are paired with texts by index, so the counts must agree first: two vectors for
    // three texts throw here instead of reading past the end.
    if (vectors.size() != texts.size() || tokens.size() != texts.size()) {
        throw std::logic_error(options_.modelName + " returned " + std::to_string(vectors.size()) +
                               " vectors for " + std::to_string(texts.size()) + " texts.");
    }
    std::vector<AiEmbeddingResult> results;
    results.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        results.push_back(AiEmbeddingResult{std::move(vectors[i]), tokens[i].tokenCount,
                                            tokens[i].keptCharacters, tokens[i].truncated});
    }
    co_return results;
}

// The task argument is ignored: the text is embedded as a retrieval query in any case.
Task<std::vector<float>> LlamaEmbeddingService::embedQuery(std::string text,
                                                           AiEmbeddingTask /*task*/) {
    std::vector<std::string> one;
    one.push_back(std::move(text));
    auto embedding = embedTexts(std::move(one), AiEmbeddingTask::retrievalQuery);
    auto results = co_await std::move(embedding);
    if (results.empty()) {
        co_return std::vector<float>{};
    }
    co_return std::move(results.front().vector);
}

void LlamaEmbeddingService::setBackground(bool value) {
    if (value == background_) {
        return;
    }
    background_ = value;
    checkBackgroundUnload();
}

// With three batches queued, the ends of the first two see counts of 2 and 1 and leave the model
// loaded; the third sees 0 and queues the unload.
void LlamaEmbeddingService::checkBackgroundUnload() {
    if (!disposed_ && background_ && loaded_ && inFlight_ < 1) {
        // Skipped when the app came back before the unload's turn.
        queueUnload([this] { return !disposed_ && !background_; });
    }
}

// While work is queued or running the request is dropped, not postponed. The skip test is
// constantly false, so the model goes even in the foreground, and the next embedTexts loads it
// again.
void LlamaEmbeddingService::releaseUnderMemoryPressure() {
    if (!disposed_ && loaded_ && inFlight_ < 1) {
        queueUnload([] { return false; });
    }
}

// Both loaded_ and skip are tested when the unload's turn comes, not when it is queued, because
// either may have changed by then.
void LlamaEmbeddingService::queueUnload(std::function<bool()> skip) {
    std::function<Task<void>()> unload = [this, skip]() -> Task<void> {
        if (!loaded_ || skip()) {
            co_return;
        }
        try {
            auto unloading = runtime_->unload();
            co_await std::move(unloading);
            markLoaded(false);
        } catch (const std::exception& e) {
            debugLog(options_.modelName + " unload failed: ", "SEARCH_MODEL", e.what());
        }
    };
    Task<void> queued = runQueued(std::move(unload));
    spawn(std::move(queued), "search model unload");
}

// Clearing loaded_ makes an unload still waiting in the queue return without doing anything. The
// unload here bypasses runQueued, whose shared_from_this would throw when the destructor is the
// caller.
void LlamaEmbeddingService::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (loaded_) {
        loaded_ = false;  // not told: nobody listens any more
        // The runtime outlives the service until its unload is done; errors do not matter here.
        spawn(unloadQuietly(runtime_), "search model disposal");
    }
}

}  // namespace kestrova::embeddings
