// Text the AI just wrote into the note: each landed block glows softly under its text in the
// colours of its moment (the arrival wave of an applied edit, the reveal glow of a search jump).
#include "design/widgets/cairo_effects.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

void DocumentView::setLandedLooks(std::map<std::string, AiLandedTextLook> looks) {
    if (looks == landedLooks_) {
        return;
    }
    landedLooks_ = std::move(looks);
    queue_draw();
}

void DocumentView::paintLandedLooks(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (landedLooks_.empty()) {
        return;
    }
    cr->save();
    for (const auto& block : blockRects()) {
        const auto it = landedLooks_.find(block.nodeId);
        if (it == landedLooks_.end()) {
            continue;
        }
        const LayoutRect& r = block.rect;
        for (const auto& shadow : it->second.shadows) {
            design::cairo::boxShadow(cr, r.x, r.y, r.width, r.height, 6, shadow.color,
                                     shadow.offsetX, shadow.offsetY, shadow.blur * 2, 0);
        }
    }
    cr->restore();
}

}  // namespace kestrova::thought_editor::view
