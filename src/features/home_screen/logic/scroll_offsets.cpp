/*
 * Converts the offsets to JSON text and back, applying the same rule both ways: an offset must be
 * finite and not negative. One bad member costs only its own view's position, while text that is
 * no JSON object yields none at all.
 */
#include "features/home_screen/logic/scroll_offsets.h"
#include "core/json/json_reader.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrova::home {

std::string encodeScrollOffsets(const ScrollOffsets& offsets) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [view, offset] : offsets) {
        if (!std::isfinite(offset) || offset < 0) {
            continue;
        }
        // JSON member names are strings, so the folder id is written in decimal.
        json[view ? std::to_string(*view) : "home"] = offset;
    }
    return json.dump();
}

std::optional<ScrollOffsets> decodeScrollOffsets(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const nlohmann::json json = readJsonOrDiscarded<nlohmann::json>(text);
    if (!json.is_object()) {
        return std::nullopt;
    }
    ScrollOffsets out;
    for (const auto& [name, value] : json.items()) {
        if (!value.is_number()) {
            continue;
        }
        const double offset = value.get<double>();
        if (!std::isfinite(offset) || offset < 0) {
            continue;
        }
        if (name == "home") {
            out[std::nullopt] = offset;
            continue;
        }
        std::int64_t id = 0;
        const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
        // The whole name must be a number: "12" is folder 12, while "12ab" stops early and is
        // skipped, as is an id that overflows.
        if (ec == std::errc() && ptr == name.data() + name.size()) {
            out[id] = offset;
        }
    }
    return out;
}

}  // namespace kestrova::home
