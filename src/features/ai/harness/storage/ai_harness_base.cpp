#include "features/ai/harness/storage/ai_harness_base.h"

#include <array>

namespace kestrova::ai {
namespace {

constexpr std::array<const char*, 6> kBaseKeys = {"preparedPrompt", "systemInstruction",
                                                  "skillCatalog",   "memorySnapshot",
                                                  "toolNames",      "toolContract"};

}  // namespace

AiHarnessSplit splitHarnessState(const Json& harness) {
    if (!harness.is_object() || harness.empty()) {
        return {std::nullopt, harness};
    }
    Json base = Json::object();
    Json rest = harness;
    for (const char* key : kBaseKeys) {
        const auto it = rest.find(key);
        if (it != rest.end()) {
            base[key] = std::move(*it);
            *it = nullptr;
        }
    }
    const auto library = rest.find("library");
    if (library != rest.end() && library->is_object()) {
        const auto index = library->find("index");
        if (index != library->end()) {
            base["libraryIndex"] = std::move(*index);
            *index = nullptr;
        }
    }
    return {std::move(base), std::move(rest)};
}

Json joinHarnessState(Json rest, const std::optional<Json>& base) {
    if (!base || !base->is_object() || !rest.is_object()) {
        return rest;
    }
    for (const char* key : kBaseKeys) {
        const auto slot = rest.find(key);
        const auto found = base->find(key);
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
