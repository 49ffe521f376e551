// The end of a run of bytes that a JSON string holds as they are (printable ASCII other than the
// quote and the backslash), eight bytes at a time: the parser and the writer spend their time on
// the long plain strings of synced rows (note bodies, base64 cipher text).
#pragma once

#include <cstdint>
#include <cstring>

namespace kestrova::json_detail {

// True when some byte of `word` is zero.
constexpr bool hasZeroByte(std::uint64_t word) {
    return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}

// True when every byte of `word` is plain: 0x20..0x7F and neither '"' nor '\\'.
constexpr bool allPlain(std::uint64_t word) {
    const bool high = (word & 0x8080808080808080ULL) != 0;
    const bool control = ((word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL) != 0;
    return !high && !control && !hasZeroByte(word ^ 0x2222222222222222ULL) &&
           !hasZeroByte(word ^ 0x5C5C5C5C5C5C5C5CULL);
}

inline bool isPlainByte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The first byte in [p, end) that is not plain, or end.
inline const char* plainRunEnd(const char* p, const char* end) {
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (!allPlain(word)) {
            break;
        }
        p += 8;
    }
    while (p != end && isPlainByte(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

}  // namespace kestrova::json_detail
