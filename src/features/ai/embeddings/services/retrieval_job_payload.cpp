/*
 * Parses the JSON of one job into a payload. Absent and null fields keep the defaults of the
 * struct, while a field of the wrong type throws instead of being converted.
 */
#include "features/ai/embeddings/services/retrieval_job_payload.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json/json_reader.h"

namespace kestrova::embeddings {

AiRetrievalJobPayload readJobPayload(const std::string& json) {
    const auto parsed = tryReadJson<nlohmann::json>(json);
    if (!parsed || !parsed->is_object()) {
        throw std::invalid_argument("The job payload is not a JSON object.");
    }
    const nlohmann::json& o = *parsed;
    auto text = [&](const char* key) -> std::optional<std::string> {
        // contains must come first, as operator[] on a const nlohmann object may not be given a
        // missing key.
        if (!o.contains(key) || o[key].is_null()) {
            return std::nullopt;
        }
        if (!o[key].is_string()) {
            throw std::invalid_argument(std::string("The job payload's \"") + key +
                                        "\" is not text.");
        }
        return o[key].get<std::string>();
    };
    AiRetrievalJobPayload payload;
    payload.text = text("text").value_or("");
    payload.chunkKey = text("chunkKey");
    // The default already in the payload is its own fallback: {"text":"a"} gives "a", no chunk
    // key, "legacy-unversioned-r0", version 1 and "upsert".
    payload.embeddingSpaceId = text("embeddingSpaceId").value_or(payload.embeddingSpaceId);
    payload.operation = text("operation").value_or(payload.operation);
    if (o.contains("embeddingVersion") && !o["embeddingVersion"].is_null()) {
        // Accepts integers only: 2 passes, but 2.0 is parsed as a floating-point number and
        // throws.
        if (!o["embeddingVersion"].is_number_integer()) {
            throw std::invalid_argument("The job payload's \"embeddingVersion\" is not a number.");
        }
        payload.embeddingVersion = o["embeddingVersion"].get<int>();
    }
    return payload;
}

}  // namespace kestrova::embeddings
