/*
 * Turns a snapshot and its layout into the fixed figures that planning and painting of the field
 * read, and sorts the placed stars into a grid by home position. The geometry build lists the
 * stars first and gathers their nodes by folder on the way, then derives folders and links from
 * that list, and builds the grid last. Grid cells hold indices into the star list, so its order
 * must stay as built. Stars also point straight at the snapshot's nodes, which the stored shared
 * pointer keeps alive.
 */
#include "features/constellation_graph/widgets/field_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kestrova::constellation {

void StarGrid::build(const std::vector<FieldStar>& stars) {
    cells_.clear();
    columns_ = rows_ = 0;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const auto& s : stars) {
        if (s.home) {
            minX = std::min(minX, s.home->x);
            minY = std::min(minY, s.home->y);
            maxX = std::max(maxX, s.home->x);
            maxY = std::max(maxY, s.home->y);
        }
    }
    // With no placed star the bounds are still infinite and reversed; the grid then stays without
    // cells, which query answers with an empty result.
    if (!(minX <= maxX)) {
        return;
    }
    left_ = minX;
    top_ = minY;
    // Far-flung outliers must not make the grid huge: past this size cells simply grow.
    columns_ = std::clamp(static_cast<int>((maxX - minX) / kCell) + 1, 1, 512);
    rows_ = std::clamp(static_cast<int>((maxY - minY) / kCell) + 1, 1, 512);
    // A width of 1000 gives 4 columns, whose even share of 250 is raised to 256. A width of 256000
    // would need 1001 columns, is held to 512, and its cells grow to 500. The tiny addition keeps
    // the outermost star from landing one cell too far.
    cellW_ = std::max(kCell, (maxX - minX) / columns_ + 1e-9);
    cellH_ = std::max(kCell, (maxY - minY) / rows_ + 1e-9);
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    for (std::uint32_t i = 0; i < stars.size(); ++i) {
        if (const auto& h = stars[i].home) {
            const int cx = std::min(columns_ - 1, static_cast<int>((h->x - left_) / cellW_));
            const int cy = std::min(rows_ - 1, static_cast<int>((h->y - top_) / cellH_));
            cells_[static_cast<std::size_t>(cy) * columns_ + cx].push_back(i);
        }
    }
}

// The result may hold stars outside the rectangle, since whole cells are taken, so callers test
// positions themselves.
void StarGrid::query(const Rect& r, std::vector<std::uint32_t>& out) const {
    out.clear();
    if (cells_.empty()) {
        return;
    }
    const auto cellOf = [](double v, double origin, double size, int count) {
        // Clamped while still a double, so a far-off edge cannot overflow the int; a rectangle
        // beside the grid falls onto its edge cells.
        return static_cast<int>(std::clamp(std::floor((v - origin) / size), 0.0, count - 1.0));
    };
    const int x0 = cellOf(r.left, left_, cellW_, columns_);
    const int x1 = cellOf(r.right, left_, cellW_, columns_);
    const int y0 = cellOf(r.top, top_, cellH_, rows_);
    const int y1 = cellOf(r.bottom, top_, cellH_, rows_);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const auto& cell = cells_[static_cast<std::size_t>(y) * columns_ + x];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    }
    // One cell is already ascending because build adds indices in order; several cells joined row
    // by row are not. A star sits in a single cell, so no duplicates arise.
    if (x0 != x1 || y0 != y1) {
        std::sort(out.begin(), out.end());
    }
}

void FieldGeometry::build(const std::shared_ptr<const notes::GraphSnapshot>& s,
                          const ConstellationLayout& l, const std::string& f) {
    // The snapshot, font, layout address and position count are what matches() compares; the count
    // notices positions added to the same layout object.
    snapshot = s;
    font = f;
    layout = &l;
    placed = l.positions().size();
    stars.clear();
    folders.clear();
    edges.clear();
    nameSizes.clear();
    hasUnfiled = false;
    unfiledFresh = 0;
    const auto& snap = *s;
    stars.reserve(snap.nodes.size());

    // Groups by folder, in the order of their first node.
    std::vector<std::pair<std::int64_t, std::vector<const GraphNode*>>> groups;
    std::unordered_map<std::int64_t, std::size_t> groupIndex;
    std::vector<const GraphNode*> unfiled;
    std::unordered_map<std::int64_t, std::size_t> starOf;
    starOf.reserve(snap.nodes.size());
    for (const auto& n : snap.nodes) {
        FieldStar star;
        star.node = &n;
        // Nodes without a position are still listed, with an empty home, so a star's index equals
        // its node's index in the snapshot.
        star.home = l.position(n.id);
        star.magnitude = starMagnitude(n);
        star.words = static_cast<double>(n.wordCount + n.absorbedWordCount);
        star.brightness = starBrightness(star.magnitude);
        star.core = coreRadius(star.words);
        star.title = titleOr(n.title, "Untitled");
        starOf.emplace(n.id, stars.size());
        stars.push_back(std::move(star));
        if (!n.riverId) {
            unfiled.push_back(&n);
            continue;
        }
        auto [it, fresh] = groupIndex.emplace(*n.riverId, groups.size());
        if (fresh) {
            groups.push_back({*n.riverId, {}});
        }
        groups[it->second].second.push_back(&n);
    }
    hasUnfiled = !unfiled.empty();
    unfiledFresh = freshShare(unfiled);
    for (const auto& [folder, nodes] : groups) {
        const auto centre = l.folderCentre(folder);
        if (!centre) {
            continue;
        }
        // A group is created together with its first node, so front() is there to read.
        const Argb first = nodes.front()->riverColor ? static_cast<Argb>(*nodes.front()->riverColor)
                                                     : palette::clusterBlue;
        double far = 0;
        for (const auto* n : nodes) {
            if (const auto& p = stars[starOf[n->id]].home) {
                far = std::max(far, distance(*p, *centre));
            }
        }
        // Reaches 100 units past the farthest placed member but never below 170: a farthest star
        // at 40 gives 170, one at 300 gives 400.
        folders.push_back({folder, *centre, std::max(170.0, 100 + far),
                           design::lerpColor(palette::clusterBlue, first, 0.25),
                           freshShare(nodes)});
    }
    for (const auto& e : snap.edges) {
        const auto a = starOf.find(e.from);
        const auto b = starOf.find(e.to);
        if (a == starOf.end() || b == starOf.end()) {
            continue;
        }
        const auto& sa = stars[a->second];
        const auto& sb = stars[b->second];
        // Two nodes without a folder compare equal here, so links among unfiled stars are kept as
        // well.
        if (sa.node->riverId != sb.node->riverId || !sa.home || !sb.home) {
            continue;
        }
        edges.push_back(
            {e.from, e.to, *sa.home, *sb.home, Rect::fromPoints(*sa.home, *sb.home).inflate(1)});
    }
    grid.build(stars);
}

}  // namespace kestrova::constellation
