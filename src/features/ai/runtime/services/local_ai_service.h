// The one reply interface of every model runtime: a request goes in, a stream of reply events comes
// out. Bridges wrap one runtime each; BridgeLocalAiService turns a bridge into a service, and the
// unavailable service answers with the reason a chosen model cannot run here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/harness/common/ai_turn_decisions.h"
#include "features/ai/harness/tools/ai_function_budget.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

enum class AiExecutionProfile { direct, grounded, deep };

struct LocalAiImageInput {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> mimeType;
    friend bool operator==(const LocalAiImageInput&, const LocalAiImageInput&) = default;
};

struct LocalAiChatMessage {
    std::string role;
    std::string content;
    // A cloud reply's provider state, stored with the assistant message and handed back as is.
    std::optional<std::string> providerStateJson{};
    // Images sent with the message (on-device runtimes that read images).
    std::vector<LocalAiImageInput> images{};
};

struct LocalAiGenerateRequest {
    std::string prompt;
    std::vector<LocalAiChatMessage> history;
    std::optional<std::string> conversationId;
    std::optional<std::string> modelId;
    std::string systemInstruction;
    std::vector<LocalAiImageInput> images;
    double temperature = 0.7;
    bool reasoning = false;
    std::optional<std::string> reasoningEffort;
    AiExecutionProfile executionProfile = AiExecutionProfile::direct;
    std::optional<int> maxContextTokens;
    int maxOutputTokens = 2048;
    int maxContinuationRounds = 0;
    std::shared_ptr<const AiFunctionSet> functionSet;
    // The turn's decision protocol: on-device runtimes ask its questions one at a time,
    // server-side models get its instructions and write one decision line.
    std::shared_ptr<AiTurnDecisions> decisions;
    std::optional<Json> resumeState;
    std::function<Task<void>(std::string phase, Json checkpoint)> onCheckpoint;
};

class LocalAiService : public std::enable_shared_from_this<LocalAiService> {
  public:
    virtual ~LocalAiService() = default;
    // Single-subscription; nothing runs before it is listened to. Runtime failures end it with an
    // error.
    virtual Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) = 0;
    virtual bool supportsDurableRecovery() const = 0;
    // Completes once the runs started through this object have been told to stop.
    virtual Task<void> stop() = 0;
    // A service over the same runtime whose stop reaches only the runs started through it.
    virtual std::shared_ptr<LocalAiService> openSession() = 0;
};

class LocalAiBridge {
  public:
    virtual ~LocalAiBridge() = default;
    virtual std::string id() const = 0;
    virtual Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) = 0;
    virtual Task<void> stop() = 0;
    // The bridge a new session gets: a new one of the same kind, or this one for a runtime that
    // exists once per process.
    virtual std::shared_ptr<LocalAiBridge> fresh() = 0;
};

inline constexpr const char* kCloudBridgeId = "cloud_vendor";

class BridgeLocalAiService : public LocalAiService {
  public:
    explicit BridgeLocalAiService(std::shared_ptr<LocalAiBridge> bridge)
        : bridge_(std::move(bridge)) {}

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    bool supportsDurableRecovery() const override;
    Task<void> stop() override;
    std::shared_ptr<LocalAiService> openSession() override;

    const std::shared_ptr<LocalAiBridge>& bridge() const { return bridge_; }

  private:
    std::shared_ptr<LocalAiBridge> bridge_;
};

// Frees the other on-device runtime's model before each reply; a failed release is ignored.
using LocalAiReleaseAction = std::function<Task<void>()>;

class ReleasingLocalAiService : public BridgeLocalAiService {
  public:
    ReleasingLocalAiService(std::shared_ptr<LocalAiBridge> bridge, LocalAiReleaseAction release)
        : BridgeLocalAiService(std::move(bridge)), release_(std::move(release)) {}

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    std::shared_ptr<LocalAiService> openSession() override;

  private:
    LocalAiReleaseAction release_;
};

// Answers every request with its message: a status line and a text, and no completion.
class UnavailableSelectedAiService : public LocalAiService {
  public:
    explicit UnavailableSelectedAiService(std::string message) : message_(std::move(message)) {}

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    bool supportsDurableRecovery() const override { return false; }
    Task<void> stop() override;
    std::shared_ptr<LocalAiService> openSession() override { return shared_from_this(); }

    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

}  // namespace kestrova::ai
