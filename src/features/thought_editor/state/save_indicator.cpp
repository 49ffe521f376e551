/*
 * Tests the editor's state in a fixed order, first match deciding: a running save outranks a
 * failed write or preview, which outrank pending edits.
 */
#include "features/thought_editor/state/save_indicator.h"

namespace kestrova::thought_editor {

bool showsSavingIndicator(const ThoughtEditorState& state) {
    if (state.isSaving()) {
        return true;
    }
    // A failed write shows its own badge instead.
    if (state.writeFailure()) {
        return false;
    }
    if (state.isPreviewingRemoteChange()) {
        return false;
    }
    if (state.hasUnsavedChanges()) {
        return true;
    }
    // The title counts only once a note is loaded.
    return state.currentThought().has_value() && state.title().text() != state.lastSavedTitle();
}

}  // namespace kestrova::thought_editor
