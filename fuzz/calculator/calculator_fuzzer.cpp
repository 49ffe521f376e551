// libFuzzer target over the calculator: cleaning, limits, variables, lexer and the evaluating
// parser. The first line of the input is the expression; the rest, when it reads as a JSON
// object, is the variables map. Any failure other than the calculator's own refusals (which
// come back as recoverable results) is a crash here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "features/ai/tools/ai_calculate_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    nlohmann::ordered_json arguments;
    arguments["expression"] = std::string(input.substr(0, newline));
    if (newline != std::string_view::npos) {
        auto variables =
            kestrova::readJsonOrDiscarded<nlohmann::ordered_json>(input.substr(newline + 1));
        if (!variables.is_discarded()) {
            arguments["variables"] = std::move(variables);
        }
    }
    // A fixed clock keeps every run reproducible.
    static const kestrova::ai::AiCalculateTools tools(
        kestrova::DateTime::utcFrom(2026, 12, 17, 12));
    const nlohmann::ordered_json result = tools.calculate(arguments);
    if (!result.contains("ok") || !result.contains("result") || !result["result"].is_string()) {
        __builtin_trap();
    }
    // Whatever bytes the expression holds, the result must stay writable as JSON.
    (void)result.dump();
    return 0;
}
