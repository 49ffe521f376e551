/*
 * Presents read steps either as calls or as a closing line on a search or read result.
 */
#include "features/ai/harness/run/ai_next_steps.h"

namespace kestrova::ai {

std::optional<AiFunctionCall> AiNextStep::call() const {
    if (kind != AiNextStepKind::read)
        return std::nullopt;
    return AiFunctionCall{"read", Json{{"path", path}}};
}

Json decorateWithNextSteps(const AiFunctionCall& call, Json result,
                           const std::vector<AiNextStep>& steps,
                           const std::set<std::string>& newestSearchPaths) {
    if (call.name != "search" && call.name != "read")
        return result;
    std::string offers;
    int offered = 0;
    // Steps keep their given order, and a skipped one does not use up the five places. Only after
    // a search are the newest search's notes left out; a read may still offer them.
    for (const auto& step : steps) {
        if (step.kind != AiNextStepKind::read || offered == 5)
            continue;
        if (call.name == "search" && newestSearchPaths.contains(step.path))
            continue;
        offers += (offered++ ? "; " : "") + step.path + " (" + step.text + ")";
    }
    if (offered == 0 || !result.is_object())
        return result;
    // A missing or non-string text counts as empty, so the offers are still added.
    const auto it = result.find("result");
    std::string text = it != result.end() && it->is_string() ? it->get<std::string>() : "";
    result["result"] = text + "\n\nNot read yet, best first: " + offers + ".";
    return result;
}

}  // namespace kestrova::ai
