// The tool-loop driver over the llama.cpp engine: keeps the conversation as format messages,
// renders it with the model's chat format, streams the engine's output through the format's
// parser, and settles the turn's open decisions with short greedy answers before the first
// segment. The conversation uses sequence 0, side generations sequence 1.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/services/ai_tool_loop_driver.h"
#include "features/ai/local/formats/ai_chat_format.h"
#include "features/ai/runtime/services/local_ai_service.h"
#include "kestro_llama/llama_engine.h"

namespace kestrova::ai {

inline constexpr const char* kToolsEndedThinking =
    "My tool use has ended, so I answer now from what I found, and say what I could not find.";
inline constexpr const char* kSettleThinking =
    "Before I answer, I settle what this message needs.\n";

llama::LlamaSampling conversationSampling(double temperature);
llama::LlamaSampling decisionSampling();
llama::LlamaSampling utilitySampling();

// True when the text holds one whole word followed by another character.
bool holdsWholeWord(const std::string& lowerText);

class LlamaCppToolLoopDriver : public AiToolLoopDriver,
                               public std::enable_shared_from_this<LlamaCppToolLoopDriver> {
  public:
    LlamaCppToolLoopDriver(std::shared_ptr<llama::LlamaEngine> engine,
                           std::shared_ptr<const AiChatFormat> format, int outputLimit,
                           const LocalAiGenerateRequest& request,
                           std::shared_ptr<const AiFunctionSet> functionSet, double temperature);

    Stream<AiSegmentEvent> nextSegment() override;
    Task<void> stopGeneration() override;
    Task<void> submitResult(AiFunctionCall call, std::optional<std::string> providerCallId,
                            Json result) override;
    Task<void> addInstruction(std::string text) override;
    Task<void> continueReply(std::string text) override;
    Task<AiUtilityGenerationResult> generateUtility(AiUtilityGenerationRequest request) override;
    void setToolUseEnded(bool ended) override { toolsEnded_ = ended; }

    const std::vector<int>& promptReads() const { return promptReads_; }
    const std::vector<AiFormatMessage>& messages() const { return messages_; }

  protected:
    void clearResultContent(int ordinal) override;

  private:
    struct SegmentRun;
    static Task<void> runSegment(std::shared_ptr<LlamaCppToolLoopDriver> self,
                                 std::shared_ptr<SegmentRun> run);
    static Task<std::string> answerQuestion(std::shared_ptr<LlamaCppToolLoopDriver> self,
                                            std::shared_ptr<SegmentRun> run, std::string stored,
                                            AiDecisionQuestion question);
    std::vector<AiFunctionDefinition> tools() const;
    void recordRead(const std::optional<llama::LlamaDoneEvent>& done);

    std::shared_ptr<llama::LlamaEngine> engine_;
    std::shared_ptr<const AiChatFormat> format_;
    int outputLimit_;
    bool reasoning_;
    std::shared_ptr<AiTurnDecisions> decisions_;
    std::shared_ptr<const AiFunctionSet> functionSet_;
    double temperature_;
    std::vector<AiFormatMessage> messages_;
    std::vector<std::size_t> toolMessageIndexes_;
    std::vector<int> promptReads_;
    bool firstSegment_ = true;
    bool toolsEnded_ = false;
};

}  // namespace kestrova::ai
