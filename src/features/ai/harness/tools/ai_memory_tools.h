// The "memory" function a background review offers: its definition adapts to which memory
// stores the conversation may write. The handler that applies the changes is the memory's own.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

enum class AiMemoryTarget { memory, user, sensitive };

std::string memoryTargetKey(AiMemoryTarget target);

class AiMemoryTools {
  public:
    // For a non-empty set of writable targets.
    static AiFunctionDefinition definition(const std::set<AiMemoryTarget>& writable);
    // Nothing when no target is writable; else the definition bound to the memory's handler,
    // which reads the access again when it runs.
    static std::vector<AiFunctionEntry> functions(const std::set<AiMemoryTarget>& writable,
                                                  AiFunctionHandler memoryHandler);
};

}  // namespace kestrova::ai
