// The model picker's entries: on-device models as the catalogue's compatibility check offers
// them, then the cloud chat models the price list keeps active, with their labels, ratings,
// credit multipliers and disclosures.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_action_model.h"
#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

enum class AiModelChoiceKind { onDevice, server, cloud };

struct AiModelChoice {
    std::string id;
    std::string label;
    std::string name;
    std::string sizeLabel;
    bool usable = true;
    AiModelChoiceKind kind = AiModelChoiceKind::onDevice;
    std::optional<int> creditMultiplier;
    std::optional<std::string> icon;
    AiModelRating rating;
    AiProviderDisclosure disclosure;
    bool supportsImages = false;
};

// One compatibility decision of the on-device catalogue.
struct AiModelDecision {
    AiTurnModel model;
    bool offered = true;
    bool unsupported = false;
};

// What the picker reads of a cloud chat model.
struct AiCloudModelEntry {
    std::string id;
    std::string shortName;
    std::string displayName;
    std::optional<std::string> icon;
    bool debugOnly = false;
    std::string modelKey;
    int defaultCreditWeight = 10000;
    AiThinkingOptions thinking;
    AiProviderDisclosure disclosure;
    // The model's own name ("GPT-6 Sarvo"); the subtitle leads with it (else the short name).
    std::string modelLabel{};
};

struct AiPricing {
    std::set<std::string> inactiveKeys;
    std::map<std::string, int> creditWeights;
};

std::optional<int> creditMultiplier(const AiPricing& pricing, const AiCloudModelEntry& model);

std::vector<AiModelChoice> aiModelChoices(bool includeCloud,
                                          const std::vector<AiModelDecision>& decisions,
                                          const std::vector<AiCloudModelEntry>& cloudModels,
                                          const AiPricing& pricing,
                                          const std::optional<std::set<std::string>>& installedIds);

// "GPT-6 · Intelligence 71 · Full · runs on Sarvo’s servers · about 20× Sarvo's credits".
std::string cloudModelSubtitle(const AiCloudModelEntry& model, const AiPricing& pricing);

}  // namespace kestrova::ai
