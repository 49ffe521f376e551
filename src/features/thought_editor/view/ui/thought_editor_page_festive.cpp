// The page's answer to a seasonal word typed at the end of a block: the festive cat is called to
// the caret, or a boo ghost rises from it in the page's overlay. Both wait for the frame that
// shows the typed word, so the caret stands where the user sees it.
#include <algorithm>

#include "core/async/frame.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

void ThoughtEditorPage::answerFestiveWord(FestiveWord word) {
    const auto& hooks = options_.festive;
    if (word == FestiveWord::catCall ? !hooks.callCat : !hooks.showBooGhost) {
        return;
    }
    afterFrame([this, word, alive = alive_] {
        if (!*alive || !view_ || !view_->get_mapped()) {
            return;
        }
        const auto caret = view_->caretRect();
        if (!caret) {
            return;
        }
        const int caretX = static_cast<int>(caret->x);
        const int caretBottom = static_cast<int>(caret->y + caret->height);
        int x = 0;
        int y = 0;
        if (word == FestiveWord::catCall) {
            Gtk::Widget* top = view_->get_toplevel();
            if (top != nullptr && view_->translate_coordinates(*top, caretX, caretBottom, x, y)) {
                options_.festive.callCat(x, y);
            }
            return;
        }
        if (design::ThemeRuntime::reducedMotion()) {
            return;
        }
        // The caret popups' anchor: just below the caret, kept 12 inside the overlay.
        if (!view_->translate_coordinates(overlay_, caretX, caretBottom + 6, x, y)) {
            return;
        }
        const int width = overlay_.get_allocated_width();
        const int height = overlay_.get_allocated_height();
        const double atX = std::clamp(x, 12, std::max(12, width - 12));
        const double atY = std::clamp(y, 12, std::max(12, height - 12));
        options_.festive.showBooGhost(overlay_, atX, atY);
    });
}

}  // namespace kestrova::thought_editor::view
