// The assistant's exact calculator: cleans an expression written in a Python-like notation,
// takes named numbers and dates copied from the user's notes, and evaluates exactly where it can.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/time/date_time.h"
#include "features/ai/tools/ai_calculation.h"

namespace kestrova::ai {

class AiCalculator {
  public:
    // Longest expression and most variables one call may carry.
    static constexpr std::size_t kMaxLength = 1000;  // UTF-16 code units
    static constexpr std::size_t kMaxVariables = 50;

    using Variables = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

    // Throws AiCalculationException with a sentence for the model. `now` supplies "today": the
    // calendar day it shows in its own zone.
    static AiCalculation evaluate(std::string_view expression, const DateTime& now,
                                  const Variables& variables = {});

    // The replacement of typographic signs and digit-group spaces (exposed for tests and fuzzing).
    static std::string normalize(std::string_view expression);
};

}  // namespace kestrova::ai
