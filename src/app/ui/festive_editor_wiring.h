// The note editor's festive hooks as the app fills them for each editor page: a typed cat call
// calls the festive cat to the caret, and "boo" in the Halloween season lets a ghost rise there.
#pragma once

#include <gtkmm/overlay.h>

#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova {

void wireFestiveEditor(thought_editor::view::ThoughtEditorPageOptions& options);

}  // namespace kestrova
