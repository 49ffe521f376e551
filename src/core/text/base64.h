// Base64 (RFC 4648) in the standard and the URL-safe alphabet. Decoding is strict: one
// alphabet, the padding checked, and the unused bits of the last character zero, so every
// byte string has exactly one accepted encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::text {

using Bytes = std::vector<std::uint8_t>;

enum class Base64Alphabet {
    Standard,  // A-Z a-z 0-9 + /
    Url,       // A-Z a-z 0-9 - _
};

struct Base64DecodeOptions {
    Base64Alphabet alphabet = Base64Alphabet::Standard;
    // When false the text must be padded with "=" to a multiple of four characters; when
    // true, the padding may also be left out entirely (but a partial padding is still wrong).
    bool paddingOptional = false;
    // Skips ASCII white space (space, TAB, CR, LF, FF, VT) anywhere; otherwise it is invalid.
    bool allowWhitespace = false;
};

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// URL-safe alphabet; padded unless `pad` is false.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes, bool pad = true);

// nullopt for any character outside the alphabet, a wrong length or padding, or non-zero
// unused bits. The empty text decodes to no bytes.
std::optional<Bytes> base64Decode(std::string_view text, Base64DecodeOptions options = {});
// The same decoding into `out` (its capacity kept, for callers that decode many texts); false
// where base64Decode answers nullopt, with `out` then unspecified.
bool base64DecodeInto(std::string_view text, Bytes& out, Base64DecodeOptions options = {});
std::optional<Bytes> base64UrlDecode(std::string_view text, bool paddingOptional = true);

}  // namespace kestrova::text
