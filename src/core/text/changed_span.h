// Where two versions of a long text differ, for counts that follow the change instead of the
// whole text: a count over the changed span of each version, plus the shared parts (which count
// alike in both), gives the difference of the whole counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrova::text {

// [start, endBefore) of `before` and [start, endAfter) of `after` hold all that differs; what
// lies before `start` and from the ends on is the same bytes in both.
struct ChangedSpan {
    std::size_t start = 0;
    std::size_t endBefore = 0;
    std::size_t endAfter = 0;
};

// The span between the texts' common start and end, widened on both sides until it is bounded by
// a byte that `isCut` accepts (or a text's start or end): the byte before `start` and the bytes at
// the ends. `isCut` must accept only ASCII bytes, which no UTF-8 decoding (well- or ill-formed)
// ever takes into another character, so each part decodes alone as it does within the whole.
ChangedSpan changedSpan(std::string_view before, std::string_view after, bool (*isCut)(char));

// The UTF-16 length of `after` less that of `before` (utf16Length's counts), read over the
// changed span only.
std::int64_t utf16LengthChange(std::string_view before, std::string_view after);

}  // namespace kestrova::text
