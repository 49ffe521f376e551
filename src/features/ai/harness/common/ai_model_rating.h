// A model's intelligence rating, the harness tier it earns and the texts shown for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai {

enum class AiHarnessTier { compact, standard, full };
std::string_view harnessTierName(AiHarnessTier tier);
std::string_view harnessTierLabel(AiHarnessTier tier);
std::optional<AiHarnessTier> parseHarnessTier(std::string_view name);

enum class AiRatingEvidence { unrated, estimated, derived, supported };

struct AiModelRating {
    std::optional<int> score;
    AiRatingEvidence evidence = AiRatingEvidence::unrated;
    std::string date;  // yyyy-MM-dd, empty when unrated

    std::optional<AiHarnessTier> harnessTier() const;
    std::optional<int> percent() const;
    std::string percentText() const;
    std::string intelligenceLabel() const;
    bool supportsBackgroundReview(bool optedOut) const;
    bool operator==(const AiModelRating&) const = default;
};

// Cloud turns always run the full harness; on-device turns follow the rating, standard when
// the model is unrated.
AiHarnessTier harnessTierFor(const AiModelRating& rating, bool onDevice);

}  // namespace kestrova::ai
