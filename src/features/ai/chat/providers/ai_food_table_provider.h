// The food table the assistant's food tools read: one for the process, loaded from the bundle's
// assets at the first food request (a failed load is tried again by the next request).
#pragma once

#include <filesystem>
#include <memory>

#include "core/state/provider.h"
#include "features/nutrition/ai_nutrition_tools.h"

namespace kestrova::ai {

struct AiFoodTable {
    explicit AiFoodTable(const std::filesystem::path& assetsRoot) : snapshot(assetsRoot) {}
    AiFoodTable(const AiFoodTable&) = delete;
    AiFoodTable& operator=(const AiFoodTable&) = delete;

    nutrition::MatvaretabellenSnapshot snapshot;
    nutrition::AiNutritionTools tools{snapshot};
};

extern const Provider<std::shared_ptr<AiFoodTable>> aiFoodTableProvider;

// The food tools of the table, sharing its lifetime.
std::shared_ptr<nutrition::AiNutritionTools> foodToolsOf(const std::shared_ptr<AiFoodTable>& table);

}  // namespace kestrova::ai
