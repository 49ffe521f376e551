// The offers of notes not read yet that the full tier appends to search and read results, so
// the model knows where to look next.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

enum class AiNextStepKind { read, search, answer };

struct AiNextStep {
    AiNextStepKind kind = AiNextStepKind::read;
    std::string path;  // read steps only
    std::string text;  // why it is offered; empty for search and answer
    // A read step as a call; none for the other kinds.
    std::optional<AiFunctionCall> call() const;
};

// A copy of a search or read result whose text ends with the read steps, best first; other
// results, and results without a read step left, come back unchanged. `newestSearchPaths` are
// the notes the newest search returned (not offered after a search).
Json decorateWithNextSteps(const AiFunctionCall& call, Json result,
                           const std::vector<AiNextStep>& steps,
                           const std::set<std::string>& newestSearchPaths);

}  // namespace kestrova::ai
