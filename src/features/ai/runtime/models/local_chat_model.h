// The on-device chat models this program knows: one constant list, read by downloads,
// installation, compatibility, runtime selection and the model pickers.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_model_rating.h"

namespace kestrova::ai {

enum class LocalModelRuntime { liteRt, llamaCpp };
enum class LocalModelType { general, gemma4 };
enum class LocalModelFileType { gguf, liteRtLm, task };
enum class LocalChatFormatKind { none, miniCpm5, k2Horizon };
struct LocalChatModel {
    std::string id;
    std::string displayName;
    std::optional<std::string> family;
    std::string fileName;
    std::string downloadUrl;
    std::int64_t memoryBaseBytes = 0;
    std::int64_t fileSizeBytes = 0;
    int contextTokens = 0;
    int maxContextTokens = 0;
    std::int64_t kvCacheBytesPerToken = 0;
    int maxOutputTokens = 0;
    LocalModelType modelType = LocalModelType::general;
    LocalModelFileType fileType = LocalModelFileType::gguf;
    std::string sha256;  // empty when this build has no published digest for the file
    bool speculativeDecoding = false;
    LocalModelRuntime runtime = LocalModelRuntime::llamaCpp;
    LocalChatFormatKind chatFormat = LocalChatFormatKind::none;
    bool supportsThinking = false;
    bool thinkingOptional = false;
    std::optional<double> temperature;
    std::optional<double> nonThinkingTemperature;
    bool supportsTools = false;
    bool supportsImages = false;
    std::set<std::string> platforms;
    std::set<std::string> architectures;
    AiModelRating rating;
    AiModelRating ratingWithoutThinking;
    double parameterBillions = 0;

    bool operator==(const LocalChatModel&) const = default;

    std::int64_t estimatedMemoryBytes(std::int64_t windowTokens) const {
        return memoryBaseBytes + windowTokens * kvCacheBytesPerToken;
    }
};

inline constexpr const char* kDefaultLocalChatModelId = "gemma-4-e2b";
inline constexpr const char* kThisPlatform = "linux";

// Where model downloads come from: KESTROVA_MODEL_HUB_URL when set, else the build's hub.
std::string modelHubUrl();
// The digest the build's digest file publishes for a file name; none when it has no line.
std::optional<std::string> publishedModelDigest(const std::string& fileName);

// The nine entries in order, with the build's digests; a new list on each call.
std::vector<LocalChatModel> localChatModelCatalog();
// The entries packaged for this platform (the GGUF models here), in catalogue order.
std::vector<LocalChatModel> offeredLocalChatModels();
LocalChatModel defaultLocalChatModel();
// The entry with the trimmed id; the default model for no, blank or unknown id.
LocalChatModel chatModelForId(const std::optional<std::string>& id);
std::optional<LocalChatModel> localChatModelForId(const std::optional<std::string>& id);

// "2.41 GB" above 1073741823 bytes, else whole megabytes ("1 MB").
std::string formatModelBytes(std::int64_t bytes);
// As formatModelBytes, with amounts below a megabyte in kilobytes: how far a download got.
std::string formatDownloadedBytes(std::int64_t bytes);

}  // namespace kestrova::ai
