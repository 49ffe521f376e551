/*
 * Computes the Halloween sky without drawing it: the pumpkin figure and its timing, the places of
 * the ghosts, and what a tap on a ghost does. The pumpkin's points, lines and anchors are tied
 * together by index, so their order and the count of 41 must stay in step. Positions depend only
 * on the inputs, with ids and the year in place of true randomness, so things stay put between
 * frames.
 */
#include "features/festive/halloween_sky.h"

#include <algorithm>
#include <cmath>

#include "features/festive/cobweb_pieces.h"

namespace kestrova::festive {

namespace {

// Both halves meet at 0.5 for t = 0.5, so the motion has no jump.
double easeInOutCubic(double t) {
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

}  // namespace

// Points 0 to 25 are the outline, 26 and 27 the stem, 28 to 30 and 31 to 33 two triangles, and 34
// to 40 the zigzag mouth. pumpkinLines refers to these indices, so reordering the points breaks
// the figure.
const std::array<SkyPoint, 41>& pumpkinPoints() {
    static const std::array<SkyPoint, 41> points = [] {
        std::array<SkyPoint, 41> p{};
        for (int i = 0; i < 26; ++i) {
            const double theta = 2 * M_PI * i / 26;
            // The radius swells between 1 and 1.07 twelve times per turn, which gives the outline
            // its ribs.
            const double r = 1 + 0.07 * std::abs(std::cos(6 * theta));
            p[static_cast<std::size_t>(i)] = {1.18 * r * std::cos(theta),
                                              0.9 * r * std::sin(theta)};
        }
        const SkyPoint rest[15] = {{0.02, -1.0},  {0.1, -1.18},  {-0.62, -0.18}, {-0.38, -0.18},
                                   {-0.5, -0.42}, {0.38, -0.18}, {0.62, -0.18},  {0.5, -0.42},
                                   {-0.7, 0.22},  {-0.45, 0.42}, {-0.22, 0.3},   {0.0, 0.48},
                                   {0.22, 0.3},   {0.45, 0.42},  {0.7, 0.22}};
        std::copy(std::begin(rest), std::end(rest), p.begin() + 26);
        return p;
    }();
    return points;
}

const std::array<std::pair<int, int>, 39>& pumpkinLines() {
    static const std::array<std::pair<int, int>, 39> lines = [] {
        std::array<std::pair<int, int>, 39> l{};
        for (int i = 0; i < 26; ++i) {
            // The modulo closes the ring by joining point 25 to point 0.
            l[static_cast<std::size_t>(i)] = {i, (i + 1) % 26};
        }
        const std::pair<int, int> rest[13] = {{26, 27}, {28, 29}, {29, 30}, {30, 28}, {31, 32},
                                              {32, 33}, {33, 31}, {34, 35}, {35, 36}, {36, 37},
                                              {37, 38}, {38, 39}, {39, 40}};
        std::copy(std::begin(rest), std::end(rest), l.begin() + 26);
        return l;
    }();
    return lines;
}

SkyPoint ghostPosition(std::int64_t id, std::optional<SkyPoint> folderStar, SkyPoint centre,
                       double radius) {
    const double n = static_cast<double>(id);
    // The fractional part of the id times the golden ratio's fraction spreads consecutive ids over
    // 0 to 1, and the golden angle below spreads their directions. Id 1 gives f = 0.618, so it
    // sits about 164 units from its folder star, or at about 0.63 of the radius without one.
    const double f = n * 0.618033988749895 - std::floor(n * 0.618033988749895);
    const double alpha = 2.399963229728653 * n;
    const SkyPoint dir{std::cos(alpha), std::sin(alpha)};
    if (folderStar) {
        const double d = 90 + 120 * f;
        return {folderStar->x + dir.x * d, folderStar->y + dir.y * d};
    }
    const double d = radius * (0.35 + 0.45 * f);
    return {centre.x + dir.x * d, centre.y + dir.y * d};
}

double pumpkinEnvelope(double v) {
    if (v <= 0 || v >= 1) {
        return 0;
    }
    // The show is split into six units: rise until 1.6, hold until 4, fall until 6. For example, v
    // = 0.5 gives s = 3 and full strength, while v = 5/6 gives s = 5 and 0.5.
    const double s = 6 * v;
    if (s < 1.6) {
        return easeInOutCubic(s / 1.6);
    }
    if (s < 4) {
        return 1;
    }
    return 1 - easeInOutCubic((s - 4) / 2);
}

std::vector<SkyPoint> pumpkinAnchors(const std::map<std::int64_t, SkyPoint>& nodePositions,
                                     SkyPoint middle, int year) {
    std::vector<SkyPoint> nodes;
    for (const auto& [id, p] : nodePositions) {
        nodes.push_back(p);
    }
    const auto d2 = [&](SkyPoint p) {
        return (p.x - middle.x) * (p.x - middle.x) + (p.y - middle.y) * (p.y - middle.y);
    };
    // Nearest nodes come first. The map yields nodes by id and the sort is stable, so equal
    // distances keep id order and the anchors do not swap.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](SkyPoint a, SkyPoint b) { return d2(a) < d2(b); });
    FestiveRandom random(year);  // the same spots all year
    std::vector<SkyPoint> anchors;
    // One anchor per pumpkin point: surplus nodes are ignored, and missing ones are filled with
    // seeded spots up to 600 units sideways and 450 up or down from the middle.
    for (std::size_t i = 0; i < 41; ++i) {
        if (i < nodes.size()) {
            anchors.push_back(nodes[i]);
        } else {
            const double r1 = random.nextDouble();
            const double r2 = random.nextDouble();
            anchors.push_back({middle.x + (r1 - 0.5) * 1200, middle.y + (r2 - 0.5) * 900});
        }
    }
    return anchors;
}

PumpkinDecision decidePumpkin(const PumpkinShowRecord& record, const FestiveDateTime& now,
                              bool halloweenActive, bool reducedMotion) {
    PumpkinDecision d;
    if (reducedMotion || !halloweenActive) {
        return d;
    }
    const FestiveDateTime today = festiveMidnight(now);
    // Comparing midnights compares calendar days, so a show late yesterday does not block today's.
    const bool shownToday = record.lastShow && festiveMidnight(*record.lastShow) == today;
    d.launchNow = now.hour >= 18 && !shownToday;
    const FestiveDateTime tomorrow = festiveNextMidnight(now);
    const FestiveEvent* halloween = festiveEventById("halloween");
    // Independent of launchNow, so one call can both start today's show and set the wait until the
    // next midnight. Either window containing tomorrow is enough.
    if (halloween != nullptr &&
        ((halloween->dayWindow && halloween->dayWindow->contains(tomorrow)) ||
         halloween->window.contains(tomorrow))) {
        d.armForTomorrowMs = festiveMillisBetween(now, tomorrow);
    }
    return d;
}

std::optional<std::size_t> ghostAtTap(const std::vector<PlacedGhost>& ghosts, SkyPoint scene,
                                      double zoom) {
    std::optional<std::size_t> best;
    // Dividing by the zoom keeps the reach constant on screen: at zoom 2 it is 13 scene units. A
    // tap exactly at the limit misses, and of two equally near ghosts the earlier one wins.
    double bestDistance = 26 / zoom;
    for (std::size_t i = 0; i < ghosts.size(); ++i) {
        const double d = std::hypot(ghosts[i].at.x - scene.x, ghosts[i].at.y - scene.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::string ghostToastText(const std::string& title) {
    return "The ghost of " +
           (title.empty() ? std::string("an untitled note") : "\u201c" + title + "\u201d") +
           " \u00b7 archived";
}

bool handleGhostTap(const std::vector<PlacedGhost>& ghosts, SkyPoint scene, double zoom,
                    const GhostTapPorts& ports) {
    const auto hit = ghostAtTap(ghosts, scene, zoom);
    if (!hit) {
        return false;
    }
    const HalloweenGhost ghost = ghosts[*hit].ghost;
    if (ports.showToast) {
        // The action can run long after this call, so it captures the ports and the id by value
        // and not the caller's references.
        ports.showToast(ghostToastText(ghost.title), "Restore", [ports, id = ghost.id] {
            if (!ports.restore) {
                return;
            }
            ports.restore(id, [showError = ports.showError](bool restored) {
                // Only a failed restore is reported from here.
                if (!restored && showError) {
                    showError(std::string(kGhostRestoreFailed));
                }
            });
        });
    }
    // A hit counts as handled even when no toast port is set.
    return true;
}

}  // namespace kestrova::festive
