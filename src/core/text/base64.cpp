/*
 * Turns bytes into Base64 text and back through tables built at compile time, with an AVX2 path
 * for the bulk of standard-alphabet data. Encoding sizes its string up front, lets the vector loop
 * write whole blocks and finishes with the scalar loop and the one or two leftover bytes. Decoding
 * tries decodeQuads first; its false means "not decided here", and the sextet-collecting reader in
 * base64Decode gives the final answer. Helpers recognise the standard alphabet by the address of
 * kStandard or kStandardTable, so they must be handed those very objects and not copies.
 */
#include "core/text/base64.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTROVA_BASE64_AVX2 1
#endif

namespace kestrova::text {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<std::int8_t, 256>;

// Inverts an alphabet: character to sextet, with -1 for every byte outside it. '=' is outside it
// too, so padding has to be dealt with before or apart from a lookup.
constexpr DecodeTable makeTable(const char* alphabet) {
    DecodeTable table{};
    for (auto& v : table) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
        // The cast keeps the index in 0..255 where char is signed.
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr DecodeTable kStandardTable = makeTable(kStandard);
constexpr DecodeTable kUrlTable = makeTable(kUrl);

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Every pair of output characters for twelve input bits: two lookups per three bytes.
using PairTable = std::array<std::array<char, 2>, 4096>;
constexpr PairTable makePairs(const char* alphabet) {
    PairTable pairs{};
    for (std::size_t v = 0; v < 4096; ++v) {
        // The upper six bits pick the first character and the lower six the second: 0x4D6 is 19
        // and 22, so "TW".
        pairs[v] = {alphabet[v >> 6], alphabet[v & 63]};
    }
    return pairs;
}
constexpr PairTable kStandardPairs = makePairs(kStandard);
constexpr PairTable kUrlPairs = makePairs(kUrl);

#ifdef KESTROVA_BASE64_AVX2
bool cpuHasAvx2() {
    // A static local, so the processor is asked once, on the first call, even when several threads
    // arrive together.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Blocks of 24 bytes into 32 characters of the standard alphabet, while 28 bytes can be read (two
// 16-byte loads, 12 bytes apart). Answers the number of blocks written.
__attribute__((target("avx2"))) std::size_t encodeBlocks(const std::uint8_t* in, std::size_t size,
                                                         char* out) {
    // Per lane, the three bytes of each group twice over, in the order the shifts below want.
    const __m256i shuffle = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1,
                                             0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    // Offsets from a sextet to its character, chosen by the sextet's range.
    const __m256i offsets =
        _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                         -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    std::size_t blocks = 0;
    // A step consumes 24 bytes but its second load reads up to byte 27, hence 28. With 52 bytes,
    // 52 and then 28 remain, so two blocks run and the last 4 bytes are left to the caller. The
    // subtraction cannot wrap, since a block is counted only when at least 28 bytes were left.
    for (; size - blocks * 24 >= 28; ++blocks, in += 24, out += 32) {
        // The byte shuffle works within a 16-byte lane, so each lane gets its own 12 bytes (four
        // groups) at its start; the last four bytes of each load are ignored.
        const __m256i loaded = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
        // Bytes b0 b1 b2 become b1 b0 b2 b1, which little-endian 16-bit words read as b0:b1 and
        // b1:b2, so that no sextet straddles two words.
        const __m256i grouped = _mm256_shuffle_epi8(loaded, shuffle);
        // Each 32-bit lane holds one group; move its four sextets into four bytes.
        const __m256i high =
            _mm256_mulhi_epu16(_mm256_and_si256(grouped, _mm256_set1_epi32(0x0fc0fc00)),
                               _mm256_set1_epi32(0x04000040));
        // Multiplying stands in for a different shift in each word. The high halves above move
        // sextets 0 and 2 right by 10 and 6; the low halves here move sextets 1 and 3 left by 4
        // and 8. For "Man" the first word is 0x4D61, masked to 0x4C00, and shifted right by 10
        // gives 19, 'T'.
        const __m256i low =
            _mm256_mullo_epi16(_mm256_and_si256(grouped, _mm256_set1_epi32(0x003f03f0)),
                               _mm256_set1_epi32(0x01000010));
        const __m256i sextets = _mm256_or_si256(high, low);
        // Saturation sends 0..51 to 0 and 52..63 to 1..12; the next line adds one for sextets
        // above 25, because a true comparison is -1. The index is then 0 for A-Z, 1 for a-z, 2..11
        // for digits, 12 for '+' and 13 for '/'. Sextet 62 picks offset -19 and becomes 43, '+'.
        __m256i index = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
        index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
        const __m256i text = _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
    }
    return blocks;
}

// Blocks of 32 characters of the standard alphabet into 24 bytes; stops before the first block
// that holds any other character (the caller decides on it). Answers the blocks decoded.
__attribute__((target("avx2"))) std::size_t decodeBlocks(const char* in, std::size_t size,
                                                         std::uint8_t* out) {
    // Nibble classes: a character is in the alphabet exactly when its low and high nibble
    // classes share no bit.
    const __m256i lowClasses =
        _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                         0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                         0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    // '+' (0x2B) has classes 0x1A and 0x01, which share no bit, so it passes; '=' (0x3D) has 0x1B
    // and 0x02 and is refused. Bytes from 0x80 up get high class 0x10, a bit every low class
    // carries, so they are refused as well.
    const __m256i highClasses =
        _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What to add to a character to get its sextet, by high nibble ('/' apart).
    const __m256i shifts =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                         -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    // Each 24-bit group lies little-endian in its 32-bit lane, so its bytes are taken in the order
    // 2, 1, 0; the -1 entries zero the last four bytes of the lane.
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                          1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // Moves the unused fourth word of each lane to the end, leaving 24 contiguous bytes.
    const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::size_t blocks = 0;
    for (; size - blocks * 32 >= 32; ++blocks, in += 32, out += 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        // The 32-bit shift drags in bits of the neighbouring byte. The 0x2F mask clears bit 7,
        // which would make the shuffle answer zero; bit 5 may stay, since the shuffle ignores it.
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), slash);
        const __m256i lowNibbles = _mm256_and_si256(text, slash);
        const __m256i low = _mm256_shuffle_epi8(lowClasses, lowNibbles);
        const __m256i high = _mm256_shuffle_epi8(highClasses, highNibbles);
        // Nothing of a refused block is written and it is not counted, so the scalar loop starts
        // again at its first character.
        if (!_mm256_testz_si256(low, high)) {
            break;
        }
        // '/' and '+' share high nibble 2 but need different shifts. The -1 of a match moves '/'
        // to entry 1: 47 + 16 = 63, while '+' keeps entry 2: 43 + 19 = 62.
        const __m256i isSlash = _mm256_cmpeq_epi8(text, slash);
        const __m256i sextets = _mm256_add_epi8(
            text, _mm256_shuffle_epi8(shifts, _mm256_add_epi8(isSlash, highNibbles)));
        // Pairs of sextets into 12 bits, pairs of those into 24, then the three bytes of each
        // group in order and the groups packed together.
        const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
        // Sextets 19, 22, 5, 46 first pair up as 19 * 64 + 22 = 0x4D6 and 5 * 64 + 46 = 0x16E;
        // here 0x4D6 * 4096 + 0x16E = 0x4D616E, the bytes of "Man".
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack), gather);
        // Stored as 16 and 8 bytes, because a full 32-byte store would run 8 bytes past the block
        // and could leave the caller's buffer.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return blocks;
}
#endif

std::string encode(std::span<const std::uint8_t> bytes, const char* alphabet, bool pad) {
    // Any pointer other than kStandard selects the URL-safe pairs.
    const PairTable& pairs = alphabet == kStandard ? kStandardPairs : kUrlPairs;
    const std::size_t whole = bytes.size() / 3;
    const std::size_t rest = bytes.size() - whole * 3;
    // One leftover byte needs two characters and two need three, or four in either case when
    // padded. Five bytes give 8 characters padded and 7 without. The writes below are unchecked
    // and rely on this size.
    std::string out(whole * 4 + (rest == 0 ? 0 : (pad ? 4 : rest + 1)), '\0');
    char* o = out.data();
    const std::uint8_t* in = bytes.data();
    std::size_t n = 0;
#ifdef KESTROVA_BASE64_AVX2
    if (alphabet == kStandard && bytes.size() >= 28 && cpuHasAvx2()) {
        const std::size_t blocks = encodeBlocks(in, bytes.size(), o);
        // A block of 24 bytes is 8 groups of three; n, in and o must move together for the scalar
        // loop to carry on at the right place.
        n = blocks * 8;
        in += blocks * 24;
        o += blocks * 32;
    }
#endif
    for (; n < whole; ++n, in += 3, o += 4) {
        // "Man" is 0x4D616E: the upper twelve bits, 0x4D6, give "TW" and the lower, 0x16E, give
        // "Fu".
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        std::memcpy(o, pairs[v >> 12].data(), 2);
        std::memcpy(o + 2, pairs[v & 0xFFF].data(), 2);
    }
    if (rest == 1) {
        // The missing bytes count as zero, so the four unused bits of the second character are
        // zero, as the decoders demand: 0x4D becomes "TQ".
        const std::uint32_t v = std::uint32_t{in[0]} << 16;
        o[0] = alphabet[(v >> 18) & 63];
        o[1] = alphabet[(v >> 12) & 63];
        if (pad) {
            o[2] = '=';
            o[3] = '=';
        }
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8);
        o[0] = alphabet[(v >> 18) & 63];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = alphabet[(v >> 6) & 63];
        if (pad) {
            o[3] = '=';
        }
    }
    return out;
}

// Per position in a quad, each character's sextet already shifted into place, or kBadSextet:
// a quad is four lookups and one check.
constexpr std::uint32_t kBadSextet = 0x01000000;
using QuadTables = std::array<std::array<std::uint32_t, 256>, 4>;
// kBadSextet is bit 24, just above the 24 bits of a quad. It therefore survives OR-ing the four
// lookups, and one test covers all four characters.
constexpr QuadTables makeQuadTables(const DecodeTable& table) {
    QuadTables quads{};
    for (std::size_t c = 0; c < 256; ++c) {
        for (std::size_t k = 0; k < 4; ++k) {
            quads[k][c] =
                table[c] < 0 ? kBadSextet : static_cast<std::uint32_t>(table[c]) << (18 - 6 * k);
        }
    }
    return quads;
}
constexpr QuadTables kStandardQuads = makeQuadTables(kStandardTable);
constexpr QuadTables kUrlQuads = makeQuadTables(kUrlTable);

// The usual text (whole quads of alphabet characters, padding only at the very end) in one pass;
// false for anything else, which the general reader then decides on.
bool decodeQuads(std::string_view text, const DecodeTable& table, Bytes& out) {
    // Such a length can still be valid, with white space or optional padding, so this is no
    // rejection yet. Empty text passes and yields no bytes.
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    // Stops at two: a third '=' stays in the body, where its lookup fails.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::size_t body = text.size() - padding;
    // Widened with its sign, so OR-ing several results is negative as soon as one of them is -1.
    const auto at = [&](std::size_t i) {
        return static_cast<std::int32_t>(table[static_cast<unsigned char>(text[i])]);
    };
    const QuadTables& quads = &table == &kStandardTable ? kStandardQuads : kUrlQuads;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // An upper bound that the raw writes below stay within; the final resize trims it. A false
    // return leaves partial output here.
    out.resize(text.size() / 4 * 3);
    std::uint8_t* o = out.data();
    std::size_t i = 0;
#ifdef KESTROVA_BASE64_AVX2
    // Only the body is offered, since '=' would make the vector loop refuse its block.
    if (&table == &kStandardTable && body >= 32 && cpuHasAvx2()) {
        const std::size_t blocks = decodeBlocks(text.data(), body, o);
        i = blocks * 32;
        o += blocks * 24;
    }
#endif
    // Takes over after the last block decoded, whether that loop ran out of input or met a foreign
    // character.
    for (; i + 4 <= body; i += 4, o += 3) {
        const std::uint32_t v =
            quads[0][in[i]] | quads[1][in[i + 1]] | quads[2][in[i + 2]] | quads[3][in[i + 3]];
        if ((v & kBadSextet) != 0) {
            return false;
        }
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    // Only 0, 2 or 3 can remain: the whole length is a multiple of four and at most two '=' were
    // cut off.
    const std::size_t rest = body - i;
    if (rest == 2) {
        const std::int32_t a = at(i), b = at(i + 1);
        // The low four bits of the second character carry no data. 'Q' is 16 and passes, while 'R'
        // is 17 and "TR==" is refused; otherwise both would decode to 0x4D.
        if ((a | b) < 0 || (b & 0x0F) != 0) {
            return false;
        }
        *o++ = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    } else if (rest == 3) {
        const std::int32_t a = at(i), b = at(i + 1), c = at(i + 2);
        // Here two bits are unused: "TWE=" passes ('E' is 4), "TWF=" does not ('F' is 5).
        if ((a | b | c) < 0 || (c & 0x03) != 0) {
            return false;
        }
        const auto v = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6));
        *o++ = static_cast<std::uint8_t>(v >> 16);
        *o++ = static_cast<std::uint8_t>(v >> 8);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return true;
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, kStandard, true);
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string base64UrlEncode(std::span<const std::uint8_t> bytes, bool pad) {
    return encode(bytes, kUrl, pad);
}

bool base64DecodeInto(std::string_view text, Bytes& out, Base64DecodeOptions options) {
    const DecodeTable& table =
        options.alphabet == Base64Alphabet::Standard ? kStandardTable : kUrlTable;
    if (decodeQuads(text, table, out)) {
        return true;
    }
    // Reached for invalid text as well as for valid text the quick reader does not cover, so only
    // this result decides.
    std::optional<Bytes> decoded = base64Decode(text, options);
    if (!decoded) {
        return false;
    }
    out = std::move(*decoded);
    return true;
}

std::optional<Bytes> base64Decode(std::string_view text, Base64DecodeOptions options) {
    const DecodeTable& table =
        options.alphabet == Base64Alphabet::Standard ? kStandardTable : kUrlTable;
    if (Bytes quick; decodeQuads(text, table, quick)) {
        return quick;
    }
    // Collect the sextets and count the padding; padding may only be followed by padding.
    std::vector<std::uint8_t> sextets;
    sextets.reserve(text.size());
    std::size_t padding = 0;
    for (char c : text) {
        // Tested before the padding rules, so a line break may also stand between or after the '='
        // signs.
        if (options.allowWhitespace && isAsciiSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::int8_t v = table[static_cast<unsigned char>(c)];
        // Refusing alphabet characters after padding rejects joined encodings such as "TQ==TQ==".
        if (v < 0 || padding > 0) {
            return std::nullopt;
        }
        sextets.push_back(static_cast<std::uint8_t>(v));
    }
    const std::size_t rest = sextets.size() % 4;
    // A single leftover sextet holds six bits, too few for a byte.
    if (rest == 1 || padding > 2) {
        return std::nullopt;
    }
    const std::size_t expectedPadding = rest == 0 ? 0 : 4 - rest;
    // Optional padding means all or nothing: "TQ" passes with the option set, "TQ=" fails either
    // way.
    const bool paddingOk = padding == expectedPadding || (options.paddingOptional && padding == 0);
    if (!paddingOk) {
        return std::nullopt;
    }
    Bytes out;
    // The two extra bytes cover the longest tail, three sextets.
    out.reserve(sextets.size() / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= sextets.size(); i += 4) {
        const std::uint32_t v =
            (sextets[i] << 18) | (sextets[i + 1] << 12) | (sextets[i + 2] << 6) | sextets[i + 3];
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    // i now stands at the first leftover sextet. The checks on unused bits match those in
    // decodeQuads; the two must stay alike, or the answer would depend on which reader took the
    // text.
    if (rest == 2) {
        if ((sextets[i + 1] & 0x0F) != 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>((sextets[i] << 2) | (sextets[i + 1] >> 4)));
    } else if (rest == 3) {
        if ((sextets[i + 2] & 0x03) != 0) {
            return std::nullopt;
        }
        const std::uint32_t v = (sextets[i] << 18) | (sextets[i + 1] << 12) | (sextets[i + 2] << 6);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

std::optional<Bytes> base64UrlDecode(std::string_view text, bool paddingOptional) {
    // White space stays invalid here, even where padding may be left out.
    return base64Decode(text, {Base64Alphabet::Url, paddingOptional, false});
}

}  // namespace kestrova::text
