#include "features/thought_editor/view/caret_follow.h"

#include <algorithm>

namespace kestrova::thought_editor::view {

namespace {

double clampValue(double value, double pageSize, double upper) {
    return std::clamp(value, 0.0, std::max(0.0, upper - pageSize));
}

}  // namespace

std::optional<double> scrollValueRevealing(double value, double pageSize, double upper, double top,
                                           double bottom, double margin) {
    if (pageSize <= 0) {
        return std::nullopt;
    }
    // The margin never takes more than a third of the page, so a short page still moves.
    margin = std::clamp(margin, 0.0, pageSize / 3);
    double target = value;
    if (bottom - top >= pageSize - 2 * margin || top < value) {
        target = top - margin;
    } else if (bottom > value + pageSize - margin) {
        // Also a caret line already flush on the bottom edge: its descenders need the margin.
        target = bottom + margin - pageSize;
    } else {
        return std::nullopt;
    }
    target = clampValue(target, pageSize, upper);
    if (target == value) {
        return std::nullopt;
    }
    return target;
}

double scrollValueAfterPages(double value, double pageSize, double upper, int count) {
    return clampValue(value + pageSize * count, pageSize, upper);
}

ReadingColumn readingColumnFor(bool embedded) {
    const int inset = embedded ? 16 : 20;
    return {inset, kReadingLineWidth + 2 * inset};
}

}  // namespace kestrova::thought_editor::view
