// The functions of one AI turn: their definitions as the model sees them, the handler bound to
// each name, the conversion and validation of the loosely typed arguments models write, and
// the shared failure results ("invalid_arguments", "unknown_function", "function_unavailable").
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/ai/harness/tools/ai_function_runtime.h"
#include "features/ai/local/functions/ai_function_types.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

// One call's arguments after conversion and validation.
struct AiPreparedArguments {
    Json values = Json::object();          // every argument, in the call's order
    std::vector<std::string> conversions;  // "<name>: <old> → <new>"
    std::vector<std::string> errors;       // empty when the call may run
};

using AiFunctionEntry = std::pair<AiFunctionDefinition, AiFunctionHandler>;

class AiFunctionRegistry {
  public:
    // Throws std::invalid_argument for a repeated name ("AI function names must be unique.") or
    // a name that is not lower_snake_case of 2 to 64 characters.
    explicit AiFunctionRegistry(std::vector<AiFunctionEntry> functions,
                                std::vector<AiFunctionEntry> modelBacked = {});

    // Plain functions in the order given, then the model-backed ones.
    const std::vector<AiFunctionDefinition>& definitions() const { return definitions_; }
    const AiFunctionDefinition* definitionFor(const std::string& name) const;
    bool isModelBacked(const std::string& name) const;

    Json unknownFunction(const std::string& name) const;

    // Runs the handler bound to the definition's name with the prepared values.
    Task<Json> execute(AiFunctionDefinition definition, AiPreparedArguments prepared,
                       AiCallContext context) const;

    // Looks up, prepares, answers invalid arguments, executes; without a runtime.
    Task<Json> call(AiFunctionCall call, CancellationToken cancellation = {}) const;

  private:
    std::vector<AiFunctionDefinition> definitions_;
    std::unordered_map<std::string, AiFunctionHandler> handlers_;
    std::unordered_map<std::string, AiFunctionHandler> modelBackedHandlers_;
};

// Converts the call's arguments by the definition's property schemas and validates them.
AiPreparedArguments prepareArguments(const AiFunctionDefinition& definition, const Json& arguments);
// The "invalid_arguments" result for prepared arguments with errors.
Json invalidArguments(const AiFunctionDefinition& definition, const AiPreparedArguments& prepared);

// The reply text without the activity's left-out text, when the reply ends with it.
std::string withdrawLeftOutText(const AiToolActivity& activity, std::string replyText);

}  // namespace kestrova::ai
