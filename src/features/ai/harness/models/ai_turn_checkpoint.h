// The durable state of one assistant reply (a turn): enough to resume it after the app closed
// or crashed mid-reply. Records are immutable; their JSON is frozen and shared, and records are
// compared by the text of their JSON, so key order is part of the format.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

// Time points of saved AI state; written as whole milliseconds rounded down, read as UTC.
using AiTimePoint = std::chrono::sys_time<std::chrono::microseconds>;
std::int64_t aiEpochMillis(AiTimePoint time);
AiTimePoint aiTimeFromMillis(std::int64_t millis);

enum class AiTurnCheckpointStatus {
    running,
    waitingForCapacity,
    paused,
    needsAction,
    completed,
    cancelled,
    failed,
};

std::string_view aiTurnCheckpointStatusName(AiTurnCheckpointStatus status);
// Fails with std::invalid_argument for a name that is no status.
AiTurnCheckpointStatus aiTurnCheckpointStatusFromName(std::string_view name);
bool isTerminal(AiTurnCheckpointStatus status);

// What a checkpoint is built from; a null JSON pointer stands for the empty object.
struct AiTurnCheckpointFields {
    std::string conversationId{};
    std::string turnId{};
    std::string replyMessageId{};
    AiTurnCheckpointStatus status = AiTurnCheckpointStatus::running;
    AiTimePoint createdAt{};
    AiTimePoint updatedAt{};
    FrozenJson request;
    FrozenJson config;
    FrozenJson executionState;
    FrozenJson driverState;
    FrozenJson runnerState;
    FrozenJson harnessState;
    std::string partialAnswer;
    std::optional<AiTimePoint> retryNotBefore;
    std::int64_t journalSequence = 0;
    std::int64_t revision = 0;
};

// The fields copyWith may change; an absent one keeps the current value.
struct AiTurnCheckpointChanges {
    std::optional<AiTurnCheckpointStatus> status{};
    FrozenJson executionState{};
    FrozenJson runnerState{};
    FrozenJson harnessState{};
    std::optional<std::string> partialAnswer{};
    std::optional<AiTimePoint> retryNotBefore{};
    bool clearRetryNotBefore = false;
    std::optional<std::int64_t> journalSequence;
    std::optional<std::int64_t> revision;
    std::optional<AiTimePoint> updatedAt{};
};

class AiTurnCheckpoint {
  public:
    static constexpr int kVersion = 1;

    // Checks the ids and counters (std::invalid_argument) and freezes the six JSON objects.
    explicit AiTurnCheckpoint(AiTurnCheckpointFields fields);

    int version() const { return kVersion; }
    const std::string& conversationId() const { return f_.conversationId; }
    const std::string& turnId() const { return f_.turnId; }
    const std::string& replyMessageId() const { return f_.replyMessageId; }
    AiTurnCheckpointStatus status() const { return f_.status; }
    AiTimePoint createdAt() const { return f_.createdAt; }
    AiTimePoint updatedAt() const { return f_.updatedAt; }
    const FrozenJson& request() const { return f_.request; }
    const FrozenJson& config() const { return f_.config; }
    const FrozenJson& executionState() const { return f_.executionState; }
    const FrozenJson& driverState() const { return f_.driverState; }
    const FrozenJson& runnerState() const { return f_.runnerState; }
    const FrozenJson& harnessState() const { return f_.harnessState; }
    const std::string& partialAnswer() const { return f_.partialAnswer; }
    const std::optional<AiTimePoint>& retryNotBefore() const { return f_.retryNotBefore; }
    std::int64_t journalSequence() const { return f_.journalSequence; }
    std::int64_t revision() const { return f_.revision; }

    AiTurnCheckpoint copyWith(const AiTurnCheckpointChanges& changes) const;

    Json toJson() const;
    // The JSON with "harnessState" replaced (the store writes the split-off rest).
    Json toJsonWithHarness(const Json& harness) const;
    // UnsupportedAiCheckpointVersion, AiCheckpointTypeMismatch or std::invalid_argument.
    static AiTurnCheckpoint fromJson(const Json& json);

  private:
    AiTurnCheckpointFields f_;
};

}  // namespace kestrova::ai
