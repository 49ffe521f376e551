// The split of a checkpoint's harness state into the large, mostly fixed base (prompt, system
// text, skills, memory, tools, note index), stored in its own column and written only when it
// changed, and the rest that travels in the checkpoint's JSON. Joining puts every value back in
// its place, so the joined JSON text equals the unsplit text.
#pragma once

#include <optional>
#include <string>

#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

struct AiHarnessSplit {
    std::optional<Json> base;  // none for an empty harness state
    Json rest;
};

AiHarnessSplit splitHarnessState(const Json& harness);
// The two halves apart, without copying the other: the rest alone, and whether `base` holds
// exactly the base of `harness` (so a remembered base can be reused as it is).
Json harnessRest(const Json& harness);
bool harnessBaseEquals(const Json& harness, const std::optional<Json>& base);
// The rest with the base's values put back (no base: the rest as it is).
Json joinHarnessState(Json rest, const std::optional<Json>& base);

}  // namespace kestrova::ai
