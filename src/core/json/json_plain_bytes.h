// The end of a run of bytes that a JSON string holds as they are (printable ASCII other than the
// quote and the backslash), eight bytes at a time: the parser and the writer spend their time on
// the long plain strings of synced rows (note bodies, base64 cipher text).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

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

// The length of the UTF-8 sequence of two to four bytes at `at`, as RFC 3629 allows them (no
// overlong forms, no surrogates, nothing past U+10FFFF); 0 when there is none.
inline std::size_t multiByteLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t extra = 2;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
    } else if (lead == 0xF0) {
        extra = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        extra = 3;
    } else if (lead == 0xF4) {
        extra = 3;
        high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < extra + 1) {
        return 0;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return extra + 1;
}

}  // namespace kestrova::json_detail
