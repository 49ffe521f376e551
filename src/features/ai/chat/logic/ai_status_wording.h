// The words a running reply's status line and a background review's reflecting line show: a
// phrase that changes as the wait grows, now and then a playful one picked from a hash of the
// tick and the day, so the choice looks random but is the same for the same moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::ai {

// What the festive layer lends the wording: whether it is on, and the phrases of today's event.
struct AiWordingFestive {
    bool playful = false;
    std::vector<std::string> seasonalPhrases;
};

class AiStatusWording {
  public:
    // The status line's text at `seconds` into a reply (each phrase ends with "…").
    static std::string working(std::int64_t seconds, const AiWordingFestive& festive,
                               const DateTime& now);
    // The reflecting line's text at `tick` (one tick every 5 seconds).
    static std::string reflecting(std::int64_t tick, const AiWordingFestive& festive, bool memory,
                                  std::int64_t messageId, bool skills, const DateTime& now);
    // A playful phrase from `list` (or from the seasonal list), or none when the hash says no.
    static std::optional<std::string> playfulPick(std::int64_t tick, std::int64_t seed,
                                                  const DateTime& now,
                                                  const std::vector<std::string_view>& list,
                                                  const std::vector<std::string>& seasonal);
    // The integer hash both picks share.
    static std::int64_t mix(std::int64_t x);

    static const std::vector<std::string_view>& workingPhrases();
    static const std::vector<std::string_view>& longWaitPhrases();
    static const std::vector<std::string_view>& playfulWorkingPhrases();
    static const std::vector<std::string_view>& memoryReviewPhrases();
    static const std::vector<std::string_view>& skillReviewPhrases();
    static const std::vector<std::string_view>& playfulReviewPhrases();
    static const std::vector<std::string_view>& nightPhrases();
};

}  // namespace kestrova::ai
