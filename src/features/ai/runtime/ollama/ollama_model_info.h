// One model on an Ollama server as the runtime uses it (details, capabilities, family sampling
// profile), and the small pieces of that runtime's protocol: request bodies, error texts, the
// metrics of a final line, and its activity notes.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/local/functions/ai_function_types.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"
#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::ai {

// The message shown to the user for a failed exchange with the server.
class OllamaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The server answered, then its reply stopped before its end (the connection closed or failed
// while it streamed): a cut reply, which the chat words as one, not as a server that is away.
class OllamaReplyCutException : public std::runtime_error {
  public:
    explicit OllamaReplyCutException(const std::string& baseUrl)
        : std::runtime_error("The reply from the Ollama server at " + baseUrl +
                             " stopped before its end.") {}
};

struct OllamaSampling {
    double temperature = 0;
    std::optional<double> nonThinkingTemperature;
    double topP = 0.95;
    std::optional<double> minP;

    double temperatureFor(bool thinking) const {
        return !thinking && nonThinkingTemperature ? *nonThinkingTemperature : temperature;
    }
};

struct OllamaModelProfile {
    std::optional<OllamaSampling> sampling;
    bool inlineThinking = false;
    std::optional<int> contextCap;

    static std::optional<OllamaModelProfile> forModel(
        const std::string& name, const std::optional<std::string>& quantization);
};

struct OllamaModelInfo {
    std::string name;
    std::optional<std::string> parameterSize;
    std::optional<std::string> quantizationLevel;
    std::int64_t size = 0;
    std::optional<std::int64_t> contextLength;
    std::set<std::string> capabilities;

    bool operator==(const OllamaModelInfo&) const = default;

    // Throws std::invalid_argument for mistyped details, name or size.
    static OllamaModelInfo fromShow(const Json& listing, const Json& show);

    std::string chatModelId() const { return "ollama:" + name; }
    bool thinking() const { return capabilities.contains("thinking"); }
    bool tools() const { return capabilities.contains("tools"); }
    bool vision() const { return capabilities.contains("vision"); }
    std::optional<double> parameterBillions() const;
    std::optional<OllamaModelProfile> profile() const {
        return OllamaModelProfile::forModel(name, quantizationLevel);
    }
    int contextTokens() const;
    LocalChatModel toChatModel() const;
};

inline constexpr const char* kOllamaKeepAlive = "15m";

// The request's temperature, except that exactly 0.7 gives way to the family's.
double effectiveSamplingTemperature(double requested, std::optional<double> familyTemperature);
// A map unchanged, JSON text of a map decoded; anything else an empty map.
Json jsonObjectOrEmpty(const Json& value);

std::string ollamaNotRunningText(const std::string& baseUrl);
std::string ollamaNoModelText(const std::string& modelName);
// A chat reply that is not Ollama's: lines that are not JSON maps, or a stream none of whose lines
// carries a message (the server at the address speaks another protocol, or a proxy answers).
std::string ollamaUnreadableReplyText(const std::string& baseUrl);
OllamaException ollamaErrorFor(int status, const std::string& body, const std::string& modelName);

Json ollamaRequestBody(const OllamaModelInfo& model, const Json& messages, int outputLimit,
                       bool think, double temperature, bool stream,
                       const std::vector<AiFunctionDefinition>& tools);
AiInferenceMetrics ollamaMetricsOf(const Json& line);
// A duration in nanoseconds under `key`, in whole milliseconds; 0 when absent or out of range.
std::int64_t ollamaDurationMs(const Json& line, const char* key);

AiToolActivity ollamaWindowActivity(const OllamaModelInfo& model, int promptEstimate, int tools,
                                    int historyMessages, bool reasoning, double temperature);
AiToolActivity ollamaPromptReadActivity(const std::vector<std::int64_t>& reads,
                                        std::int64_t loadMs);

}  // namespace kestrova::ai
