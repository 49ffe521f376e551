/*
 * Turns on-device model decisions and cloud catalogue entries into one list of choices, and writes
 * the subtitle of a cloud model. On-device choices come first, each group keeping its input order.
 * Pricing both hides inactive cloud models and supplies the credit multiplier shown in the list
 * and the subtitle.
 */
#include "features/ai/harness/common/ai_model_choices.h"

#include "features/ai/harness/common/ai_runtime_budget.h"

namespace kestrova::ai {

// A weight listed in pricing under the model's key wins over the model's own default.
std::optional<int> creditMultiplier(const AiPricing& pricing, const AiCloudModelEntry& model) {
    const auto it = pricing.creditWeights.find(model.modelKey);
    return creditMultiplier(it != pricing.creditWeights.end() ? it->second
                                                              : model.defaultCreditWeight);
}

std::vector<AiModelChoice> aiModelChoices(
    bool includeCloud, const std::vector<AiModelDecision>& decisions,
    const std::vector<AiCloudModelEntry>& cloudModels, const AiPricing& pricing,
    const std::optional<std::set<std::string>>& installedIds) {
    std::vector<AiModelChoice> out;
    for (const auto& d : decisions) {
        // Without installedIds there is no installation filter, whereas an empty set hides every
        // on-device model. Unsupported models stay in the list but are marked not usable below.
        if (!d.offered || (installedIds && !installedIds->contains(d.model.id)))
            continue;
        AiModelChoice c;
        c.id = d.model.id;
        c.label = modelShortLabel(d.model.displayName);
        c.name = d.model.displayName;
        c.sizeLabel = modelSizeLabel(d.model.id);
        c.usable = !d.unsupported;
        c.kind = AiModelChoiceKind::onDevice;
        c.disclosure = AiProviderDisclosure::onDevice();
        c.rating = d.model.rating;
        c.supportsImages = d.model.supportsImages;
        out.push_back(std::move(c));
    }
    if (!includeCloud)
        return out;
    for (const auto& m : cloudModels) {
        if (m.debugOnly || pricing.inactiveKeys.contains(m.modelKey))
            continue;
        // Fields not set here, such as usable, sizeLabel and supportsImages, keep the defaults of
        // AiModelChoice.
        AiModelChoice c;
        c.id = m.id;
        c.label = m.shortName;
        c.name = m.displayName;
        c.kind = AiModelChoiceKind::cloud;
        c.creditMultiplier = creditMultiplier(pricing, m);
        c.icon = m.icon;
        c.rating = m.thinking.optionFor(std::nullopt).rating;
        c.disclosure = m.disclosure;
        out.push_back(std::move(c));
    }
    return out;
}

// Any assurance other than standard gets the "privately" wording, so a new enum value would get it
// too. The credit part is left out when there is no multiplier.
std::string cloudModelSubtitle(const AiCloudModelEntry& model, const AiPricing& pricing) {
    const auto rating = model.thinking.optionFor(std::nullopt).rating;
    const std::string provider =
        model.disclosure.assurance == AiProviderAssurance::standard
            ? "runs on " + model.disclosure.provider + "\u2019s servers"
            : "runs privately on " + model.disclosure.provider + "\u2019s servers";
    const std::string& name = model.modelLabel.empty() ? model.shortName : model.modelLabel;
    std::string out = name + " · " + rating.intelligenceLabel() + " · " + provider;
    if (const auto multiplier = creditMultiplier(pricing, model)) {
        out += " · about " + std::to_string(*multiplier) + "× Sarvo's credits";
    }
    return out;
}

}  // namespace kestrova::ai
