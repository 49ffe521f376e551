// The text forms of JSON values that the tool loop measures, compares and shows: the JSON text
// (or nothing when a value cannot be written as JSON), the canonical text with every map's keys
// sorted, the plain text a value prints as, and the lines of a result that count as evidence.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

using Json = nlohmann::ordered_json;

// The JSON text, or nothing when the value holds text that is not valid UTF-8.
std::optional<std::string> encodeJson(const Json& value);
// The JSON text, or the value's plain text when it cannot be encoded (token estimates).
std::string jsonTextForEstimate(const Json& value);
// The JSON text, or the empty text when it cannot be encoded (fitting results).
std::string jsonTextForFitting(const Json& value);
// Length in UTF-16 code units of the JSON text, counted without writing it; nothing when the
// value cannot be encoded. Equal to textUnits(*encodeJson(value)).
std::optional<std::size_t> jsonTextUnits(const Json& value);
// The value with every ill-formed UTF-8 sequence in its texts and keys replaced by U+FFFD.
Json wellFormedJson(const Json& value);
// JSON text with the keys of every map sorted, lists kept in order; plain text when it cannot
// be encoded.
std::string canonicalText(const Json& value);
// How a value prints: texts as they are, null as "null", reals with ".0" when whole, lists as
// "[a, b]" and maps as "{k: v}".
std::string plainText(const Json& value);
// The lines by which the loop guard recognises evidence in a result.
std::vector<std::string> resultLines(const Json& result);

// A result fails only when its "ok" entry is exactly false.
bool isFailedResult(const Json& result);

// A whole number a peer wrote (a count, an amount, a status): an integer, or a finite real with
// its fraction dropped, no further from zero than 2^53, so that it converts and adds up safely;
// nothing for anything else.
std::optional<std::int64_t> wholeNumberIn(const Json& value);

// Length in UTF-16 code units of UTF-8 text; ill-formed bytes count one unit each.
std::size_t textUnits(std::string_view text);
// The longest prefix of at most `units` UTF-16 code units that ends on a code-point boundary.
std::string_view prefixUnits(std::string_view text, std::size_t units);

// Characters ÷ 4, rounded up: the estimate of generated text.
int generatedTokenEstimate(std::string_view text);
// Characters of the JSON text ÷ 3, rounded up: the estimate of a function result.
int resultTokenEstimate(const Json& result);

}  // namespace kestrova::ai
