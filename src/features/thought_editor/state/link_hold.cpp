/*
 * Tracks one press at a time: press records where it began, the view's timer adds a citation, and
 * a far move, a release or a new press clears both.
 */
#include "features/thought_editor/state/link_hold.h"

#include <algorithm>
#include <cmath>

namespace kestrova::thought_editor {

bool LinkHold::press(HoldPoint at, bool isMouse) {
    cancel();
    if (isMouse) {
        return false;
    }
    position_ = at;
    return true;
}

bool LinkHold::move(HoldPoint to) {
    if (!position_) {
        return false;
    }
    if (std::hypot(to.x - position_->x, to.y - position_->y) > kLinkHoldSlop) {
        cancel();
        return true;
    }
    return false;
}

LinkReleaseAction LinkHold::release(std::optional<int> citationUnderRelease, int* opened) {
    // Copied first, because cancel() clears it.
    const auto held = heldCitation_;
    cancel();
    if (!held) {
        return LinkReleaseAction::nothing;
    }
    if (citationUnderRelease == held) {
        if (opened != nullptr) {
            *opened = *held;
        }
        return LinkReleaseAction::openCitation;
    }
    return LinkReleaseAction::hideTooltip;
}

void LinkHold::cancel() {
    position_.reset();
    heldCitation_.reset();
}

TooltipBox linkTooltipBox(HoldPoint anchor, double windowWidth, double windowHeight) {
    const double x = std::clamp(anchor.x, 12.0, std::max(12.0, windowWidth - 12));
    const double y = std::clamp(anchor.y, 12.0, std::max(12.0, windowHeight - 12));
    TooltipBox box;
    box.width = std::max(0.0, std::min(windowWidth - 24, 320.0));
    // The inner max keeps clamp's bounds in order in a narrow window: at width 300 the box is 276
    // wide and left is 12. In an 800 by 600 window, an anchor at (400, 500) gives width 320, left
    // 240 and top 442.
    box.left = std::clamp(x - box.width / 2, 12.0, std::max(12.0, windowWidth - 12 - box.width));
    box.top =
        y > 0.58 * windowHeight ? std::max(12.0, y - 58) : std::min(y + 14, windowHeight - 56);
    return box;
}

}  // namespace kestrova::thought_editor
