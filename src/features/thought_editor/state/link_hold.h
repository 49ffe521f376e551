// Press-and-hold on a link with a finger or a pen (a mouse shows its tooltip on hover instead):
// after 500 ms a held link shows its tooltip; releasing over the same held citation opens its
// source, anywhere else only hides the tooltip; moving more than 12 pixels lets go. Also the
// tooltip's box within the window. No widget: the view feeds the events and runs the timer.
#pragma once

#include <optional>

namespace kestrova::thought_editor {

inline constexpr int kLinkHoldMs = 500;
inline constexpr int kLongPressTooltipMs = 2000;
inline constexpr double kLinkHoldSlop = 12;
inline constexpr double kHoverLinkSlop = 8;
inline constexpr double kHeldLinkSlop = 20;

struct HoldPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const HoldPoint&, const HoldPoint&) = default;
};

enum class LinkReleaseAction {
    nothing,       // no citation was held: a plain link's tooltip waits for its timer
    hideTooltip,   // released elsewhere
    openCitation,  // released over the held citation: hide, then open its source in place
};

class LinkHold {
  public:
    // A press; true when the hold timer must start (any pointer that is not a mouse).
    bool press(HoldPoint at, bool isMouse);
    // A move: true when it let go of the hold (further than the slop from the press).
    bool move(HoldPoint to);
    // The hold timer fired: where to look for a link, or none when the hold is gone.
    std::optional<HoldPoint> fired() const { return position_; }
    // The link found by the timer is citation n.
    void holdCitation(int n) { heldCitation_ = n; }
    std::optional<int> heldCitation() const { return heldCitation_; }
    // The release, given the citation under the release point (if any).
    LinkReleaseAction release(std::optional<int> citationUnderRelease, int* opened);
    void cancel();
    bool holding() const { return position_.has_value(); }

  private:
    std::optional<HoldPoint> position_;
    std::optional<int> heldCitation_;
};

struct TooltipBox {
    double left = 0;
    double top = 0;
    double width = 0;
    friend bool operator==(const TooltipBox&, const TooltipBox&) = default;
};

// The anchor limited to 12 from every edge, then the box: at most 320 wide, centred on the anchor
// within the window; above the point in the lower 42 % of the window, else below it.
TooltipBox linkTooltipBox(HoldPoint anchor, double windowWidth, double windowHeight);

}  // namespace kestrova::thought_editor
