// The page's AI layer: the AI sheet, AI formatting and applied AI edits over its overlay, with
// their toasts on the page.
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

void ThoughtEditorPage::buildAi() {
    ai_ = std::make_unique<AiEditorLayer>(
        *state_, options_.ai,
        AiEditorLayerHost{.overlay = &overlay_,
                          .editorView = &scroller_,
                          .documentView = [this] { return view_.get(); },
                          .toast =
                              [this, alive = alive_](const EditorToast& toast) {
                                  if (!*alive) {
                                      return;
                                  }
                                  if (options_.actionToast) {
                                      options_.actionToast(*this, toast);
                                  } else {
                                      showToast(toast.message);
                                  }
                              }});
}

}  // namespace kestrova::thought_editor::view
