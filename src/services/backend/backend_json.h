// How the backend client reads response bodies: JSON through the bounded reader, with the
// body caps per kind of request. Kept apart from the transport so it builds without coroutines.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json/json_reader.h"

namespace kestrova::backend {

using Json = nlohmann::ordered_json;

// Caps on buffered response bodies by kind of request, counted after content decoding. Generous
// for what each kind legitimately returns; far below what would exhaust memory.
inline constexpr std::size_t kSmallResponseCap = std::size_t{1} << 20;      // auth, metadata
inline constexpr std::size_t kFunctionResponseCap = std::size_t{16} << 20;  // function answers
inline constexpr std::size_t kRestResponseCap = std::size_t{64} << 20;      // sync pages
inline constexpr std::size_t kStorageObjectCap = std::size_t{256} << 20;    // buffered downloads

// The JSON of a body, or null for empty, malformed or too deeply nested text: for error bodies,
// whose status already says what went wrong, and realtime frames, which are dropped.
Json parseJsonOrNull(const std::string& text);

// The JSON of a successful response body, or null for an empty one. A body that does not parse
// (binary junk, JSON cut short) or is nested deeper than kMaxJsonDepth cannot be what was asked
// for: it fails with the service's own error, `makeError(message)`, never reads as "nothing".
template <typename MakeError>
Json parseResponseJson(const std::string& text, MakeError makeError) {
    if (text.empty()) {
        return nullptr;
    }
    JsonReadFailure failure = JsonReadFailure::malformed;
    std::optional<Json> value = tryReadJson<Json>(text, &failure);
    if (value) {
        return std::move(*value);
    }
    throw makeError(jsonReadFailureMessage(failure));
}

// The first text among the keys of a JSON object ("" when none).
std::string firstText(const Json& object, std::initializer_list<const char*> keys);

}  // namespace kestrova::backend
