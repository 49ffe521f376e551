#include "features/ai/embeddings/services/llama_embedding_service.h"

#include <cstdio>
#include <stdexcept>

namespace kestrova::embeddings {

using retrieval::AiEmbeddingResult;
using retrieval::AiEmbeddingTask;

std::string embeddingPrompt(const std::string& text, AiEmbeddingTask task) {
    if (task == AiEmbeddingTask::retrievalQuery) {
        return kQueryHead + text;
    }
    if (text.rfind("title: ", 0) == 0) {
        return text;
    }
    return retrieval::documentHead(std::nullopt) + text;
}

namespace {

Task<void> unloadQuietly(std::shared_ptr<EmbeddingModelRuntime> runtime) {
    try {
        co_await runtime->unload();
    } catch (...) {
        // Disposal ignores a failed unload.
    }
}

}  // namespace

LlamaEmbeddingService::LlamaEmbeddingService(std::unique_ptr<EmbeddingModelRuntime> runtime,
                                             Options options)
    : runtime_(std::move(runtime)), options_(std::move(options)), background_(options_.background) {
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

Task<void> LlamaEmbeddingService::runQueued(std::function<Task<void>()> operation) {
    auto self = shared_from_this();
    Completer<void> previous = queueTail_;
    Completer<void> mine;
    queueTail_ = mine;
    ++inFlight_;
    std::exception_ptr error;
    try {
        co_await previous.future();
        co_await operation();
    } catch (...) {
        error = std::current_exception();
    }
    --inFlight_;
    mine.complete();
    checkBackgroundUnload();
    if (error) {
        std::rethrow_exception(error);
    }
}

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
        path = co_await options_.resolveModelPath();
    }
    if (!path) {
        co_return false;
    }
    co_await runQueued([this, file = *path]() -> Task<void> {
        if (loaded_ || disposed_) {
            co_return;
        }
        device_ = co_await runtime_->load(file);
        markLoaded(true);
    });
    co_return loaded_;
}

Task<std::vector<AiEmbeddingResult>> LlamaEmbeddingService::embedTexts(
    std::vector<std::string> texts, AiEmbeddingTask task) {
    if (texts.empty()) {
        co_return std::vector<AiEmbeddingResult>{};
    }
    auto self = shared_from_this();
    if (!co_await isReady()) {
        throw std::logic_error(options_.modelName + " is not installed or not supported here.");
    }
    std::vector<std::string> prompts;
    prompts.reserve(texts.size());
    for (const std::string& text : texts) {
        prompts.push_back(embeddingPrompt(text, task));
    }
    std::vector<EmbeddingTokens> tokens;
    std::vector<std::vector<float>> vectors;
    co_await runQueued([&]() -> Task<void> {
        if (!loaded_) {
            throw std::logic_error(options_.modelName + " is not installed or not supported here.");
        }
        tokens = co_await runtime_->tokenize(std::move(prompts));
        std::vector<std::vector<std::int32_t>> ids;
        ids.reserve(tokens.size());
        for (const EmbeddingTokens& t : tokens) {
            ids.push_back(t.ids);
        }
        vectors = co_await runtime_->embed(std::move(ids));
    });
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

Task<std::vector<float>> LlamaEmbeddingService::embedQuery(std::string text,
                                                           AiEmbeddingTask /*task*/) {
    std::vector<std::string> one;
    one.push_back(std::move(text));
    auto results = co_await embedTexts(std::move(one), AiEmbeddingTask::retrievalQuery);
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

void LlamaEmbeddingService::checkBackgroundUnload() {
    if (!disposed_ && background_ && loaded_ && inFlight_ < 1) {
        // Skipped when the app came back before the unload's turn.
        queueUnload([this] { return !disposed_ && !background_; });
    }
}

void LlamaEmbeddingService::releaseUnderMemoryPressure() {
    if (!disposed_ && loaded_ && inFlight_ < 1) {
        queueUnload([] { return false; });
    }
}

void LlamaEmbeddingService::queueUnload(std::function<bool()> skip) {
    std::function<Task<void>()> unload = [this, skip]() -> Task<void> {
        if (!loaded_ || skip()) {
            co_return;
        }
        try {
            co_await runtime_->unload();
            markLoaded(false);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s unload failed: %s\n", options_.modelName.c_str(), e.what());
        }
    };
    Task<void> queued = runQueued(std::move(unload));
    spawn(std::move(queued), "search model unload");
}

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
