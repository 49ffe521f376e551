// When the editor shows its "Saving" indicator: while a save runs; never during a cloud-change
// preview otherwise; while there are unsaved changes; or while the title field differs from the
// title last saved; never while the latest write failed (the page shows that instead).
#pragma once

#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {

bool showsSavingIndicator(const ThoughtEditorState& state);

}  // namespace kestrova::thought_editor
