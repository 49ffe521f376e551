// What the LiteRT-LM chat service needs of the on-device LLM runtime wrapper: activating a model,
// loading the active one, and chats that take messages and stream reply pieces. No such runtime
// library exists for Linux: UnavailableLiteRtRuntime stands for the platform plug-in, which
// reports itself unavailable, and tests script a fake through the same interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/local/functions/ai_function_types.h"
#include "features/ai/runtime/litert/gemma_stream_guards.h"
#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::ai {

enum class LiteRtBackend { gpu, cpu };

struct LiteRtMessage {
    enum class Role { user, model, tool };
    Role role = Role::user;
    std::string text;
    std::vector<std::vector<std::uint8_t>> images{};
    std::optional<std::string> toolName{};  // tool responses
    // Keeps the wrapper from putting its tool declarations in front of this message.
    bool withoutToolDeclarations = false;
};

struct LiteRtTextPiece {
    std::string text;
};
struct LiteRtReasoningPiece {
    std::string text;
};
struct LiteRtCallsPiece {
    std::vector<AiFunctionCall> calls;
};
using LiteRtPiece = std::variant<LiteRtTextPiece, LiteRtReasoningPiece, LiteRtCallsPiece>;

struct LiteRtChatOptions {
    bool thinking = false;
    int outputTokens = 0;
    LocalModelType modelType = LocalModelType::general;
    bool functionCalls = false;
    double temperature = 0.7;
    double topP = 0.95;
    int seed = 1;
    std::vector<AiFunctionDefinition> tools{};
    bool toolChoiceAuto = false;
    std::string systemInstruction;
    // The two fixed integers the wrapper's chat creation takes.
    std::array<int, 2> fixedSettings{20, 256};
};

class LiteRtChat {
  public:
    virtual ~LiteRtChat() = default;
    virtual Task<void> add(LiteRtMessage message) = 0;
    // The reply to the conversation as it stands; cancelling the stream stops the pieces.
    virtual Stream<LiteRtPiece> reply() = 0;
    // Running totals; throws when the wrapper cannot give them.
    virtual LiteRtRuntimeStats stats() = 0;
    virtual Task<void> stopGenerating() = 0;
    virtual Task<void> close() = 0;
};

struct LiteRtLoadOptions {
    int maxTokens = 0;
    LiteRtBackend backend = LiteRtBackend::gpu;
    bool vision = false;
    std::optional<int> maxImages;
    std::optional<bool> speculativeDecoding;
};

class LiteRtModel {
  public:
    virtual ~LiteRtModel() = default;
    virtual Task<std::shared_ptr<LiteRtChat>> openChat(LiteRtChatOptions options) = 0;
    virtual Task<void> close() = 0;
};

class LiteRtRuntime {
  public:
    virtual ~LiteRtRuntime() = default;
    // Makes the model the active one; fails when its files are not ready.
    virtual Task<void> activate(LocalChatModel model) = 0;
    virtual Task<std::shared_ptr<LiteRtModel>> loadActiveModel(LiteRtLoadOptions options) = 0;
};

// The platform plug-in as it is on this system: every operation fails with its reason.
class UnavailableLiteRtRuntime final : public LiteRtRuntime {
  public:
    explicit UnavailableLiteRtRuntime(std::string reason) : reason_(std::move(reason)) {}
    Task<void> activate(LocalChatModel model) override;
    Task<std::shared_ptr<LiteRtModel>> loadActiveModel(LiteRtLoadOptions options) override;

  private:
    std::string reason_;
};

}  // namespace kestrova::ai
