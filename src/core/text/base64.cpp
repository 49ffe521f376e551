#include "core/text/base64.h"

#include <array>
#include <cstring>

namespace kestrova::text {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<std::int8_t, 256>;

constexpr DecodeTable makeTable(const char* alphabet) {
    DecodeTable table{};
    for (auto& v : table) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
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
        pairs[v] = {alphabet[v >> 6], alphabet[v & 63]};
    }
    return pairs;
}
constexpr PairTable kStandardPairs = makePairs(kStandard);
constexpr PairTable kUrlPairs = makePairs(kUrl);

std::string encode(std::span<const std::uint8_t> bytes, const char* alphabet, bool pad) {
    const PairTable& pairs = alphabet == kStandard ? kStandardPairs : kUrlPairs;
    const std::size_t whole = bytes.size() / 3;
    const std::size_t rest = bytes.size() - whole * 3;
    std::string out(whole * 4 + (rest == 0 ? 0 : (pad ? 4 : rest + 1)), '\0');
    char* o = out.data();
    const std::uint8_t* in = bytes.data();
    for (std::size_t n = 0; n < whole; ++n, in += 3, o += 4) {
        const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
        std::memcpy(o, pairs[v >> 12].data(), 2);
        std::memcpy(o + 2, pairs[v & 0xFFF].data(), 2);
    }
    if (rest == 1) {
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
    if (text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::size_t body = text.size() - padding;
    const auto at = [&](std::size_t i) {
        return static_cast<std::int32_t>(table[static_cast<unsigned char>(text[i])]);
    };
    const QuadTables& quads = &table == &kStandardTable ? kStandardQuads : kUrlQuads;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    out.resize(text.size() / 4 * 3);
    std::uint8_t* o = out.data();
    std::size_t i = 0;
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
    const std::size_t rest = body - i;
    if (rest == 2) {
        const std::int32_t a = at(i), b = at(i + 1);
        if ((a | b) < 0 || (b & 0x0F) != 0) {
            return false;
        }
        *o++ = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    } else if (rest == 3) {
        const std::int32_t a = at(i), b = at(i + 1), c = at(i + 2);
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
        if (options.allowWhitespace && isAsciiSpace(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::int8_t v = table[static_cast<unsigned char>(c)];
        if (v < 0 || padding > 0) {
            return std::nullopt;
        }
        sextets.push_back(static_cast<std::uint8_t>(v));
    }
    const std::size_t rest = sextets.size() % 4;
    if (rest == 1 || padding > 2) {
        return std::nullopt;
    }
    const std::size_t expectedPadding = rest == 0 ? 0 : 4 - rest;
    const bool paddingOk = padding == expectedPadding || (options.paddingOptional && padding == 0);
    if (!paddingOk) {
        return std::nullopt;
    }
    Bytes out;
    out.reserve(sextets.size() / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= sextets.size(); i += 4) {
        const std::uint32_t v =
            (sextets[i] << 18) | (sextets[i + 1] << 12) | (sextets[i + 2] << 6) | sextets[i + 3];
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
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
    return base64Decode(text, {Base64Alphabet::Url, paddingOptional, false});
}

}  // namespace kestrova::text
