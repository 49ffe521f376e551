#include "core/text/changed_span.h"

#include <algorithm>
#include <cstring>

#include "core/text/utf.h"

namespace kestrova::text {

namespace {

// Compared a block at a time: memcmp is many times faster than a byte loop over megabytes.
constexpr std::size_t kBlock = 4096;

std::size_t commonPrefixLength(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + kBlock <= limit && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) {
        at += kBlock;
    }
    while (at < limit && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// At most `limit` bytes, so that the common end does not overlap the common start.
std::size_t commonSuffixLength(std::string_view a, std::string_view b, std::size_t limit) {
    const char* endA = a.data() + a.size();
    const char* endB = b.data() + b.size();
    std::size_t n = 0;
    while (n + kBlock <= limit && std::memcmp(endA - n - kBlock, endB - n - kBlock, kBlock) == 0) {
        n += kBlock;
    }
    while (n < limit && *(endA - n - 1) == *(endB - n - 1)) {
        ++n;
    }
    return n;
}

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

}  // namespace

ChangedSpan changedSpan(std::string_view before, std::string_view after, bool (*isCut)(char)) {
    const std::size_t prefix = commonPrefixLength(before, after);
    const std::size_t suffix =
        commonSuffixLength(before, after, std::min(before.size(), after.size()) - prefix);
    ChangedSpan span{prefix, before.size() - suffix, after.size() - suffix};
    while (span.start > 0 && !isCut(before[span.start - 1])) {
        --span.start;
    }
    // The common end is the same bytes in both texts: it is read in `before`.
    while (span.endBefore < before.size() && !isCut(before[span.endBefore])) {
        ++span.endBefore;
        ++span.endAfter;
    }
    return span;
}

std::int64_t utf16LengthChange(std::string_view before, std::string_view after) {
    const ChangedSpan span = changedSpan(before, after, isAscii);
    return static_cast<std::int64_t>(
               utf16Length(after.substr(span.start, span.endAfter - span.start))) -
           static_cast<std::int64_t>(
               utf16Length(before.substr(span.start, span.endBefore - span.start)));
}

}  // namespace kestrova::text
