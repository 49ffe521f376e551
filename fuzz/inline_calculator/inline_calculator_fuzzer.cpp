// libFuzzer target over the inline calculator's line answers. The input's last line is the line
// being typed; the lines before it are the earlier lines of the note (its variables). The first
// byte picks the settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/formulas/inline_calculator_engine.h"

using namespace kestrova::calculator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    InlineCalculatorSettings settings;
    settings.angleMode =
        data[0] & 1 ? InlineCalculatorAngleMode::radians : InlineCalculatorAngleMode::degrees;
    settings.enableUnitConversion = (data[0] & 2) == 0;
    settings.enableCurrencyConversion = (data[0] & 4) == 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> earlier;
    std::size_t at = 0;
    for (std::size_t newline = input.find('\n'); newline != std::string_view::npos;
         newline = input.find('\n', at)) {
        earlier.emplace_back(input.substr(at, newline - at));
        at = newline + 1;
    }
    const std::string_view line = input.substr(at);
    const auto answer = InlineCalculatorEngine::evaluate(earlier, line, settings);
    if (answer && (answer->valueText.empty() || answer->key.empty())) {
        __builtin_trap();
    }
    (void)InlineCalculatorEngine::candidateExpressions(line);
    return 0;
}
