/*
 * Turns a drag position into a slot, that slot into a document index, and a pointer near a view's
 * edge into a scroll step. The functions hold no state; blockDragDropIndex expects the target as
 * blockDragTargetSlot counts it, with the source left out.
 */
#include "features/thought_editor/state/block_drag.h"

#include <algorithm>

namespace kestrova::thought_editor {

std::size_t blockDragTargetSlot(const std::vector<DragSlot>& slots, std::size_t source,
                                double candidateCentre) {
    if (source >= slots.size()) {
        return source;
    }
    const double half = slots[source].height() / 2;
    std::size_t index = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i == source) {
            continue;
        }
        // With 20-pixel slots centred at 10, 30 and 50 and source 0, the thresholds are 20 and 40,
        // so a centre of 25 gives slot 1.
        const double threshold = i < source ? slots[i].centre() + half : slots[i].centre() - half;
        if (!(threshold < candidateCentre)) {
            break;
        }
        ++index;
    }
    return index;
}

std::optional<std::size_t> blockDragDropIndex(const std::vector<DragSlot>& slots,
                                              std::size_t source, std::size_t target) {
    if (target == source || source >= slots.size()) {
        return std::nullopt;
    }
    const std::size_t moved = slots[source].documentIndex;
    // Position, source included, of the block that will follow the moved one. For document indices
    // 0, 2, 3, source 0 and target 1, p is 2 and g is 3, giving 2 once the removal shifts it down.
    const std::size_t p = target + (target >= source ? 1 : 0);
    if (p < slots.size()) {
        const std::size_t g = slots[p].documentIndex;
        return moved < g ? g - 1 : g;
    }
    const std::size_t g = slots.back().documentIndex;
    return moved >= g + 1 ? g + 1 : g;
}

double dragEdgeScrollStep(double y, double height) {
    constexpr double kEdge = 56;
    constexpr double kMaxStep = 12;
    if (y < 0 || y > height) {
        return 0;
    }
    // At y 28 the step is -6, at 0 the full -12. Where both zones overlap, the top wins.
    if (y < kEdge) {
        return -kMaxStep * std::clamp(1 - y / kEdge, 0.0, 1.0);
    }
    if (y > height - kEdge) {
        return kMaxStep * std::clamp(1 - (height - y) / kEdge, 0.0, 1.0);
    }
    return 0;
}

}  // namespace kestrova::thought_editor
