// Timing and shape of page transitions, kept free of GTK so the numbers can be table-tested. The
// view layer drives them from the frame clock; what GTK 3 cannot transform (scales, slides) is
// shown as the fade alone.
#pragma once

#include <chrono>

#include "app/router/route_table.h"

namespace kestrova {

enum class TransitionCurve { linear, easeOut, easeOutCubic, easeInCubic };

// The curve's value at t in [0, 1] (clamped).
double applyCurve(TransitionCurve curve, double t);

struct PageTransition {
    std::chrono::milliseconds forward;
    std::chrono::milliseconds reverse;
    bool opaque = true;
    double barrierOpacity = 0;        // black at this opacity under a non-opaque page
    bool barrierDismissible = false;  // a click on the barrier closes the page
    TransitionCurve forwardCurve = TransitionCurve::easeOut;
    TransitionCurve reverseCurve = TransitionCurve::easeOut;
    // Shown at once when pushed; only closing animates.
    bool shownOnPush = false;
    double scaleFrom = 1.0;  // editor open grows from this scale
    double slideFromX = 0;   // fraction of the page width (negative: from the left)
};

PageTransition transitionFor(PageKind page);

enum class AnimationDirection { forward, reverse };

// The opacity of a page whose route animation is at `progress` (0 hidden .. 1 shown), running in
// `direction`. For shown-on-push pages the value is 1 while running forward, so a pushed page is
// visible at once and fades only when it is popped.
double pageOpacity(const PageTransition& timing, double progress, AnimationDirection direction);

// The barrier's opacity at the same point (0 for opaque pages).
double barrierOpacity(const PageTransition& timing, double progress, AnimationDirection direction);

}  // namespace kestrova
