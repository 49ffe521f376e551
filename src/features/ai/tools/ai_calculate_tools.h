// The handler of the assistant's `calculate` function: prepared call arguments in, the result map
// for the model out. Refused input always comes back as a recoverable failure, never as an error.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/time/date_time.h"

namespace kestrova::ai {

class AiCalculateTools {
  public:
    // `now` is the turn's clock value, so every call of one turn sees the same "today".
    explicit AiCalculateTools(DateTime now) : now_(now) {}

    nlohmann::ordered_json calculate(const nlohmann::ordered_json& arguments) const;

  private:
    DateTime now_;
};

// {"ok": false, "recoverable": true, "result": message}
nlohmann::ordered_json recoverableResult(std::string_view message);

}  // namespace kestrova::ai
