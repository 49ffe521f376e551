/*
 * Thin entry points of the editor state: they read the body as JSON through a cache, swap the
 * document, stop both write timers and replace the title.
 */
#include <utility>

#include "core/text/utf.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {

const std::string& ThoughtEditorState::bodyJson() {
    return serializationCache_.jsonFor(editor_->document());
}

void ThoughtEditorState::swapDocument(Document document,
                                      std::optional<DocumentSelection> selection) {
    replaceDocument(std::move(document), std::move(selection));
}

void ThoughtEditorState::cancelWriteTimers() {
    draftTimer_.cancel();
    saveTimer_.cancel();
}

void ThoughtEditorState::applyTitleEdit(std::string title) {
    // Measured before the move; "né" gives {2, 2}, a collapsed caret at the end.
    const long end = static_cast<long>(text::utf16Length(title));
    titleFieldChanged(std::move(title), {end, end});
    notify(EditorStateChange::titleReplaced);
}

}  // namespace kestrova::thought_editor
