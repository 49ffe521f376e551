/*
 * Creates the shared food table from the assets root and hands out its tools as a pointer that
 * owns the whole table.
 */
#include "features/ai/chat/providers/ai_food_table_provider.h"

#include "features/ai/harness/memory/ai_memory_providers.h"

namespace kestrova::ai {

const Provider<std::shared_ptr<AiFoodTable>> aiFoodTableProvider(
    [](Ref& ref) { return std::make_shared<AiFoodTable>(ref.read(aiAssetsRootProvider)); },
    {.name = "aiFoodTableProvider"});

std::shared_ptr<nutrition::AiNutritionTools> foodToolsOf(
    const std::shared_ptr<AiFoodTable>& table) {
    if (!table) {
        return nullptr;
    }
    // Aliasing pointer: it points at the member but counts as an owner of the table, so the
    // snapshot the tools refer to outlives them.
    return std::shared_ptr<nutrition::AiNutritionTools>(table, &table->tools);
}

}  // namespace kestrova::ai
