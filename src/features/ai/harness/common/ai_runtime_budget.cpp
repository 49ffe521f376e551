/*
 * Works out the token, round and function-result limits of a turn. capacityOf reads what the model
 * can take, the resolver fits the output into the context beside a reserve, and forModel chains
 * the two. toJson and fromJson carry the result through a stored record, where a bad field throws
 * instead of falling back to a default. The other helpers derive summary limits, labels and credit
 * multipliers apart from the budget.
 */
#include "features/ai/harness/common/ai_runtime_budget.h"

#include <algorithm>
#include <cmath>

#include "core/text/regex.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// The range is checked in 64 bits before narrowing to int, so 3000000000 is refused instead of
// wrapping. A missing key, a negative number and a floating-point value such as 4.0 are refused
// too.
int readCount(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer() || it->get<long long>() < 0 ||
        it->get<long long>() > INT32_MAX) {
        throw AiRecoveryFieldError(std::string("budget.") + key);
    }
    return it->get<int>();
}

}  // namespace

AiRuntimeBudget AiBudgetResolver::resolve(const AiModelCapacity& capacity,
                                          AiExecutionProfile profile) {
    const int context = std::max(capacity.contextTokens, 2048);
    const int reserve = profile == AiExecutionProfile::direct     ? 1536
                        : profile == AiExecutionProfile::grounded ? 3072
                                                                  : 2048;
    // With a 4096 context and an output capacity of 2048, grounded leaves 4096 - 3072 = 1024,
    // while direct keeps 2048. At the minimum context of 2048, grounded would leave -1024, which
    // the floor lifts to 512.
    const int output = std::max(std::min(capacity.outputTokens, context - reserve), 512);
    return {context, output, 4, profile != AiExecutionProfile::direct,
            capacity.maxFunctionResultCharacters};
}

int toolResultAllowance(std::string_view modelId, std::optional<double> parameterBillions) {
    if (modelId == "gemma-4-e2b")
        return 4000;
    if (modelId == "gemma-4-e4b")
        return 7000;
    if (modelId == "gemma-4-12b" || modelId == "gemma-4-26b-a4b" || modelId == "gemma-4-31b") {
        return 10000;
    }
    // An unlisted id without a size gets the smallest allowance; a size of 3.5 gives 7000 and 9
    // gives 10000.
    if (!parameterBillions)
        return 4000;
    if (*parameterBillions >= 9)
        return 10000;
    return *parameterBillions >= 3.5 ? 7000 : 4000;
}

AiModelCapacity capacityOf(const AiTurnModel& model, std::optional<int> requestedContextTokens) {
    // A request may lower or raise the default context, but not past the model's maximum.
    return {std::min(model.maxContextTokens, requestedContextTokens.value_or(model.contextTokens)),
            model.maxOutputTokens, toolResultAllowance(model.id, model.parameterBillions)};
}

AiRuntimeBudget AiRuntimeBudget::forModel(const AiTurnModel& model,
                                          std::optional<int> requestedContextTokens,
                                          AiExecutionProfile profile) {
    return AiBudgetResolver::resolve(capacityOf(model, requestedContextTokens), profile);
}

AiRuntimeBudget AiRuntimeBudget::withToolsEnabled() const {
    auto copy = *this;
    copy.toolsEnabled = true;
    return copy;
}

Json AiRuntimeBudget::toJson() const {
    return Json{{"contextTokens", contextTokens},
                {"outputTokens", outputTokens},
                {"maxContinuationRounds", maxContinuationRounds},
                {"toolsEnabled", toolsEnabled},
                {"maxFunctionResultCharacters", maxFunctionResultCharacters}};
}

AiRuntimeBudget AiRuntimeBudget::fromJson(const Json& json) {
    AiRuntimeBudget b;
    b.contextTokens = readCount(json, "contextTokens");
    b.outputTokens = readCount(json, "outputTokens");
    b.maxContinuationRounds = readCount(json, "maxContinuationRounds");
    // A record with neither this flag nor maxFunctionCalls is refused.
    if (const auto it = json.find("toolsEnabled"); it != json.end()) {
        if (!it->is_boolean())
            throw AiRecoveryFieldError("budget.toolsEnabled");
        b.toolsEnabled = it->get<bool>();
    } else {
        // Written before the flag existed: a positive call count meant tools were on.
        b.toolsEnabled = readCount(json, "maxFunctionCalls") > 0;
    }
    b.maxFunctionResultCharacters = readCount(json, "maxFunctionResultCharacters");
    return b;
}

AiSummaryLimits summaryLimitsFor(const AiTurnModel& model) {
    const auto size = model.parameterBillions;
    if (size && *size >= 9)
        return kCloudSummaryLimits;
    if (size && *size < 1.5)
        return {1600, 6, 220, 450};
    // Also reached when the size is unknown; the smaller chunks need a known size below 1.5.
    return {2800, 6, 220, 450};
}

std::string modelSizeLabel(std::string_view modelId) {
    // The number and its b must fill a whole hyphen-separated part, with an optional e in front:
    // gemma-4-26b-a4b gives 26B, as the lone 4 has no b.
    static const text::Regex size(
        R"((?:^|-)(?:e)?(\d+)b(?:-|$))",
        {.caseInsensitive = true, .syntax = text::RegexSyntax::EcmaScript});
    const auto m = size.search(modelId);
    return m ? std::string(m->group(1)) + "B" : "?";
}

std::string modelShortLabel(std::string_view displayName) {
    std::string label(displayName);
    if (const auto at = label.find("Gemma 4 "); at != std::string::npos)
        label.erase(at, 8);
    return label;
}

std::optional<int> creditMultiplier(int creditWeight) {
    if (creditWeight <= 10000)
        return std::nullopt;
    // 25000 gives 2.5, which rounds away from zero to 3.
    return static_cast<int>(std::lround(creditWeight / 10000.0));
}

}  // namespace kestrova::ai
