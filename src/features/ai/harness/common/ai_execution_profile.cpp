/*
 * Converts execution profiles to their wire names and back, with executionProfileName as the
 * single source of the names.
 */
#include "features/ai/harness/common/ai_execution_profile.h"

namespace kestrova::ai {

std::string_view executionProfileName(AiExecutionProfile profile) {
    switch (profile) {
        case AiExecutionProfile::direct:
            return "direct";
        case AiExecutionProfile::grounded:
            return "grounded";
        case AiExecutionProfile::deep:
            break;
    }
    // Placed after the switch so that every path returns a name.
    return "deep";
}

std::optional<AiExecutionProfile> parseExecutionProfile(std::string_view name) {
    for (auto p :
         {AiExecutionProfile::direct, AiExecutionProfile::grounded, AiExecutionProfile::deep}) {
        // The match is exact, so "Deep" gives none. A new profile must also join the list above to
        // be parsed.
        if (executionProfileName(p) == name)
            return p;
    }
    return std::nullopt;
}

}  // namespace kestrova::ai
