// Which long-term memory targets a chat may read and write, by the side it is on and whether
// sensitive notes are shown; and the review tracker's fixed thresholds.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {

enum class SensitiveSide { normal, sensitive };

struct AiMemoryAccess {
    std::set<AiMemoryTarget> read;
    std::set<AiMemoryTarget> write;
    bool operator==(const AiMemoryAccess&) const = default;
};

// Evaluated anew at every use: the sensitive-notes level may change during a chat.
AiMemoryAccess memoryAccessFor(SensitiveSide side, bool sensitiveNotesShown);

struct AiReviewThresholds {
    int memoryTurns = 1;
    int skillCalls = 1;
    int idleMemoryTurns = 2;
    int idleSkillCalls = 5;
};

// A text for the conversation-title prompt: trimmed, at most 1200 characters and "…".
std::string clipForTitlePrompt(std::string_view text);

}  // namespace kestrova::ai
