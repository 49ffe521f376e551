/*
 * Turns a reference's rectangle into a card position, and stored note values into the strings and
 * lookup key a card needs. The functions share no state and take the window width and the current
 * time as arguments, so a result depends on the inputs alone. Placement works with the card's
 * maximum height, since the real height is not known yet when the side is chosen.
 */
#include "features/hover_peek/logic/peek_rules.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <vector>

#include "core/text/whitespace.h"

namespace kestrova::peek {

PeekPlacement placePeekCard(const PeekRect& reference, double windowWidth,
                            const std::optional<PeekRect>& keepClear) {
    PeekPlacement p;
    const double maxLeft = windowWidth - kPeekCardWidth - kPeekMargin;
    // std::clamp needs its lower bound not to exceed the upper, hence the guard. A window 340 wide
    // gives maxLeft 340 - 320 - 12 = 8, so the card sits at 12.
    p.left = maxLeft < kPeekMargin ? kPeekMargin : std::clamp(reference.x, kPeekMargin, maxLeft);
    // The card may be as tall as its maximum: going above on less room would clip its top.
    p.above = reference.y - kPeekCardMaxHeight - kPeekGap >= 0;
    // A reference at y 300 leaves 300 - 260 - 8 = 32, so the card goes above with its bottom edge
    // at 292.
    p.edge = p.above ? reference.y - kPeekGap : reference.y + reference.height + kPeekGap;
    if (keepClear && p.above) {
        const PeekRect& k = *keepClear;
        const double top = p.edge - kPeekCardMaxHeight;
        // The comparisons are strict: a card that merely touches the rectangle does not cover it.
        const bool covers = p.left < k.x + k.width && p.left + kPeekCardWidth > k.x &&
                            top < k.y + k.height && p.edge > k.y;
        if (covers) {
            const double beside = reference.x + reference.width + kPeekGap;
            if (beside + kPeekCardWidth <= windowWidth - kPeekMargin) {
                return {beside, false, reference.y};
            }
            p.above = false;
            p.edge = reference.y + reference.height + kPeekGap;
        }
    }
    return p;
}

std::string peekRelativeAge(const DateTime& updatedAt, const DateTime& now) {
    using namespace std::chrono;
    // An update time later than `now` gives a negative span, which reads "just now".
    const auto elapsed = now - updatedAt;
    if (elapsed < minutes(1)) {
        return "just now";
    }
    if (elapsed < minutes(60)) {
        return std::to_string(duration_cast<minutes>(elapsed).count()) + "m ago";
    }
    if (elapsed < hours(24)) {
        return std::to_string(duration_cast<hours>(elapsed).count()) + "h ago";
    }
    const auto days = duration_cast<hours>(elapsed).count() / 24;
    if (days >= 30) {
        return std::to_string(days / 30) + "mo ago";
    }
    return std::to_string(days) + "d ago";
}

std::string peekPreviewText(std::string_view plainText, std::string_view preview) {
    std::string_view text = text::trim(plainText);
    if (text.empty()) {
        text = text::trim(preview);
    }
    std::string out;
    int kept = 0;
    std::size_t start = 0;
    while (start <= text.size() && kept < 15) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (!text::trim(line).empty()) {
            if (kept > 0) {
                out += '\n';
            }
            out += line;
            ++kept;
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::int64_t> decimalThoughtId(std::string_view reference) {
    // The longest 64-bit value, -9223372036854775808, has 20 characters with its sign.
    if (reference.empty() || reference.size() > 20) {
        return std::nullopt;
    }
    const std::size_t digitsFrom = reference.front() == '-' ? 1 : 0;
    const std::string_view digits = reference.substr(digitsFrom);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // SQLite's text of an integer has no leading zeros and no "-0".
    if (digits.size() > 1 && digits.front() == '0') {
        return std::nullopt;
    }
    if (digitsFrom == 1 && digits == "0") {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] =
        std::from_chars(reference.data(), reference.data() + reference.size(), value);
    // Too large a number, such as 9223372036854775808, fails here and is then looked up as a sync
    // id.
    if (error != std::errc() || end != reference.data() + reference.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kestrova::peek
