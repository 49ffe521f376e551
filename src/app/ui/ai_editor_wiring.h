// AI in the note editor, as the app fills it for each editor page: AI formatting over the app's
// runtimes and settings, and accepted AI edits from the app's offer list. The AI sheet's content
// (the chat panel in its sheet host) is the chat panel wiring's to give.
#pragma once

#include <cstdint>

#include "core/state/provider_container.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova {

void wireAiEditor(ProviderContainer& container, std::int64_t thoughtId,
                  thought_editor::view::ThoughtEditorPageOptions& options);

}  // namespace kestrova
