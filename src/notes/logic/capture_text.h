// Splitting a quick capture into title and body. A capture is typed into a one-line box, so a
// long text is cut into a title of at most 480 UTF-16 units (at the first line break, else at a
// word break) and a body with the rest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::notes {

inline constexpr std::size_t kCaptureTitleLimit = 480;

struct CaptureSplit {
    std::optional<std::string> body;  // none when neither given nor cut off
    std::string title;
    friend bool operator==(const CaptureSplit&, const CaptureSplit&) = default;
};

// With a non-blank `body` the whole trimmed text is the title (line breaks stay). Otherwise a
// text of at most 480 units without a line feed is the title whole; a longer one is cut at its
// first line feed when that lies at index 480 or before, else at the first space, tab or line
// feed from index 480 on (at 480 itself when there is none).
CaptureSplit splitCaptureText(std::string_view text, const std::optional<std::string>& body);

// The first index at or after `start` (clamped) that holds a space, tab or line feed; -1 when
// there is none. Other white space does not count.
long wordBreakIndex(std::u16string_view text, long start);

// The part of a title before its first line feed.
std::string previewOfTitle(std::string_view title);

}  // namespace kestrova::notes
