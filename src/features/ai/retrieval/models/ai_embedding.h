// The embedding side as the search and the index see it: the vector space stored vectors belong
// to, one embedded text, the runtime interface and the service used where search embeddings are
// unsupported (always "not ready", never a vector).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::retrieval {

struct AiEmbeddingSpace {
    std::string id;
    std::string model;
    int dimension = 0;
    int maxTokens = 0;
    int version = 1;
    friend bool operator==(const AiEmbeddingSpace&, const AiEmbeddingSpace&) = default;
};

// The one space of this system.
const AiEmbeddingSpace& currentEmbeddingSpace();
inline constexpr int kCurrentChunkingVersion = 2;

enum class AiEmbeddingTask { retrievalQuery, retrievalDocument };

struct AiEmbeddingResult {
    std::vector<float> vector;
    std::int64_t tokenCount = 0;
    std::optional<int> keptCharacters;
    bool truncated = false;
};

class AiEmbeddingService {
  public:
    virtual ~AiEmbeddingService() = default;
    virtual const AiEmbeddingSpace& space() const = 0;
    virtual Task<AiEmbeddingSpace> resolveSpace() = 0;
    // Loaded right now, so a query can be embedded without asking isReady first.
    virtual bool isModelLoaded() const = 0;
    virtual Task<bool> isReady() = 0;
    virtual Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string> texts,
                                                            AiEmbeddingTask task) = 0;
    // Empty when there is no vector.
    virtual Task<std::vector<float>> embedQuery(std::string text, AiEmbeddingTask task) = 0;
};

class NoopAiEmbeddingService final : public AiEmbeddingService {
  public:
    const AiEmbeddingSpace& space() const override { return currentEmbeddingSpace(); }
    Task<AiEmbeddingSpace> resolveSpace() override;
    bool isModelLoaded() const override { return false; }
    Task<bool> isReady() override;
    Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string> texts,
                                                    AiEmbeddingTask task) override;
    Task<std::vector<float>> embedQuery(std::string text, AiEmbeddingTask task) override;
};

// "title: " + the collapsed title (first 200 characters, "none" when empty) + " | text: ".
std::string documentHead(const std::optional<std::string>& title);

}  // namespace kestrova::retrieval
