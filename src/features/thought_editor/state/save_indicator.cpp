#include "features/thought_editor/state/save_indicator.h"

namespace kestrova::thought_editor {

bool showsSavingIndicator(const ThoughtEditorState& state) {
    if (state.isSaving()) {
        return true;
    }
    if (state.isPreviewingRemoteChange()) {
        return false;
    }
    if (state.hasUnsavedChanges()) {
        return true;
    }
    return state.currentThought().has_value() && state.title().text() != state.lastSavedTitle();
}

}  // namespace kestrova::thought_editor
