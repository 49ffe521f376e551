// The payload of one embedding job as the indexer reads it.
#pragma once

#include <optional>
#include <string>

namespace kestrova::embeddings {

struct AiRetrievalJobPayload {
    std::string text;
    std::optional<std::string> chunkKey;
    std::string embeddingSpaceId = "legacy-unversioned-r0";
    int embeddingVersion = 1;
    std::string operation = "upsert";
};

// Throws std::invalid_argument for text that is not a JSON object or a field of another type.
AiRetrievalJobPayload readJobPayload(const std::string& json);

}  // namespace kestrova::embeddings
