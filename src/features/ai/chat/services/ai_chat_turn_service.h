// The turn engine's generation service over a model runtime of the chat: turns the pipeline's
// request into the runtime's terms, the turn's decisions included.
#pragma once

#include "features/ai/chat/application/ai_chat_runtime_bridge.h"
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"

namespace kestrova::ai {

class AiChatTurnService final : public AiTurnService {
  public:
    explicit AiChatTurnService(AiChatRuntime runtime) : runtime_(std::move(runtime)) {}

    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) override;
    bool supportsDurableRecovery() const override;
    Task<void> stop() override;

    static AiChatGenerateFacts factsOf(AiTurnGenerateRequest request);

  private:
    AiChatRuntime runtime_;
};

}  // namespace kestrova::ai
