/*
 * Small helpers without state that find the end of a JSON object in text, encode JSON without
 * losing it to bad bytes, and turn session counters into the metrics of one segment. The metrics
 * come from two counter snapshots and the elapsed time, which is split between reading and
 * generating.
 */
#include "features/ai/runtime/services/runtime_routines.h"

#include <algorithm>
#include <cmath>

namespace kestrova::ai {

// Returns the position just past the closing brace, or nothing if the object is cut off. For
// {"a":"}"}x from 0 the result is 9: the brace at 6 lies inside a string and is not counted. The
// scan must start at or before the opening brace, outside any string.
std::optional<std::size_t> matchingBraceEnd(std::string_view text, std::size_t start) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString && c == '{') {
            ++depth;
        } else if (!inString && c == '}') {
            if (depth == 1) {
                return i + 1;
            }
            --depth;
        }
    }
    return std::nullopt;
}

// A text that dump() rejects comes back raw, without quotes or escapes; other values are dumped
// again with the bad bytes replaced.
std::string encodeJsonOrText(const Json& value) {
    try {
        return value.dump();
    } catch (const std::exception&) {
        // Ill-formed UTF-8 in a text: keep the bytes rather than lose the summary.
        return value.is_string() ? value.get<std::string>()
                                 : value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

bool isEmptyMetrics(const AiInferenceMetrics& m) {
    return m.readTokens <= 0 && m.generatedTokens <= 0 && m.readDurationMs <= 0 &&
           m.generationDurationMs <= 0;
}

namespace {

// A counter lower than before is taken as restarted: 300 to 500 gives 200, but 300 to 120 gives
// 120.
std::int64_t counterDelta(std::int64_t after, std::int64_t before) {
    if (after < 1 || after == before) {
        return 0;
    }
    return before < after ? after - before : after;
}

// The inner max keeps the upper bound at 0 or more, as std::clamp needs its bounds in order.
std::int64_t clampMs(double value, std::int64_t elapsedMs) {
    return std::clamp<std::int64_t>(std::llround(value), 0, std::max<std::int64_t>(elapsedMs, 0));
}

}  // namespace

AiInferenceMetrics metricsFromSessionCounters(const AiSessionCounters& after,
                                              const AiSessionCounters& before,
                                              std::int64_t elapsedMs) {
    AiInferenceMetrics m;
    m.readTokens = counterDelta(after.promptTokens, before.promptTokens);
    m.generatedTokens = counterDelta(after.generatedTokens, before.generatedTokens);
    std::optional<std::int64_t> firstTokenMs;
    if (after.timeToFirstTokenMs) {
        firstTokenMs = clampMs(*after.timeToFirstTokenMs, elapsedMs);
    }
    if (m.generatedTokens > 0) {
        // The reported speed is preferred: 50 tokens at 25 per second give 2000 ms, capped at the
        // elapsed time. Otherwise generation is what follows the first token, so 3000 ms with a
        // first token at 800 gives 2200.
        if (after.decodeTokensPerSecond && *after.decodeTokensPerSecond > 0) {
            m.generationDurationMs = clampMs(
                static_cast<double>(m.generatedTokens) * 1000.0 / *after.decodeTokensPerSecond,
                elapsedMs);
        } else {
            // Without a first-token time the whole segment counts as reading.
            m.generationDurationMs =
                std::max<std::int64_t>(0, elapsedMs - firstTokenMs.value_or(elapsedMs));
        }
    }
    // Reading gets what generation leaves, 1000 of 3000 ms in the first case, and stays 0 if no
    // tokens were read.
    const std::int64_t rest = elapsedMs - m.generationDurationMs;
    m.readDurationMs = m.readTokens < 1 || rest < 1 ? 0 : rest;
    return m;
}

}  // namespace kestrova::ai
