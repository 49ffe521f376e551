// The records the store keeps beside a turn's checkpoint: journal events (what each step
// changed) and operation receipts (so a tool call that was running when the app stopped is
// neither repeated blindly nor forgotten), and their derivation from one checkpoint to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/models/ai_turn_checkpoint.h"

namespace kestrova::ai {

class AiTurnJournalEvent {
  public:
    // std::invalid_argument for a sequence below 1 or an empty kind.
    AiTurnJournalEvent(std::int64_t sequence, std::string kind, AiTimePoint createdAt,
                       FrozenJson data = nullptr);
    std::int64_t sequence() const { return sequence_; }
    const std::string& kind() const { return kind_; }
    AiTimePoint createdAt() const { return createdAt_; }
    const FrozenJson& data() const { return data_; }
    Json toJson() const;

  private:
    std::int64_t sequence_;
    std::string kind_;
    AiTimePoint createdAt_;
    FrozenJson data_;
};

enum class AiTurnOperationStatus { started, completed, needsReconciliation };

std::string_view aiTurnOperationStatusName(AiTurnOperationStatus status);

struct AiTurnOperationReceipt {
    std::string operationId;
    std::string toolName;
    AiTurnOperationStatus status = AiTurnOperationStatus::started;
    AiTimePoint updatedAt{};
    FrozenJson arguments = emptyFrozenObject();
    FrozenJson result = emptyFrozenObject();

    Json toJson() const;
    static AiTurnOperationReceipt fromJson(const Json& json);
};

// The event data of the step from `previous` to `next`: "phase", "status", then
// "completedCalls" (only new trace calls) and "activeCall" (only while a call runs).
FrozenJson journalDataForTransition(const AiTurnCheckpoint& previous, const AiTurnCheckpoint& next);
// At most one receipt: the call the step started, finished or left for the user.
std::vector<AiTurnOperationReceipt> receiptsForTransition(const AiTurnCheckpoint& previous,
                                                          const AiTurnCheckpoint& next);

}  // namespace kestrova::ai
