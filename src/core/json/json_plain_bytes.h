// The end of a run of bytes that a JSON string holds as they are (printable ASCII other than the
// quote and the backslash), 32 bytes at a time where the processor has AVX2 and eight at a time
// otherwise: the parser and the writer spend their time on the long plain strings of synced rows
// (note bodies, base64 cipher text).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTROVA_JSON_AVX2 1
#endif

namespace kestrova::json_detail {

// The high bit of the first byte of `word` (in memory order) that is not plain: 0x20..0x7F and
// neither '"' nor '\\'; 0 when all eight are. The subtractions can mark bytes after a marked
// one, never before, so the lowest mark is exact.
constexpr std::uint64_t otherBytes(std::uint64_t word) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    return (word | ((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
            ((backslash - kOnes) & ~backslash)) &
           kHigh;
}

inline bool isPlainByte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

inline std::uint64_t loadWord(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    return word;
}

// The first marked byte of a word read at `p` (little-endian: the lowest bit is the first byte).
inline const char* firstMarked(const char* p, std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return p + (std::countr_zero(marks) >> 3);
    } else {
        return p + (std::countl_zero(marks) >> 3);
    }
}

#ifdef KESTROVA_JSON_AVX2
inline bool cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Whole blocks of 32 plain bytes; stops at the block that holds the first other byte.
__attribute__((target("avx2"))) inline const char* plainBlocksEnd(const char* p, const char* end) {
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i space = _mm256_set1_epi8(0x20);
    while (end - p >= 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // Signed compare: bytes from 0x80 up are negative, so "below a space" takes them too.
        const __m256i other = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, quote), _mm256_cmpeq_epi8(bytes, backslash)),
            _mm256_cmpgt_epi8(space, bytes));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(other));
        if (mask != 0) {
            return p + __builtin_ctz(mask);
        }
        p += 32;
    }
    return p;
}
#endif

// The first byte in [p, end) that is not plain, or end.
inline const char* plainRunEnd(const char* p, const char* end) {
    const char* const start = p;
#ifdef KESTROVA_JSON_AVX2
    if (end - p >= 32 && cpuHasAvx2()) {
        p = plainBlocksEnd(p, end);
        if (end - p >= 32) {
            return p;
        }
    }
#endif
    while (end - p >= 8) {
        const std::uint64_t marks = otherBytes(loadWord(p));
        if (marks != 0) {
            return firstMarked(p, marks);
        }
        p += 8;
    }
    if (p == end) {
        return p;
    }
    if (end - start >= 8) {
        // The last eight bytes at once, overlapping bytes already known to be plain.
        const std::uint64_t marks = otherBytes(loadWord(end - 8));
        return marks == 0 ? end : firstMarked(end - 8, marks);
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
