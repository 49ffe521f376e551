// A small function set for runner tests: "lookup" (plain; answers "found <query>"), "pad" (plain;
// answers a text of "size" characters) and "summarize" (model-backed; reports progress and runs
// one side generation).
#pragma once

#include <memory>

#include "features/ai/harness/tools/ai_function_budget.h"

namespace kestrova::ai::testing {

std::shared_ptr<const AiFunctionRegistry> loopTestRegistry();
std::shared_ptr<const AiFunctionSet> loopTestSet(AiFunctionBudget budget);

}  // namespace kestrova::ai::testing
