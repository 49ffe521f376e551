// LlamaEmbeddingService: the search-model embedding service. It adds the query and document
// prompt heads, runs every model operation (load, batch, unload) one at a time through a serial
// queue, and unloads the model when the app goes to the background or memory runs short.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "features/ai/embeddings/runtime/embedding_model_runtime.h"
#include "features/ai/retrieval/models/ai_embedding.h"

namespace kestrova::embeddings {

inline constexpr const char* kQueryHead = "task: search result | query: ";

class LlamaEmbeddingService final : public retrieval::AiEmbeddingService,
                                    public std::enable_shared_from_this<LlamaEmbeddingService> {
  public:
    struct Options {
        std::string modelName;  // the installed model, named in failures
        // The installed model file, or none while it is missing or being installed.
        std::function<Task<std::optional<std::string>>()> resolveModelPath;
        std::function<void(bool)> onLoadedChanged;
        bool background = false;
    };

    LlamaEmbeddingService(std::unique_ptr<EmbeddingModelRuntime> runtime, Options options);
    ~LlamaEmbeddingService() override;

    const retrieval::AiEmbeddingSpace& space() const override;
    Task<retrieval::AiEmbeddingSpace> resolveSpace() override;
    bool isModelLoaded() const override { return loaded_; }
    Task<bool> isReady() override;
    Task<std::vector<retrieval::AiEmbeddingResult>> embedTexts(
        std::vector<std::string> texts, retrieval::AiEmbeddingTask task) override;
    Task<std::vector<float>> embedQuery(std::string text, retrieval::AiEmbeddingTask task) override;

    void setBackground(bool value);
    void releaseUnderMemoryPressure();
    void dispose();

    // Where the loaded model runs ("gpu" or "cpu"); none before the first load.
    const std::optional<std::string>& device() const { return device_; }
    int inFlight() const { return inFlight_; }

  private:
    Task<void> runQueued(std::function<Task<void>()> operation);
    void checkBackgroundUnload();
    void queueUnload(std::function<bool()> skip);
    void markLoaded(bool value);

    std::shared_ptr<EmbeddingModelRuntime> runtime_;
    Options options_;
    bool loaded_ = false;
    bool disposed_ = false;
    bool background_ = false;
    int inFlight_ = 0;
    Completer<void> queueTail_;
    std::optional<std::string> device_;
    std::optional<std::string> lastPath_;  // the file of the last load
};

// The prompt the model sees for one text.
std::string embeddingPrompt(const std::string& text, retrieval::AiEmbeddingTask task);

}  // namespace kestrova::embeddings
