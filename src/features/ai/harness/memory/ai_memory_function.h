// The handler of the "memory" function a background review offers the model: it checks the
// target against the chat's access, refuses removals (only the user removes entries, from the
// skills and memory view), applies the batch and answers with the entries and their usage.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "features/ai/harness/memory/ai_agent_memory.h"
#include "features/ai/harness/tools/ai_function_runtime.h"

namespace kestrova::ai {

using AiMemoryWriteCallback =
    std::function<void(AiMemoryTarget, const std::vector<AiMemoryOperation>&)>;

struct AiMemoryFunction {
    static Task<Json> handle(std::shared_ptr<AiAgentMemory> memory, Json arguments,
                             AiMemoryWriteCallback onWrite);
    // The handler bound to `memory`, for AiMemoryTools::functions.
    static AiFunctionHandler handler(std::shared_ptr<AiAgentMemory> memory,
                                     AiMemoryWriteCallback onWrite);
};

}  // namespace kestrova::ai
