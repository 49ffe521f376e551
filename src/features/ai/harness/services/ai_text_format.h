// The small text formatters the tool loop and the chat share: clipping to a length in UTF-16
// code units (always on a code-point boundary), quoting, durations, thousands separators and
// plural nouns.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::ai {

// The text itself when at most `maxUnits` long; else its first maxUnits − 1 units and "…".
std::string clipText(std::string_view text, std::size_t maxUnits);
// Whitespace runs made one space, trimmed, clipped, between straight double quotes.
std::string quotedText(std::string_view text, std::size_t maxUnits = 60);
// Trimmed, clipped to 48, between “ and ”.
std::string quoteTitle(std::string_view text);
// "1 note", "0 notes", "2 foods".
std::string pluralize(std::int64_t n, std::string_view word);
// "1,234,567", "-1,000".
std::string formatThousands(std::int64_t n);
// "999 ms", "3.4 s", "42 s", "1 min", "62 min 5 s".
std::string formatDuration(std::chrono::milliseconds duration);
// "1.2s", "42s", "1m 5s".
std::string formatWaitShort(std::int64_t ms);
// Every whitespace run made one space.
std::string collapseWhitespace(std::string_view text);

}  // namespace kestrova::ai
