#include "app/ui/ai_editor_wiring.h"

#include "db/database_provider.h"
#include "features/ai/chat/providers/ai_landed_text.h"
#include "features/thought_editor/ai/ai_format_app_ports.h"

namespace kestrova {

void wireAiEditor(ProviderContainer& container, std::int64_t thoughtId,
                  thought_editor::view::ThoughtEditorPageOptions& options) {
    auto* database = container.read(databaseProvider).get();
    if (database != nullptr) {
        options.ai.format = thought_editor::appAiFormatPorts(container, *database, thoughtId);
    }
    options.ai.container = &container;
    // The one register, so text an edit wrote while the note was closed glows here too.
    options.ai.landed = container.read(ai::aiLandedTextProvider).get();
}

}  // namespace kestrova
