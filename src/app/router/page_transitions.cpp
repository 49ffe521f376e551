/*
 * Gives each page kind its timing and shape, and turns a running animation's progress into
 * opacities for the page and the barrier under it. The functions keep no state: the caller passes
 * in the record from transitionFor along with the progress and direction. The barrier follows the
 * page's opacity, so the two fade together.
 */
#include "app/router/page_transitions.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova {

namespace {
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
}  // namespace

double applyCurve(TransitionCurve curve, double t) {
    // Progress outside the range holds at the nearest end instead of running past the curve.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case TransitionCurve::linear:
            return t;
        case TransitionCurve::easeOut:
            return kEaseOut(t);
        case TransitionCurve::easeOutCubic:
            return design::curves::easeOutCubic(t);
        case TransitionCurve::easeInCubic:
            return design::curves::easeInCubic(t);
    }
    // Reached only by a value outside the enumeration, which is then treated as linear.
    return t;
}

PageTransition transitionFor(PageKind page) {
    using std::chrono::milliseconds;
    // Each case changes only what differs from this start: 300 ms both ways, opaque, no barrier,
    // ease-out curves, no scale or slide.
    PageTransition s{milliseconds(300), milliseconds(300)};
    switch (page) {
        case PageKind::quickFade:
            s.forward = s.reverse = milliseconds(140);
            s.shownOnPush = true;
            break;
        case PageKind::desktopOverlay:
            s.forward = milliseconds(220);
            s.reverse = milliseconds(180);
            // Needed for the barrier to show, since barrierOpacity gives 0 for an opaque page
            // whatever the value set below.
            s.opaque = false;
            s.barrierOpacity = 0.24;
            s.barrierDismissible = true;
            s.forwardCurve = TransitionCurve::easeOutCubic;
            s.reverseCurve = TransitionCurve::easeInCubic;
            s.slideFromX = -0.08;
            break;
        case PageKind::editorOpen:
            s.forward = milliseconds(130);
            s.reverse = milliseconds(110);
            // The forward time still stands in the record, but pageOpacity gives 1 throughout the
            // push.
            s.shownOnPush = true;
            s.forwardCurve = s.reverseCurve = TransitionCurve::easeOutCubic;
            s.scaleFrom = 0.985;
            break;
        case PageKind::starMapExpand:
            s.forward = milliseconds(460);
            s.reverse = milliseconds(300);
            s.forwardCurve = s.reverseCurve = TransitionCurve::easeOutCubic;
            break;
        case PageKind::defaultPage:
            // The standard desktop page: a plain cross-fade.
            s.forwardCurve = s.reverseCurve = TransitionCurve::easeOutCubic;
            break;
    }
    return s;
}

double pageOpacity(const PageTransition& timing, double progress, AnimationDirection direction) {
    if (timing.shownOnPush && direction == AnimationDirection::forward) {
        return 1.0;
    }
    const TransitionCurve curve =
        direction == AnimationDirection::forward ? timing.forwardCurve : timing.reverseCurve;
    // The curve maps the route's progress; a reverse run walks it from 1 down to 0.
    return applyCurve(curve, progress);
}

double barrierOpacity(const PageTransition& timing, double progress, AnimationDirection direction) {
    if (timing.opaque || timing.barrierOpacity <= 0) {
        return 0;
    }
    // Scales the barrier's full strength by the page's opacity: for desktopOverlay, a page at 0.5
    // has a barrier at 0.24 * 0.5 = 0.12.
    return timing.barrierOpacity * pageOpacity(timing, progress, direction);
}

}  // namespace kestrova
