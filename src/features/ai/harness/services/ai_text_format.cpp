/*
 * Turns text, counts and times into short display strings. The functions keep no state and return
 * new strings, so they can be called in any order. Both quoting functions clip through clipText,
 * which measures and cuts with the UTF-16 unit helpers, and quotedText first flattens whitespace
 * with collapseWhitespace.
 */
#include "features/ai/harness/services/ai_text_format.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

std::string clipText(std::string_view text, std::size_t maxUnits) {
    if (textUnits(text) <= maxUnits) {
        return std::string(text);
    }
    // Zero leaves no room even for the "…", and maxUnits - 1 would wrap round to a huge number.
    if (maxUnits == 0) {
        return {};
    }
    return std::string(prefixUnits(text, maxUnits - 1)) + "…";
}

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (std::size_t at = 0; at < text.size();) {
        const text::DecodedCodePoint point = text::decodeUtf8At(text, at);
        // Bytes that do not decode are copied as they are and end a whitespace run.
        if (point.valid && text::isWhitespace(point.codePoint)) {
            if (!inRun) {
                out += ' ';
            }
            inRun = true;
        } else {
            out.append(text.substr(at, point.size));
            inRun = false;
        }
        at += point.size;
    }
    return out;
}

std::string quotedText(std::string_view text, std::size_t maxUnits) {
    const std::string collapsed = collapseWhitespace(text);
    // Clipping comes last, so stray spaces do not use up the limit.
    return "\"" + clipText(text::trim(collapsed), maxUnits) + "\"";
}

std::string quoteTitle(std::string_view text) {
    return "“" + clipText(text::trim(text), 48) + "”";
}

std::string pluralize(std::int64_t n, std::string_view word) {
    return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

std::string formatThousands(std::int64_t n) {
    const bool negative = n < 0;
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before the 2
        // and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string formatDuration(std::chrono::milliseconds duration) {
    const std::int64_t ms = duration.count();
    if (ms < 1000) {
        return std::to_string(ms) + " ms";
    }
    if (ms < 60000) {
        if (ms < 10000) {
            // Adding 50 rounds to the nearest tenth: 3449 ms gives 34, shown as 3.4 s.
            const std::int64_t tenths = (ms + 50) / 100;
            return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
        }
        return std::to_string((ms + 500) / 1000) + " s";
    }
    const std::int64_t minutes = ms / 60000;
    // From a minute up, seconds are cut, not rounded: 3725900 ms is 62 min 5 s.
    const std::int64_t seconds = (ms % 60000) / 1000;
    return std::to_string(minutes) + " min" +
           (seconds == 0 ? std::string() : " " + std::to_string(seconds) + " s");
}

std::string formatWaitShort(std::int64_t ms) {
    if (ms < 10000) {
        // A negative wait shows as 0.0s.
        const std::int64_t tenths = (std::max<std::int64_t>(ms, 0) + 50) / 100;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "s";
    }
    // Rounding comes before the choice of unit, so 59600 ms becomes 1m 0s.
    const std::int64_t seconds = (ms + 500) / 1000;
    if (seconds < 60) {
        return std::to_string(seconds) + "s";
    }
    return std::to_string(seconds / 60) + "m " + std::to_string(seconds % 60) + "s";
}

}  // namespace kestrova::ai
