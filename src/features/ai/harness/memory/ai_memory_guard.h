// The guard on text that later turns load into the system prompt (memory entries and skill
// text): invisible characters and instructions to the model are refused, so a note read during
// a background review cannot plant standing instructions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai {

// The refusal for a memory entry, or none when the text may be stored.
std::optional<std::string> memoryGuardRefusal(std::string_view text);
// The same checks for skill text, with wording that fits skills.
std::optional<std::string> skillGuardRefusal(std::string_view text);

}  // namespace kestrova::ai
