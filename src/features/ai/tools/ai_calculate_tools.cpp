#include "features/ai/tools/ai_calculate_tools.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/tools/ai_calculator.h"

namespace kestrova::ai {

nlohmann::ordered_json recoverableResult(std::string_view message) {
    nlohmann::ordered_json out;
    out["ok"] = false;
    out["recoverable"] = true;
    // Messages may quote the model's text; stray bytes must not make the result unwritable.
    out["result"] = text::toWellFormedUtf8(message);
    return out;
}

nlohmann::ordered_json AiCalculateTools::calculate(const nlohmann::ordered_json& arguments) const {
    const auto expression = arguments.is_object() ? arguments.find("expression") : arguments.end();
    if (expression == arguments.end() || !expression->is_string() ||
        text::trim(expression->get_ref<const std::string&>()).empty()) {
        return recoverableResult("Give the expression to compute.");
    }
    AiCalculator::Variables variables;
    if (const auto given = arguments.find("variables");
        given != arguments.end() && !given->is_null()) {
        if (!given->is_object()) {
            return recoverableResult(
                "variables is an object of names and numbers, like {\"price\": 1240.5}.");
        }
        for (const auto& [key, value] : given->items()) {
            // A list or object is never a number: it is not copied (arguments from a model may
            // nest thousands deep), and null reads with the same "must be a number" answer.
            variables.emplace_back(key, value.is_structured() ? nlohmann::ordered_json() : value);
        }
    }
    try {
        const AiCalculation c =
            AiCalculator::evaluate(expression->get_ref<const std::string&>(), now_, variables);
        nlohmann::ordered_json out;
        out["ok"] = true;
        out["expression"] = text::toWellFormedUtf8(c.expression);
        out["result"] = text::toWellFormedUtf8(c.result);
        if (c.rounded) {
            out["rounded_to"] = "12 significant digits";
        }
        if (c.fraction) {
            out["fraction"] = text::toWellFormedUtf8(*c.fraction);
        }
        if (c.weekday) {
            out["weekday"] = *c.weekday;
        }
        return out;
    } catch (const AiCalculationException& e) {
        return recoverableResult(e.message());
    }
}

}  // namespace kestrova::ai
