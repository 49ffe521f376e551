// Differential: tryReadJson against nlohmann's parse, jsonText against dump(), and the
// member-by-member object reader and the list skimmer against the tree read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_reader.h"
#include "core/json/json_skim.h"
#include "core/json/json_writer.h"

namespace {

using Json = nlohmann::ordered_json;

bool sameValue(const Json& a, const Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) {
        return false;
    }
    if (a.is_object()) {
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a.is_number_float() ? a.dump() == b.dump() : a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The library would only differ past the depth bound, where ours stops on purpose.
    kestrova::JsonReadFailure failure = kestrova::JsonReadFailure::malformed;
    const auto ours = kestrova::tryReadJson<Json>(text, &failure);
    // The list skimmer: true exactly when the tree read is (too deep included), and each item's
    // text reads as the tree's item.
    std::vector<std::string_view> spans;
    bool isList = false;
    const bool skimmed = kestrova::skimJsonListItems(
        text, "ops", [&](std::string_view item) { spans.push_back(item); }, [&] { spans.clear(); },
        isList);
    if (skimmed != ours.has_value()) {
        std::abort();
    }
    if (ours) {
        const Json* list = ours->is_array()                             ? &*ours
                           : ours->is_object() && ours->contains("ops") ? &(*ours)["ops"]
                                                                        : nullptr;
        if (isList != (list != nullptr && list->is_array())) {
            std::abort();
        }
        if (isList && spans.size() != list->size()) {
            std::abort();
        }
        for (std::size_t i = 0; isList && i < spans.size(); ++i) {
            const auto item = kestrova::tryReadJson<Json>(spans[i]);
            if (!item || !sameValue(*item, (*list)[i])) {
                std::abort();
            }
        }
    }
    if (!ours && failure == kestrova::JsonReadFailure::tooDeep) {
        return 0;
    }
    const Json theirs = Json::parse(text.begin(), text.end(), nullptr, false);
    if (ours.has_value() == theirs.is_discarded()) {
        std::abort();
    }
    if (ours) {
        if (!sameValue(*ours, theirs) || kestrova::jsonText(*ours) != ours->dump()) {
            std::abort();
        }
    }
    // The member-by-member reader: true exactly for objects, whose members rebuild the object.
    Json rebuilt = Json::object();
    const bool members = kestrova::readJsonObjectMembers<Json>(
        text, [&](std::string&& key, Json&& value) { rebuilt[key] = std::move(value); });
    if (members != (ours && ours->is_object()) || (members && !sameValue(rebuilt, *ours))) {
        std::abort();
    }
    return 0;
}
