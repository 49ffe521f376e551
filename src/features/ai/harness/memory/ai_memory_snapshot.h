// The memory entries one turn sees, and the two ways a prompt shows them: framed sections with
// usage for the full tier and the background review, and a budgeted compact text.
#pragma once

#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

struct AiMemorySnapshot {
    std::vector<std::string> memory;
    std::vector<std::string> user;
    std::vector<std::string> sensitive;
    bool sensitiveChat = false;

    Json toJson() const;
    std::string promptText() const;
    std::string compactPromptText() const;
    bool operator==(const AiMemorySnapshot&) const = default;
};

}  // namespace kestrova::ai
