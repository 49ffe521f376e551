// The texts a conversation's bubbles show that come from numbers and rows: times, durations,
// token counts and rates, the status word, the reply details, and the body a bubble draws.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "features/nutrition/nutrition_food_card.h"

namespace kestrova::ai {

// "999ms", "1.0s", "9.9s", "10s", "1m 01s".
std::string formatReplyDuration(std::int64_t milliseconds);
// "1,234" (negative counts keep their sign).
std::string formatTokenCount(std::int64_t count);
// "99.5 token/s" below 100, "100 token/s" and "1,250 token/s" from 100 on.
std::string formatTokenRate(double tokensPerSecond);
// The local time of day on the 24-hour clock: "00:05", "13:30".
std::string formatMessageTime(const DateTime& time);
// The working card's elapsed time: "9.0s", "10s", "1m 15s".
std::string formatElapsedSeconds(std::int64_t seconds);

// The word at the right of a bubble's header; none for a finished reply or a user message.
std::optional<std::string> messageStatusWord(std::string_view role, std::string_view status,
                                             std::string_view text);

struct AiReplyFigures {
    std::optional<std::int64_t> readTokenCount{};
    std::optional<std::int64_t> readDurationMs{};
    std::optional<std::int64_t> generatedTokenCount{};
    std::optional<std::int64_t> generationDurationMs{};
};
// The reply details of an assistant reply ("Took 2.4s", "Reading 1,234 tokens · 50.0 token/s",
// ...); empty when there are none.
std::vector<std::string> replyDetailLines(std::string_view status, const AiReplyFigures& figures);

// An error reply without the technical trailer the provider appended (a last fenced block that
// opens with one of the provider's error markers).
std::string cutErrorTrailer(const std::string& text);

// What a bubble's body draws: the text trimmed, "..." for a reply still empty while it streams,
// a single blank for any other empty text.
std::string bubbleBodyText(const std::string& displayText, std::string_view status);

// The food cards of a reply ({"v": 1, "foods": [...]}); none for any other version, malformed
// JSON or a food that does not read as a card.
std::vector<nutrition::NutritionFoodCard> replyCardFoods(
    const std::optional<std::string>& cardsJson);

// The edit and retry labels of the action row.
std::string retryActionLabel(bool hasLaterMessages);

}  // namespace kestrova::ai
