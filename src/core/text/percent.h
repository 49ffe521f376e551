// Percent-encoding of URI components and paths, and the strict decoding that reads escapes as
// UTF-8 (what decodeURIComponent does).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::text {

enum class PlusSign {
    Keep,     // a URI component: "+" stays "+"
    AsSpace,  // form-encoded query text: "+" is a space
};

// Decodes every "%HH" escape. Characters that are not escapes, ASCII or not, pass through
// unchanged. Gives nullopt, and never a partial result, when a "%" is not followed by two hex
// digits or when the decoded bytes (or the input) are not well-formed UTF-8.
std::optional<std::string> percentDecode(std::string_view text, PlusSign plus = PlusSign::Keep);

// encodeURIComponent: every byte of the UTF-8 form escaped as "%HH" (upper-case hex) except
// the letters, the digits and - _ . ! ~ * ' ( ). Ill-formed input bytes are encoded as
// U+FFFD, so the result always decodes.
std::string percentEncodeComponent(std::string_view text);

// Escapes text for use as a URI path: like percentEncodeComponent, but the sub-delimiters
// ! $ & ' ( ) * + , ; =, ":" and "@" stay, and so does "/" when `keepSlash` is set. "%" is
// always escaped, so decoding the result once gives the original text back.
std::string percentEncodePath(std::string_view text, bool keepSlash = true);

}  // namespace kestrova::text
