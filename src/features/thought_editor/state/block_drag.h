// The arithmetic of dragging blocks: which slot a dragged block would take, the document index
// it then lands at (counted after its removal; media blocks too) and the edge-scroll step. The
// view feeds it the laid-out slots and sends the move.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrova::thought_editor {

// A laid-out text block: its vertical extent and its index in the document.
struct DragSlot {
    double top = 0;
    double bottom = 0;
    std::size_t documentIndex = 0;
    double centre() const { return (top + bottom) / 2; }
    double height() const { return bottom - top; }
};

// The slot position the dragged block takes for a candidate centre (pointer y minus the grab
// offset): the slots, skipping the source, whose threshold lies below the centre, counted in
// order up to the first that does not. A slot's threshold is its centre moved half the source's
// height towards the source.
std::size_t blockDragTargetSlot(const std::vector<DragSlot>& slots, std::size_t source,
                                double candidateCentre);

// The document index the moved block goes to, counted after its removal; none when the target
// is the source.
std::optional<std::size_t> blockDragDropIndex(const std::vector<DragSlot>& slots,
                                              std::size_t source, std::size_t target);

// The scroll step while dragging near the top or bottom 56 pixels of a view `height` tall.
double dragEdgeScrollStep(double y, double height);

}  // namespace kestrova::thought_editor
