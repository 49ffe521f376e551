/*
 * Moves the large values of a harness state into a separate base and puts them back later.
 * splitHarnessState leaves a null wherever it takes a value, and joinHarnessState fills those
 * slots again, so keys keep their place. harnessRest and harnessBaseEquals give the two halves of
 * that split without building the other. All four must agree on the same keys and on the note
 * index inside "library", or a joined state will differ from the one that was split.
 */
#include "features/ai/harness/storage/ai_harness_base.h"

#include <algorithm>
#include <array>

namespace kestrova::ai {
namespace {

constexpr std::array<const char*, 6> kBaseKeys = {"preparedPrompt", "systemInstruction",
                                                  "skillCatalog",   "memorySnapshot",
                                                  "toolNames",      "toolContract"};

}  // namespace

// For example, {"toolNames": ["a"], "step": 2} gives the base {"toolNames": ["a"]} and the rest
// {"toolNames": null, "step": 2}. A non-empty state with none of the keys gives an empty object as
// base, not none.
AiHarnessSplit splitHarnessState(const Json& harness) {
    if (!harness.is_object() || harness.empty()) {
        return {std::nullopt, harness};
    }
    Json base = Json::object();
    Json rest = harness;
    for (const char* key : kBaseKeys) {
        const auto it = rest.find(key);
        if (it != rest.end()) {
            // Moves out of the local copy, so the caller's state is untouched.
            base[key] = std::move(*it);
            *it = nullptr;
        }
    }
    const auto library = rest.find("library");
    if (library != rest.end() && library->is_object()) {
        const auto index = library->find("index");
        if (index != library->end()) {
            // The index sits one level down in the state but at the top level of the base, under
            // its own name.
            base["libraryIndex"] = std::move(*index);
            *index = nullptr;
        }
    }
    return {std::move(base), std::move(rest)};
}

Json harnessRest(const Json& harness) {
    if (!harness.is_object() || harness.empty()) {
        return harness;
    }
    Json rest = Json::object();
    for (const auto& item : harness.items()) {
        const std::string& key = item.key();
        if (std::find_if(kBaseKeys.begin(), kBaseKeys.end(),
                         [&](const char* k) { return key == k; }) != kBaseKeys.end()) {
            // The null marks the slot that joinHarnessState will fill. Leaving the key out would
            // lose the value on joining.
            rest[key] = nullptr;
        } else if (key == "library" && item.value().is_object() && item.value().contains("index")) {
            Json library = Json::object();
            for (const auto& part : item.value().items()) {
                library[part.key()] = part.key() == "index" ? Json(nullptr) : part.value();
            }
            rest[key] = std::move(library);
        } else {
            rest[key] = item.value();
        }
    }
    return rest;
}

// An empty state matches only a missing base, the same pairing that splitHarnessState produces.
bool harnessBaseEquals(const Json& harness, const std::optional<Json>& base) {
    if (!harness.is_object() || harness.empty()) {
        return !base;
    }
    if (!base || !base->is_object()) {
        return false;
    }
    std::size_t expected = 0;
    for (const char* key : kBaseKeys) {
        const auto value = harness.find(key);
        if (value == harness.end()) {
            continue;
        }
        ++expected;
        const auto stored = base->find(key);
        if (stored == base->end() || !(*stored == *value)) {
            return false;
        }
    }
    const auto library = harness.find("library");
    if (library != harness.end() && library->is_object() && library->contains("index")) {
        ++expected;
        const auto stored = base->find("libraryIndex");
        if (stored == base->end() || !(*stored == (*library)["index"])) {
            return false;
        }
    }
    // Catches a base with extra keys: if the state has 2 of the values and both match, a base of 3
    // entries is still unequal.
    return base->size() == expected;
}

Json joinHarnessState(Json rest, const std::optional<Json>& base) {
    if (!base || !base->is_object() || !rest.is_object()) {
        return rest;
    }
    for (const char* key : kBaseKeys) {
        const auto slot = rest.find(key);
        const auto found = base->find(key);
        // Only slots still present in the rest are filled, so a key that the state never had is
        // not added.
        if (slot != rest.end() && found != base->end()) {
            *slot = *found;
        }
    }
    const auto library = rest.find("library");
    const auto index = base->find("libraryIndex");
    if (library != rest.end() && library->is_object() && index != base->end()) {
        (*library)["index"] = *index;
    }
    return rest;
}

}  // namespace kestrova::ai
