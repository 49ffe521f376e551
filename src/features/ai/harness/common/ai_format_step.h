// The editor's AI formatting action: the instruction and user text sent to the model, the
// clean-up of its streamed and finished answer, and the check that accepts an answer only when
// no word, number, link or note marker of the section was lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai::AiFormatStep {

inline constexpr double kTemperature = 0.2;

const std::string& system();
std::string userText(std::string_view section);
// The streamed text so far without its fence lines; none while nothing is left.
std::optional<std::string> preview(std::string_view streamed);
// The finished answer, unwrapped from one fenced block; none when empty.
std::optional<std::string> finalText(std::string_view answer);
// The trimmed result when it keeps every token of the section, else none.
std::optional<std::string> accept(std::string_view result, std::string_view section);

}  // namespace kestrova::ai::AiFormatStep
