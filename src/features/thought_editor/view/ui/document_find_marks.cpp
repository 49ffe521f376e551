// The find bar's matches under the text: every match of the visible blocks in a soft amber, the
// current one stronger with an outline, so stepping shows where the next one is.
#include <set>

#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

void DocumentView::setFindMarks(std::vector<DocumentSelection> matches,
                                std::optional<std::size_t> current) {
    if (matches == findMarks_ && current == currentFindMark_) {
        return;
    }
    findMarks_ = std::move(matches);
    currentFindMark_ = current;
    queue_draw();
}

void DocumentView::paintFindMarks(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (findMarks_.empty()) {
        return;
    }
    // Only the blocks on screen are measured: a long note full of matches stays cheap to draw.
    std::set<std::string> visible;
    for (const auto& block : blockRects()) {
        visible.insert(block.nodeId);
    }
    const bool dark = tags_->style().dark;
    cr->save();
    for (std::size_t i = 0; i < findMarks_.size(); ++i) {
        const auto& match = findMarks_[i];
        if (!visible.contains(match.base.nodeId)) {
            continue;
        }
        const bool current = currentFindMark_ == i;
        for (const auto& r : selectionRects(match)) {
            cr->rectangle(r.x - 1, r.y, r.width + 2, r.height);
            cr->set_source_rgba(1.0, 0.76, 0.03, current ? (dark ? 0.55 : 0.62) : 0.26);
            if (current) {
                cr->fill_preserve();
                cr->set_source_rgba(0.85, 0.55, 0.0, 0.9);
                cr->set_line_width(1);
                cr->stroke();
            } else {
                cr->fill();
            }
        }
    }
    cr->restore();
}

}  // namespace kestrova::thought_editor::view
