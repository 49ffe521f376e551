// Small routines the runtimes share: where a streamed JSON object ends, a value as summary text,
// and the metrics of one segment from a runtime's cumulative counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/ai/harness/tools/ai_json_text.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai {

// Index just after the "}" that closes the object opening at `start`; none while unfinished.
std::optional<std::size_t> matchingBraceEnd(std::string_view text, std::size_t start);

// The JSON text of the value; its plain text when it cannot be written as JSON.
std::string encodeJsonOrText(const Json& value);

bool isEmptyMetrics(const AiInferenceMetrics& metrics);

struct AiSessionCounters {
    std::int64_t promptTokens = 0;
    std::int64_t generatedTokens = 0;
    std::optional<double> timeToFirstTokenMs;
    std::optional<double> decodeTokensPerSecond;
};

AiInferenceMetrics metricsFromSessionCounters(const AiSessionCounters& after,
                                              const AiSessionCounters& before,
                                              std::int64_t elapsedMs);

}  // namespace kestrova::ai
