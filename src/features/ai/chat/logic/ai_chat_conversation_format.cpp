/*
 * Turns the numbers and stored fields of a chat reply into the short texts its bubble shows. The
 * functions keep no state and can be called in any order. The reply details build on one another:
 * replyDetailLines asks tokenLine for its reading and generating lines, which in turn use
 * formatTokenCount and formatTokenRate. Missing figures, blank text and unreadable card JSON give
 * fewer lines, a placeholder or an empty list instead of an error.
 */
#include "features/ai/chat/logic/ai_chat_conversation_format.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "core/json/json_reader.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

std::string formatReplyDuration(std::int64_t milliseconds) {
    if (milliseconds < 1000) {
        return fmt::format("{}ms", milliseconds);
    }
    // Whole minutes and seconds are cut, not rounded, so 61999 ms reads "1m 01s".
    if (milliseconds >= 60000) {
        return fmt::format("{}m {:02d}s", milliseconds / 60000, (milliseconds % 60000) / 1000);
    }
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    if (seconds < 10) {
        return fmt::format("{:.1f}s", seconds);
    }
    // Rounds to the nearest second, halves upward: 12500 ms reads "13s".
    return fmt::format("{}s", std::llround(seconds));
}

std::string formatTokenCount(std::int64_t count) {
    const bool negative = count < 0;
    // Negating in unsigned arithmetic keeps the smallest 64-bit value correct, whose positive
    // counterpart does not fit a signed one.
    const auto magnitude = static_cast<std::uint64_t>(count);
    const std::string digits = std::to_string(negative ? 0 - magnitude : magnitude);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: for "1234" that is at i =
        // 1, giving "1,234". The i > 0 test prevents a leading comma in "123".
        if (i > 0 && (n - i) % 3 == 0) {
            out.push_back(',');
        }
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

std::string formatTokenRate(double tokensPerSecond) {
    if (tokensPerSecond >= 100) {
        return formatTokenCount(std::llround(tokensPerSecond)) + " token/s";
    }
    return fmt::format("{:.1f} token/s", tokensPerSecond);
}

std::string formatMessageTime(const DateTime& time) {
    // The app keeps a 24-hour clock whatever the desktop's locale prefers.
    const DateTimeParts parts = time.toLocal().parts();
    return fmt::format("{:02d}:{:02d}", parts.hour, parts.minute);
}

std::string formatElapsedSeconds(std::int64_t seconds) {
    // Seconds are not padded here, unlike in formatReplyDuration: 65 gives "1m 5s".
    if (seconds >= 60) {
        return fmt::format("{}m {}s", seconds / 60, seconds % 60);
    }
    if (seconds >= 10) {
        return fmt::format("{}s", seconds);
    }
    return fmt::format("{:.1f}s", static_cast<double>(seconds));
}

std::optional<std::string> messageStatusWord(std::string_view role, std::string_view status,
                                             std::string_view text) {
    // The role is tested first, so a system row gets its word from its text whatever its status
    // is.
    if (role == "system") {
        return text.starts_with("Compacting older chat context") ? "Context" : "Thinking";
    }
    if (status == "streaming") {
        return "Generating";
    }
    if (status == "cancelled") {
        return "Stopped";
    }
    if (status == "error") {
        return "Error";
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> tokenLine(std::string_view word,
                                     const std::optional<std::int64_t>& count,
                                     const std::optional<std::int64_t>& durationMs) {
    if (!count || *count <= 0) {
        return std::nullopt;
    }
    std::string line = fmt::format("{} {} tokens", word, formatTokenCount(*count));
    // Without a positive duration the line stays but has no rate, which also avoids dividing by
    // zero. 1234 tokens in 24680 ms give 50.0 token/s.
    if (durationMs && *durationMs > 0) {
        const double rate = static_cast<double>(*count) * 1000.0 / static_cast<double>(*durationMs);
        line += " \u00b7 " + formatTokenRate(rate);
    }
    return line;
}

}  // namespace

std::vector<std::string> replyDetailLines(std::string_view status, const AiReplyFigures& figures) {
    std::vector<std::string> lines;
    if (figures.generationDurationMs) {
        lines.push_back("Took " + formatReplyDuration(*figures.generationDurationMs));
    }
    // The duration line above appears for any status, the token lines for a completed reply only.
    if (status == "complete") {
        // The loop takes a copy because the elements of an initializer list are const and could
        // not be moved from.
        for (auto line :
             {tokenLine("Reading", figures.readTokenCount, figures.readDurationMs),
              tokenLine("Generating", figures.generatedTokenCount, figures.generationDurationMs)}) {
            if (line) {
                lines.push_back(std::move(*line));
            }
        }
    }
    return lines;
}

std::string cutErrorTrailer(const std::string& text) {
    static constexpr std::string_view kFence = "\n\n```\n";
    // Only the last fence is considered, so earlier code blocks in the message survive.
    const std::size_t at = text.rfind(kFence);
    if (at == std::string::npos) {
        return text;
    }
    // Lowercased for the comparison alone, which is why the markers must be written in lowercase.
    // The cut is made in the original text.
    const std::string after = text::toLower(std::string_view(text).substr(at + kFence.size()));
    static constexpr std::array<std::string_view, 3> kMarkers = {
        "cloudaiproviderexception", "cloudaideniedexception", "provider_http_"};
    for (const std::string_view marker : kMarkers) {
        if (std::string_view(after).starts_with(marker)) {
            return std::string(text::trimRight(std::string_view(text).substr(0, at)));
        }
    }
    return text;
}

std::string bubbleBodyText(const std::string& displayText, std::string_view status) {
    const std::string_view trimmed = text::trim(displayText);
    if (!trimmed.empty()) {
        return std::string(trimmed);
    }
    return status == "streaming" ? "..." : " ";
}

std::vector<nutrition::NutritionFoodCard> replyCardFoods(
    const std::optional<std::string>& cardsJson) {
    if (!cardsJson || text::trim(*cardsJson).empty()) {
        return {};
    }
    try {
        return nutrition::foodCardsFromJson(readJsonOrDiscarded<nlohmann::json>(*cardsJson));
    } catch (const std::exception&) {
        return {};  // one food that does not read spoils the set: no cards, no error
    }
}

std::string retryActionLabel(bool hasLaterMessages) {
    return hasLaterMessages ? "Retry answer (replaces later messages)" : "Retry answer";
}

}  // namespace kestrova::ai
