// The words and numbers of the model bar, the model circles and the thinking slider: titles,
// credit texts, badge tooltips, disclosures, how many circles share a row, and where the slider
// stands for a level. Kept free of GTK so each rule is checked on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_model_choices.h"
#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

inline constexpr const char* kChooseAiTitle = "Choose AI";
inline constexpr const char* kModelBarTooltip = "AI for the next question";
inline constexpr const char* kCreditsUsedTooltip = "Credits this chat has used";

// The first choice with the id, or none.
const AiModelChoice* selectedModelChoice(const std::vector<AiModelChoice>& choices,
                                         const std::string& selectedId);
// The entry's name ("Choose AI" without one), with " · on device" when the cloud model runs here.
std::string modelBarTitle(const AiModelChoice* selected, bool runsOnDevice);
// "<1 credit", "1 credit", "1,234 credits"; none for no, zero or negative credits.
std::optional<std::string> creditsUsedText(std::optional<double> credits);
// "20×".
std::string creditMultiplierText(int multiplier);
std::string creditMultiplierTooltip(int multiplier);
// The badge's figure ("—" unrated) and its tooltip.
std::string intelligenceBadgeText(const AiModelRating& rating);
std::string intelligenceBadgeTooltip(const AiModelRating& rating);
std::string disclosureText(const AiProviderDisclosure& disclosure);
// The circle's accessible label: name, multiplier and disclosure.
std::string modelCircleAccessibleLabel(const AiModelChoice& choice);
// The menu's order: on-device models, then the own server's, then the cloud's, each group in
// the given order.
std::vector<AiModelChoice> modelMenuEntries(const std::vector<AiModelChoice>& choices);

// Cells per row of the circle selector for an available width (none: unbounded).
struct AiCircleGrid {
    int perRow = 1;
    double cellWidth = 88;
};
AiCircleGrid modelCircleGrid(std::optional<double> availableWidth, int choiceCount,
                             double minimumCell = 88);

std::string thinkingLevelLabel(AiThinkingLevel level);

// Where the thinking slider stands: the first option of the level (the first when none).
struct AiThinkingSliderState {
    int index = 0;
    int count = 1;
    bool interactive = false;
    bool canIncrease = false;
    bool canDecrease = false;
    std::string heading;
    std::string intelligenceLine;
    std::optional<AiHarnessTier> tier;
    // "Thinking, Intelligence 62 · Full".
    std::string accessibleValue;
};
AiThinkingSliderState thinkingSliderState(const AiThinkingOptions& options,
                                          std::optional<AiThinkingLevel> current, bool enabled);
// The level for a slider position (rounded and clamped), or none when it is the current one.
std::optional<AiThinkingLevel> thinkingLevelAtPosition(const AiThinkingOptions& options,
                                                       std::optional<AiThinkingLevel> current,
                                                       double position);

}  // namespace kestrova::ai
