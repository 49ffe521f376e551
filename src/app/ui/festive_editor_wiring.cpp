/*
 * Fills the editor's festive hooks: one hands its coordinates to the shared CatCall, the other
 * points straight at showBooGhost.
 */
#include "app/ui/festive_editor_wiring.h"

#include "features/festive/widgets/cat_call.h"
#include "features/festive/widgets/festive_editor_decor.h"

namespace kestrova {

void wireFestiveEditor(thought_editor::view::ThoughtEditorPageOptions& options) {
    options.festive.callCat = [](double x, double y) { festive::CatCall::instance().call({x, y}); };
    options.festive.showBooGhost = &festive::showBooGhost;
}

}  // namespace kestrova
