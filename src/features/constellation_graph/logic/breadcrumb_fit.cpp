/*
 * Tries to show every step at a cap of 240, then 150, and otherwise fills the line from the newest
 * step back and hides the rest.
 */
#include "features/constellation_graph/logic/breadcrumb_fit.h"

#include <algorithm>

namespace kestrova::constellation {

BreadcrumbFit fitBreadcrumb(const BreadcrumbInput& in) {
    constexpr double kSide = 22;
    constexpr double kAfterSky = 38;
    BreadcrumbFit out;
    const double sky = in.skyWidth + kSide;
    const double cur = std::min(in.currentWidth, 220.0);
    const double curFull = cur + kAfterSky;
    // The current label reserves at most 102, so a long one may have to shrink before steps are
    // hidden.
    const double curReserve = std::min(curFull, 102.0);
    const auto& w = in.stepWidths;
    const int n = static_cast<int>(w.size());
    for (double cap : {240.0, 150.0}) {
        double sum = 0;
        for (double x : w) {
            sum += std::min(x, cap) + kAfterSky;
        }
        // With sky at 52, two steps of 200 and a reserve of 102, 600 available fails at 240 (630)
        // and fits at 150 (530).
        if (sky + sum + curReserve <= in.available) {
            for (int s = 1; s <= n; ++s) {
                out.shown.push_back({s, cap});
            }
            out.rowWidth = std::min(in.available, sky + sum + curFull);
            return out;
        }
    }
    const double ell = in.ellipsisWidth;
    double budget = in.available - sky - (ell + kAfterSky) - curReserve;
    std::vector<BreadcrumbStep> kept;
    for (int s = n; s >= 1; --s) {
        const double u = std::min(w[static_cast<std::size_t>(s - 1)], 150.0);
        if (u + kAfterSky <= budget) {
            kept.push_back({s, 150});
            budget -= u + kAfterSky;
            continue;
        }
        // The first step that does not fit whole takes what is left if that is at least 64.
        // Stopping there means only the oldest steps get hidden.
        const double v = budget - kAfterSky;
        if (v >= 64) {
            kept.push_back({s, v});
        }
        break;
    }
    std::reverse(kept.begin(), kept.end());
    double sum = 0;
    for (const auto& k : kept) {
        sum += std::min(w[static_cast<std::size_t>(k.step - 1)], k.maxWidth) + kAfterSky;
    }
    for (int s = 1; s <= n; ++s) {
        if (std::none_of(kept.begin(), kept.end(), [s](const auto& k) { return k.step == s; })) {
            out.hidden.push_back(s);
        }
    }
    out.shown = std::move(kept);
    // A shortened oldest step can leave nothing hidden, and then the ellipsis takes no width.
    out.rowWidth =
        std::min(in.available, sky + (out.hidden.empty() ? 0 : ell + kAfterSky) + sum + curFull);
    return out;
}

}  // namespace kestrova::constellation
