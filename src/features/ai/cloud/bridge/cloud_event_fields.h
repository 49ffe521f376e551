// Reading fields of a relay event: texts with a fallback and token counts.
#pragma once

#include <cstdint>
#include <string>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

inline std::string textOf(const Json& event, const char* key, const char* fallback = "") {
    return event.contains(key) && event[key].is_string() ? event[key].get<std::string>()
                                                         : std::string(fallback);
}

inline void readCount(const Json& event, const char* key, std::int64_t& into) {
    if (event.contains(key)) {
        if (const auto n = wholeNumberIn(event[key])) {
            into = *n;
        }
    }
}

}  // namespace kestrova::ai
