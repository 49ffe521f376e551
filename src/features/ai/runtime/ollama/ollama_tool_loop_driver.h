// The tool-loop driver over an Ollama server's "/api/chat": keeps the chat as JSON messages,
// posts them for every segment and reads the streamed JSON lines into segment events. A
// tool-result message is one shared object, so clearing it changes what the next segment posts.
#pragma once

#include <memory>
#include <vector>

#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"
#include "features/ai/runtime/services/local_ai_service.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

class OllamaToolLoopDriver : public AiToolLoopDriver,
                             public std::enable_shared_from_this<OllamaToolLoopDriver> {
  public:
    OllamaToolLoopDriver(std::shared_ptr<backend::HttpClient> client, std::string chatUrl,
                         OllamaModelInfo model, const LocalAiGenerateRequest& request,
                         std::shared_ptr<const AiFunctionSet> functionSet,
                         std::string decisionInstructions);

    Stream<AiSegmentEvent> nextSegment() override;
    Task<void> stopGeneration() override { co_return; }
    Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                            Json result) override;
    Task<void> addInstruction(std::string text) override;
    Task<void> continueReply(std::string text) override;
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) override;

    double temperature() const;
    Json messagesJson() const;
    const std::vector<std::int64_t>& promptReads() const { return promptReads_; }
    std::int64_t loadMs() const { return loadMs_; }

  protected:
    void clearResultContent(int ordinal) override;

  private:
    struct SegmentRun;
    static Task<void> runSegment(std::shared_ptr<OllamaToolLoopDriver> self,
                                 std::shared_ptr<SegmentRun> run);
    backend::HttpRequest post(const Json& body) const;
    std::vector<AiFunctionDefinition> tools() const;

    std::shared_ptr<backend::HttpClient> client_;
    std::string chatUrl_;
    OllamaModelInfo model_;
    bool reasoning_;
    double requestTemperature_;
    int outputLimit_;
    std::shared_ptr<AiTurnDecisions> decisions_;
    std::shared_ptr<const AiFunctionSet> functionSet_;
    std::vector<std::shared_ptr<Json>> messages_;
    std::vector<std::shared_ptr<Json>> toolResults_;
    std::vector<std::int64_t> promptReads_;
    std::int64_t loadMs_ = 0;
};

}  // namespace kestrova::ai
