/*
 * Produces the words and layout values for the model bar, its menu and the thinking slider.
 * Lookups, labels and grid sizes are computed from the arguments alone, with no state kept between
 * calls. The slider works in both directions: thinkingSliderState turns the current level into a
 * position, and thinkingLevelAtPosition turns a dragged position back into a level.
 */
#include "features/ai/chat/services/ai_chat_model_bar_texts.h"

#include <algorithm>
#include <cmath>

#include "features/ai/chat/logic/ai_thinking_selector_text.h"
#include "features/ai/harness/services/ai_text_format.h"

namespace kestrova::ai {

// The result points into the given vector, so it is valid only while that vector lives and is not
// changed. Null means no match, which modelBarTitle shows as the choose title.
const AiModelChoice* selectedModelChoice(const std::vector<AiModelChoice>& choices,
                                         const std::string& selectedId) {
    for (const auto& choice : choices) {
        if (choice.id == selectedId)
            return &choice;
    }
    return nullptr;
}

std::string modelBarTitle(const AiModelChoice* selected, bool runsOnDevice) {
    std::string title = selected ? selected->name : kChooseAiTitle;
    if (runsOnDevice)
        title += " · on device";
    return title;
}

std::optional<std::string> creditsUsedText(std::optional<double> credits) {
    // The negated comparison drops NaN together with zero and negative amounts.
    if (!credits || !(*credits > 0))
        return std::nullopt;
    if (*credits < 1)
        return "<1 credit";
    const auto rounded = static_cast<std::int64_t>(std::llround(*credits));
    // Tested after rounding, so 1.4 reads "1 credit" and 1.5 reads "2 credits".
    if (rounded == 1)
        return "1 credit";
    return formatThousands(rounded) + " credits";
}

std::string creditMultiplierText(int multiplier) {
    return std::to_string(multiplier) + "×";
}

std::string creditMultiplierTooltip(int multiplier) {
    return "Uses about " + creditMultiplierText(multiplier) + " the credits of the baseline model";
}

std::string intelligenceBadgeText(const AiModelRating& rating) {
    return rating.percentText();
}

std::string intelligenceBadgeTooltip(const AiModelRating& rating) {
    const auto tier = rating.harnessTier();
    if (!tier)
        return "Intelligence not rated";
    std::string label(harnessTierLabel(*tier));
    // The lambda takes unsigned char because std::tolower is undefined for negative char values
    // other than EOF.
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "Intelligence " + rating.percentText() + " (" +
           std::to_string(rating.score.value_or(0)) + " on the Artificial Analysis index) · " +
           label + " harness";
}

std::string disclosureText(const AiProviderDisclosure& disclosure) {
    switch (disclosure.assurance) {
        case AiProviderAssurance::onDevice:
            return "Private, runs on this device";
        case AiProviderAssurance::selfHosted:
            return "Private, runs on your own server: " + disclosure.provider;
        case AiProviderAssurance::attestedEnclave:
            return "Private, processed in a hardware enclave at " + disclosure.provider;
        // Leaves the switch for the cloud wording below, which also covers a value that matches no
        // case, so nothing is called private by default.
        case AiProviderAssurance::standard:
            break;
    }
    return "Processed in the cloud by " + disclosure.provider;
}

std::string modelCircleAccessibleLabel(const AiModelChoice& choice) {
    if (choice.creditMultiplier) {
        return choice.name + ", " + std::to_string(*choice.creditMultiplier) +
               " times the credits. " + disclosureText(choice.disclosure);
    }
    return choice.name + ". " + disclosureText(choice.disclosure);
}

// Makes one pass per kind, so the groups come out as on-device, server, cloud and the given order
// holds within each. Cloud A, on-device B, cloud C becomes B, A, C.
std::vector<AiModelChoice> modelMenuEntries(const std::vector<AiModelChoice>& choices) {
    std::vector<AiModelChoice> out;
    for (const AiModelChoiceKind kind :
         {AiModelChoiceKind::onDevice, AiModelChoiceKind::server, AiModelChoiceKind::cloud}) {
        for (const auto& choice : choices) {
            if (choice.kind == kind)
                out.push_back(choice);
        }
    }
    return out;
}

AiCircleGrid modelCircleGrid(std::optional<double> availableWidth, int choiceCount,
                             double minimumCell) {
    AiCircleGrid grid;
    // At least one, so the clamp below has a valid range and perRow can't be a zero divisor, even
    // with no choices.
    const int count = std::max(choiceCount, 1);
    // Without a known width the grid takes just enough for all cells in one row.
    const double width = availableWidth.value_or(count * minimumCell);
    const int fit = static_cast<int>(std::floor(width / minimumCell));
    // Ten choices in a width of 320 with a minimum cell of 72 give 4 per row, each 80 wide. A
    // width below one minimum cell still gets one per row.
    grid.perRow = std::clamp(fit, 1, count);
    grid.cellWidth = width / grid.perRow;
    return grid;
}

std::string thinkingLevelLabel(AiThinkingLevel level) {
    return std::string(thinkingSelectorLabel(level));
}

namespace {

// A missing level, or one the options don't offer, falls back to the first position.
int positionOf(const AiThinkingOptions& options, std::optional<AiThinkingLevel> current) {
    if (current) {
        for (std::size_t i = 0; i < options.options.size(); ++i) {
            if (options.options[i].level == *current)
                return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace

AiThinkingSliderState thinkingSliderState(const AiThinkingOptions& options,
                                          std::optional<AiThinkingLevel> current, bool enabled) {
    AiThinkingSliderState state;
    state.count = static_cast<int>(options.options.size());
    // Returning here keeps the option lookup below from indexing an empty list.
    if (options.options.empty())
        return state;
    state.index = positionOf(options, current);
    // A single option is shown but can't be moved, as there is nothing to switch to.
    state.interactive = enabled && state.count >= 2;
    state.canIncrease = state.interactive && state.index < state.count - 1;
    state.canDecrease = state.interactive && state.index > 0;
    const auto& option = options.options[static_cast<std::size_t>(state.index)];
    state.heading = thinkingLevelLabel(option.level);
    state.tier = options.tierFor(option);
    state.intelligenceLine = state.tier ? "Intelligence " + option.rating.percentText() + " · " +
                                              std::string(harnessTierLabel(*state.tier))
                                        : "Intelligence not rated";
    state.accessibleValue = state.heading + ", " + state.intelligenceLine;
    return state;
}

std::optional<AiThinkingLevel> thinkingLevelAtPosition(const AiThinkingOptions& options,
                                                       std::optional<AiThinkingLevel> current,
                                                       double position) {
    if (options.options.empty())
        return std::nullopt;
    const int last = static_cast<int>(options.options.size()) - 1;
    // Rounds to the nearest stop and then limits it to the list: with three options, 1.5 selects
    // index 2, and so does 2.7.
    const int at = std::clamp(static_cast<int>(std::lround(position)), 0, last);
    const AiThinkingLevel level = options.options[static_cast<std::size_t>(at)].level;
    // No value means nothing to change, so a drag that ends on the current level has no effect. If
    // the current level is not among the options, position 0 still returns the first level,
    // although the slider already stands there.
    if (current && level == *current)
        return std::nullopt;
    return level;
}

}  // namespace kestrova::ai
