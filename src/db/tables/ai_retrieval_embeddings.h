// The byte layout of a stored retrieval vector: `dimension` IEEE 754 single-precision values,
// four bytes each, in the machine's byte order, back to back. Values are copied in and out
// with memcpy, so a blob's alignment never matters and the round trip is bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "db/query/sql_value.h"

namespace kestrova::db {

// The vectors written now: their space, version and length.
inline constexpr const char* kRetrievalEmbeddingSpaceId =
    "embeddinggemma-2-text-coreml-fp16-512-r1";
inline constexpr std::int64_t kRetrievalEmbeddingVersion = 1;
inline constexpr std::int64_t kRetrievalEmbeddingDimension = 768;
// What a row written without a space carries; no reader selects it.
inline constexpr const char* kLegacyEmbeddingSpaceId = "legacy-unversioned-r0";

// The blob of a vector: values.size() * 4 bytes.
Blob embeddingToBlob(std::span<const float> values);

// The vector in a blob that holds exactly `dimension` values; nullopt when the blob's length
// is not dimension * 4 bytes (such a row is never scored) or the dimension is negative.
std::optional<std::vector<float>> embeddingFromBlob(std::span<const std::uint8_t> blob,
                                                    std::int64_t dimension);

}  // namespace kestrova::db
