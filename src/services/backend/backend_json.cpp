/*
 * Reads backend text as JSON that is null when it cannot be used, and picks the first usable text
 * out of an object by key order.
 */
#include "services/backend/backend_json.h"

namespace kestrova::backend {

Json parseJsonOrNull(const std::string& text) {
    if (text.empty()) {
        return nullptr;
    }
    std::optional<Json> json = tryReadJson<Json>(text);
    return json ? std::move(*json) : Json(nullptr);
}

std::string firstText(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object()) {
        return {};
    }
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end()) {
            if (it->is_string()) {
                return it->get<std::string>();
            }
            // A numeric 7 reads as "7"; a float, bool or null is passed over for the next key.
            if (it->is_number_integer()) {
                return std::to_string(it->get<std::int64_t>());
            }
        }
    }
    return {};
}

}  // namespace kestrova::backend
