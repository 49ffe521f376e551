// The failures of a cloud reply: a provider failure the relay reports (possibly worth a retry),
// a refusal of the relay itself (no sign-in, no credits, a bad request), and the quiet end of a
// stopped run.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

class CloudAiProviderException : public std::runtime_error {
  public:
    CloudAiProviderException(std::string code, std::optional<int> httpStatus = std::nullopt,
                             std::optional<std::string> providerCode = std::nullopt,
                             std::optional<std::string> providerType = std::nullopt,
                             std::optional<std::chrono::milliseconds> retryAfter = std::nullopt,
                             bool retryable = false,
                             std::optional<std::string> detail = std::nullopt);

    // The relay's error object ("error" event or an error body).
    static CloudAiProviderException fromJson(const Json& object);

    std::string code;
    std::optional<int> httpStatus;
    std::optional<std::string> providerCode;
    std::optional<std::string> providerType;
    std::optional<std::chrono::milliseconds> retryAfter;
    bool retryable = false;
    std::optional<std::string> detail;
};

class CloudAiDeniedException : public std::runtime_error {
  public:
    CloudAiDeniedException(std::string code, std::optional<Json> snapshot = std::nullopt,
                           std::optional<std::string> message = std::nullopt);

    std::string code;
    std::optional<Json> snapshot;
    std::optional<std::string> message;
};

// Thrown inside a run once it was stopped; the bridge ends the reply quietly.
class CloudGenerationCancelled : public std::runtime_error {
  public:
    CloudGenerationCancelled() : std::runtime_error("The cloud reply was stopped.") {}
};

inline constexpr const char* kStreamIncompleteCode = "PROVIDER_STREAM_INCOMPLETE";

}  // namespace kestrova::ai
