/*
 * Saves the queued relabels as one JSON list in the preferences and reads them back in the same
 * order. A missing, empty or non-list value reads as an empty map, and a malformed element is
 * dropped without losing the others.
 */
#include "notes/services/pending_backlink_relabel_store.h"
#include "core/json/json_reader.h"

#include <nlohmann/json.hpp>

namespace kestrova::notes {

PendingRelabelMap PreferencesPendingBacklinkRelabelStore::read() {
    PendingRelabelMap map;
    const auto stored = prefs_->getString(kKey);
    if (!stored || stored->empty()) {
        return map;
    }
    const auto decoded = readJsonOrDiscarded<nlohmann::json>(*stored);
    if (!decoded.is_array()) {
        return map;
    }
    for (const auto& element : decoded) {
        // An id of 7 is kept; "7" or 7.5 drops the element.
        if (!element.is_object() || !element.contains("id") || !element["id"].is_number_integer()) {
            continue;
        }
        std::optional<std::string> syncId;
        if (element.contains("syncId") && element["syncId"].is_string()) {
            syncId = element["syncId"].get<std::string>();
        }
        map.emplace_back(element["id"].get<std::int64_t>(), std::move(syncId));
    }
    return map;
}

void PreferencesPendingBacklinkRelabelStore::write(const PendingRelabelMap& map) {
    if (map.empty()) {
        prefs_->remove(kKey);
        return;
    }
    auto list = nlohmann::json::array();
    for (const auto& [id, syncId] : map) {
        // The inner pair starts with a string, so the braces build an object; a null syncId is
        // left out, and read() gives nullopt for it.
        nlohmann::json entry = {{"id", id}};
        if (syncId) {
            entry["syncId"] = *syncId;
        }
        list.push_back(std::move(entry));
    }
    prefs_->setString(kKey, list.dump());
}

}  // namespace kestrova::notes
