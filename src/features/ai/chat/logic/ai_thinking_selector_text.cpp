/*
 * Builds the four texts of the pill from one level: the label comes from a fixed switch and the
 * figure from the rating of the option that level selects, then both go into the tooltip and the
 * accessible name, so the four agree.
 */
#include "features/ai/chat/logic/ai_thinking_selector_text.h"

namespace kestrova::ai {

std::string_view thinkingSelectorLabel(AiThinkingLevel level) {
    switch (level) {
        case AiThinkingLevel::off:
            return "No thinking";
        case AiThinkingLevel::on:
            return "Thinking";
        case AiThinkingLevel::low:
            return "Low";
        case AiThinkingLevel::medium:
            return "Medium";
        case AiThinkingLevel::high:
            return "High";
        case AiThinkingLevel::xhigh:
            return "Extra high";
        case AiThinkingLevel::max:
            return "Max";
    }
    return "Thinking";
}

AiThinkingSelectorText thinkingSelectorText(const AiThinkingOptions& options,
                                            AiThinkingLevel level) {
    AiThinkingSelectorText text;
    text.label = std::string(thinkingSelectorLabel(level));
    const std::optional<int> percent = options.optionFor(level).rating.percent();
    // A percent of 62 gives "62" here and "Intelligence 62" in the tooltip; the dash stands in
    // both places when there is none.
    text.figure = percent ? std::to_string(*percent) : "\u2014";
    text.tooltip = "Thinking: " + text.label + " \u00b7 Intelligence " + text.figure;
    text.accessibleName = "Thinking " + text.label + ", intelligence " + text.figure;
    return text;
}

}  // namespace kestrova::ai
