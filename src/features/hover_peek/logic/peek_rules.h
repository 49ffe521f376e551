// The hover peek's pure rules: the card's place beside its reference, the relative age line, the
// first lines of the preview, the folder colour and the reference forms the lookup accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"

namespace kestrova::peek {

inline constexpr double kPeekCardWidth = 320;
inline constexpr double kPeekCardMaxHeight = 260;
inline constexpr double kPeekGap = 8;
inline constexpr double kPeekMargin = 12;

struct PeekRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct PeekPlacement {
    double left = 0;
    bool above = false;
    // The card's bottom edge when above, else its top edge.
    double edge = 0;
};

// Left edge clamped into the window; above only when the whole card fits over the reference.
// A card that would cover `keepClear` (a search field above the rows) goes beside the reference
// when the window has room there, else below it.
PeekPlacement placePeekCard(const PeekRect& reference, double windowWidth,
                            const std::optional<PeekRect>& keepClear = std::nullopt);

// "just now", "12m ago", "1h ago", "29d ago", "1mo ago".
std::string peekRelativeAge(const DateTime& updatedAt, const DateTime& now);

// The first 15 non-blank lines of the trimmed plain text, else of the trimmed preview.
std::string peekPreviewText(std::string_view plainText, std::string_view preview);

// An id written as SQLite writes it in decimal; none for anything else (then a sync id).
std::optional<std::int64_t> decimalThoughtId(std::string_view reference);

}  // namespace kestrova::peek
