/*
 * Turns a raw score into a harness tier, a percentage and the label shown for a model. A missing
 * score is carried through as none until a text, a yes/no answer or a default tier is needed. Tier
 * names and labels are kept apart because parseHarnessTier reads the names back.
 */
#include "features/ai/harness/common/ai_model_rating.h"

#include <cmath>

namespace kestrova::ai {

std::string_view harnessTierName(AiHarnessTier tier) {
    switch (tier) {
        case AiHarnessTier::compact:
            return "compact";
        case AiHarnessTier::standard:
            return "standard";
        case AiHarnessTier::full:
            break;
    }
    return "full";
}

std::string_view harnessTierLabel(AiHarnessTier tier) {
    switch (tier) {
        case AiHarnessTier::compact:
            return "Compact";
        case AiHarnessTier::standard:
            return "Standard";
        case AiHarnessTier::full:
            break;
    }
    return "Full";
}

// Exact, case-sensitive match, so "Compact" gives none; a new tier must also be added to this
// loop's list.
std::optional<AiHarnessTier> parseHarnessTier(std::string_view name) {
    for (auto tier : {AiHarnessTier::compact, AiHarnessTier::standard, AiHarnessTier::full}) {
        if (harnessTierName(tier) == name)
            return tier;
    }
    return std::nullopt;
}

std::optional<AiHarnessTier> AiModelRating::harnessTier() const {
    if (!score)
        return std::nullopt;
    // Bounds are inclusive: 14 is compact, 15 to 29 standard, 30 and up full.
    if (*score <= 14)
        return AiHarnessTier::compact;
    if (*score <= 29)
        return AiHarnessTier::standard;
    return AiHarnessTier::full;
}

std::optional<int> AiModelRating::percent() const {
    if (!score)
        return std::nullopt;
    // A score of 30 gives 71.4, shown as 71; a score above 42 goes past 100, as nothing clamps it.
    return static_cast<int>(std::lround(*score * 100.0 / 42.0));
}

std::string AiModelRating::percentText() const {
    const auto p = percent();
    return p ? std::to_string(*p) : "—";
}

std::string AiModelRating::intelligenceLabel() const {
    const auto tier = harnessTier();
    if (!tier)
        return "Intelligence not rated";
    return "Intelligence " + percentText() + " · " + std::string(harnessTierLabel(*tier));
}

bool AiModelRating::supportsBackgroundReview(bool optedOut) const {
    // An unrated model counts as 0 and so stays below the limit.
    return !optedOut && score.value_or(0) >= 18;
}

AiHarnessTier harnessTierFor(const AiModelRating& rating, bool onDevice) {
    if (!onDevice)
        return AiHarnessTier::full;
    return rating.harnessTier().value_or(AiHarnessTier::standard);
}

}  // namespace kestrova::ai
