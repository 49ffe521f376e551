/*
 * Converts vectors to and from their stored bytes, checking the length on the way back.
 */
#include "db/tables/ai_retrieval_embeddings.h"

#include <cstring>

namespace kestrova::db {

static_assert(sizeof(float) == 4, "stored vectors are 32-bit floats");

Blob embeddingToBlob(std::span<const float> values) {
    Blob blob(values.size() * sizeof(float));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!values.empty()) {
        std::memcpy(blob.data(), values.data(), blob.size());
    }
    return blob;
}

// With dimension 3 a blob of 12 bytes is read; 11, 13 or 16 bytes give nullopt.
std::optional<std::vector<float>> embeddingFromBlob(std::span<const std::uint8_t> blob,
                                                    std::int64_t dimension) {
    // Compared by division so that a huge dimension cannot wrap around to the blob's length.
    if (dimension < 0 || blob.size() % sizeof(float) != 0 ||
        static_cast<std::uint64_t>(dimension) != blob.size() / sizeof(float)) {
        return std::nullopt;
    }
    std::vector<float> values(static_cast<std::size_t>(dimension));
    if (!values.empty()) {
        std::memcpy(values.data(), blob.data(), blob.size());
    }
    return values;
}

}  // namespace kestrova::db
