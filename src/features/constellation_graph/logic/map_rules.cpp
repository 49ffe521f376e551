/*
 * Turns star positions and view sizes into cameras, insets and hit results with functions that
 * keep no state. The focus helpers fit together through their parameters: the answer of
 * chromeIsWide is an input of focusInsets, those insets reduce the view to focusArea, and
 * focusCamera needs both. Nodes that the layout has not placed are skipped when fitting and when
 * hit testing.
 */
#include "features/constellation_graph/logic/map_rules.h"

#include <algorithm>
#include <limits>

namespace kestrova::constellation {

std::optional<MapCamera> fitCamera(const notes::GraphSnapshot& snapshot,
                                   const ConstellationLayout& layout, Size size, double zoom) {
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    for (const auto& n : snapshot.nodes) {
        if (auto p = layout.position(n.id)) {
            any = true;
            minX = std::min(minX, p->x);
            maxX = std::max(maxX, p->x);
            minY = std::min(minY, p->y);
            maxY = std::max(maxY, p->y);
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // The margins also keep both divisors above zero: a lone star gives 220 by 260, and an 800 ×
    // 600 view then stops at scale 1.5.
    const double w = maxX - minX + 220;
    const double h = maxY - minY + 260;
    double s = std::clamp(std::min(size.width / w, size.height / h), kMinScale, 1.5);
    if (zoom != 1) {
        // The 1.26 cap applies only here, so a zoom slightly above 1 can end below the plain fit's
        // 1.5.
        s = std::min(s * zoom, 1.26);
    }
    return cameraLookingAt({(minX + maxX) / 2, (minY + maxY) / 2},
                           {size.width / 2, size.height / 2}, s);
}

bool chromeIsWide(Size size, double leadingInset, const Insets& safe) {
    // With no insets the chrome counts as wide from a width of 386.
    return size.width - safe.left - safe.right - (leadingInset + 12) - 154 >= 220;
}

Insets focusInsets(Size size, bool chromeWide, const Insets& safe) {
    // The bottom share stops growing at a height of about 633.
    return {18, safe.top + 64 + (chromeWide ? 0 : 52), 18,
            safe.bottom + std::min(0.3 * size.height, 190.0)};
}

Size focusArea(Size size, const Insets& i) {
    return {std::max(140.0, size.width - i.left - i.right),
            std::max(140.0, size.height - i.top - i.bottom)};
}

MapCamera focusCamera(const ConstellationFocus& focus, const Insets& i, Size area) {
    return cameraLookingAt(focus.centre, {i.left + area.width / 2, i.top + area.height / 2},
                           focus.fitScale);
}

MapCamera foundCamera(Point note, Size size) {
    return cameraLookingAt(note, {size.width / 2, std::max(100.0, (size.height - 150) / 2)}, 3);
}

std::optional<std::int64_t> starAt(const notes::GraphSnapshot& snapshot,
                                   const ConstellationLayout& layout, Point world, double scale) {
    // Screen pixels become world units: at scale 2 the reach is 12, if the clamp leaves that scale
    // alone.
    const double limit = 24 / std::clamp(scale, kMinScale, kMaxScale);
    std::optional<std::int64_t> best;
    double bestD = limit;
    for (const auto& n : snapshot.nodes) {
        auto p = layout.position(n.id);
        if (!p) {
            continue;
        }
        const double d = distance(*p, world);
        if (d < bestD) {
            bestD = d;
            best = n.id;
        }
    }
    return best;
}

Size canvasSize(const ConstellationLayout& layout) {
    double mx = 0;
    double my = 0;
    for (const auto& [id, p] : layout.positions()) {
        mx = std::max(mx, p.x);
        my = std::max(my, p.y);
    }
    return {std::max(1800.0, mx + 500), std::max(1400.0, my + 500)};
}

}  // namespace kestrova::constellation
