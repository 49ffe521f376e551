// The bridge "ollama": answers chat turns through an Ollama server on this machine, with the
// model's details fetched once from "/api/show" and the shared tool loop over "/api/chat".
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "features/ai/harness/services/ai_tool_loop_runner.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"
#include "features/ai/runtime/services/local_ai_service.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

using HttpClientFactory = std::function<std::shared_ptr<backend::HttpClient>()>;

// The server's address: KESTROVA_OLLAMA_URL, else the preference; none when neither is set.
std::optional<std::string> ollamaEndpoint(const std::optional<std::string>& preference);

// The preference the chat settings' endpoint field writes (absent: no server).
inline constexpr const char* kOllamaEndpointPreference = "ollama_endpoint_v1";

// What runtime selection asks for an "ollama:" id: a bridge for that model on the endpoint, or
// none without an endpoint.
std::function<std::shared_ptr<LocalAiBridge>(const std::string&)> ollamaBridgeSource(
    std::optional<std::string> endpoint, HttpClientFactory clientFactory = {});

struct OllamaBridgeOptions {
    std::string baseUrl;
    std::string modelName = "qwen3:0.6b";
    std::optional<OllamaModelInfo> model;
    HttpClientFactory clientFactory;
    std::shared_ptr<AiLoopClock> clock;
    std::shared_ptr<const AiToolLoopRunner> runner;
};

// Details of one model ("/api/show", 4 s at most).
Task<OllamaModelInfo> showOllamaModel(std::string baseUrl, std::string modelName,
                                      HttpClientFactory clientFactory,
                                      std::shared_ptr<AiLoopClock> clock);
// Every model the server lists ("/api/tags"), each with its details.
Task<std::vector<OllamaModelInfo>> listOllamaModels(std::string baseUrl,
                                                    HttpClientFactory clientFactory,
                                                    std::shared_ptr<AiLoopClock> clock);

class OllamaAiBridge : public LocalAiBridge, public std::enable_shared_from_this<OllamaAiBridge> {
  public:
    explicit OllamaAiBridge(OllamaBridgeOptions options);

    std::string id() const override { return "ollama"; }
    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    Task<void> stop() override;
    std::shared_ptr<LocalAiBridge> fresh() override;

  private:
    struct Run;
    static Task<void> runRequest(std::shared_ptr<OllamaAiBridge> self, std::shared_ptr<Run> run,
                                 LocalAiGenerateRequest request);

    OllamaBridgeOptions options_;
    bool stopped_ = false;
    std::shared_ptr<CancellationSource> active_;
};

}  // namespace kestrova::ai
