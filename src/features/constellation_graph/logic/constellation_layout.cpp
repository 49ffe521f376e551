/*
 * Gives each note a lasting point on the star map and finds a free slot for each newcomer.
 * update() places new folders first, then fills their clusters, then sizes the ring round the
 * folder centres, and last puts notes without a folder on that ring. Points enter the cell grid as
 * they are taken, and isCrowded() reads that grid to turn down slots too near a neighbour. Star
 * slots turn by the golden angle with jitter seeded from slot numbers and folder ids, so the same
 * input in the same order gives the same map.
 */
#include "features/constellation_graph/logic/constellation_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrova::constellation {

namespace {

constexpr double kGoldenAngle = 2.399963229728653;
constexpr Point kWorldCentre{6000, 6000};
constexpr double kSmallest = 50;

// Packs cx into the high half of the key and cy into the low half. The mask drops the sign bits of
// a negative cy, which would otherwise flip the whole high half; keys stay unique while both
// numbers fit in 32 bits.
std::int64_t cellKey(std::int64_t cx, std::int64_t cy) {
    return (cx << 32) ^ (cy & 0xFFFFFFFF);
}

// Rounds down rather than toward zero, so -1 falls in cell -1 and 1 in cell 0; truncation would
// merge the two cells around zero into one of double width.
std::int64_t cellOf(double v) {
    return static_cast<std::int64_t>(std::floor(v / ConstellationLayout::kCellSize));
}

}  // namespace

std::optional<Point> ConstellationLayout::position(std::int64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? std::nullopt : std::optional<Point>(it->second);
}

std::optional<Point> ConstellationLayout::folderCentre(std::int64_t folderId) const {
    auto it = centres_.find(folderId);
    return it == centres_.end() ? std::nullopt : std::optional<Point>(it->second);
}

std::optional<double> ConstellationLayout::folderRadius(std::int64_t folderId) const {
    auto it = radii_.find(folderId);
    return it == radii_.end() ? std::nullopt : std::optional<double>(it->second);
}

// Looking at the 3 by 3 block of cells is enough only while kMinDistance (28) is no larger than
// kCellSize (40). Points exactly 28 apart do not count as crowded.
bool ConstellationLayout::isCrowded(Point p) const {
    const std::int64_t cx = cellOf(p.x);
    const std::int64_t cy = cellOf(p.y);
    for (std::int64_t i = -1; i <= 1; ++i) {
        for (std::int64_t j = -1; j <= 1; ++j) {
            auto it = cells_.find(cellKey(cx + i, cy + j));
            if (it == cells_.end()) {
                continue;
            }
            for (const Point& q : it->second) {
                const double dx = q.x - p.x;
                const double dy = q.y - p.y;
                if (dx * dx + dy * dy < kMinDistance * kMinDistance) {
                    return true;
                }
            }
        }
    }
    return false;
}

void ConstellationLayout::occupy(Point p) {
    cells_[cellKey(cellOf(p.x), cellOf(p.y))].push_back(p);
}

void ConstellationLayout::place(std::int64_t id, Point p) {
    occupy(p);
    byId_.emplace(id, p);
    ordered_.emplace_back(id, p);
}

void ConstellationLayout::placeFolders(const std::map<std::int64_t, int>& counts) {
    for (const auto& [folder, n] : counts) {
        if (centres_.count(folder)) {
            continue;
        }
        // The radius is fixed from the folder's first count and not revised when notes join later.
        // Up to 7 notes give 150, and 25 notes give 270.
        const double r = std::max(150.0, 54.0 * std::sqrt(static_cast<double>(n)));
        radii_[folder] = r;
        auto blocked = [this](Point p, double radius) {
            if (p.x < radius + 100 || p.y < radius + 100) {
                return true;
            }
            for (std::size_t i = 0; i < centreOrder_.size(); ++i) {
                const Point centre = centreOrder_[i].second;
                const double limit = radius + centreRadii_[i] + 120;
                const double dx = p.x - centre.x;
                const double dy = p.y - centre.y;
                if (!(dx * dx + dy * dy > limit * limit)) {
                    return true;
                }
            }
            return false;
        };
        // Slots blocked even for the smallest radius stay blocked for every later folder
        // (centres are only added), so the search starts after them; the result is the same.
        for (std::int64_t c = firstOpenSlot_;; ++c) {
            const double a = static_cast<double>(c) * kGoldenAngle;
            const double d = 225.0 * std::sqrt(static_cast<double>(c));
            const Point p{kWorldCentre.x + std::cos(a) * d * 1.35,
                          kWorldCentre.y + std::sin(a) * d};
            if (!blocked(p, r)) {
                centres_[folder] = p;
                centreOrder_.emplace_back(folder, p);
                centreRadii_.push_back(r);
                break;
            }
            // The 150 must match the floor of r above: with a larger value the start would move
            // past slots that a small folder could still take.
            if (c == firstOpenSlot_ && blocked(p, 150)) {
                ++firstOpenSlot_;
            }
        }
    }
}

void ConstellationLayout::refreshRing() {
    if (centreOrder_.empty()) {
        ringCentre_ = kWorldCentre;
        ringRadiusX_ = 900;
        ringRadiusY_ = 700;
        return;
    }
    Point mean{0, 0};
    for (const auto& [id, c] : centreOrder_) {
        mean.x += c.x;
        mean.y += c.y;
    }
    mean.x /= static_cast<double>(centreOrder_.size());
    mean.y /= static_cast<double>(centreOrder_.size());
    double ex = 0;
    double ey = 0;
    for (const auto& [id, c] : centreOrder_) {
        auto rit = radii_.find(id);
        const double r = rit == radii_.end() ? 180.0 : rit->second;
        ex = std::max(ex, std::abs(c.x - mean.x) + r);
        ey = std::max(ey, std::abs(c.y - mean.y) + r);
    }
    ringCentre_ = mean;
    ringRadiusX_ = std::max(900.0, 1.12 * ex + 240);
    ringRadiusY_ = std::max(700.0, 1.12 * ey + 240);
}

void ConstellationLayout::update(
    const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& notes) {
    // Only notes without a place cost anything: a new note is placed without walking the rest
    // more than once.
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> pending;
    std::set<std::int64_t> newFolders;
    for (const auto& entry : notes) {
        if (!byId_.count(entry.first)) {
            pending.push_back(entry);
            if (entry.second && !centres_.count(*entry.second)) {
                newFolders.insert(*entry.second);
            }
        }
    }
    std::map<std::int64_t, int> counts;
    if (!newFolders.empty()) {
        for (const auto& [id, folder] : notes) {
            if (folder && newFolders.count(*folder)) {
                ++counts[*folder];
            }
        }
    }
    // Ascending ids; of an id given twice the last entry counts.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> byId;
    // The stable sort leaves equal ids in arrival order, so keeping the last of a run keeps the
    // latest: (7, folder 1) then (7, none) leaves note 7 without a folder.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (i + 1 < pending.size() && pending[i + 1].first == pending[i].first) {
            continue;
        }
        byId.push_back(pending[i]);
    }
    placeFolders(counts);

    for (const auto& [id, folder] : byId) {
        if (!folder || byId_.count(id)) {
            continue;
        }
        // at() finds an entry because a pending folder without a centre went into newFolders, was
        // counted at least once and was placed above.
        const Point c = centres_.at(*folder);
        const double phi = static_cast<double>(*folder) * 1.618;
        const double cp = std::cos(phi);
        const double sp = std::sin(phi);
        // Each note starts again at slot 0 and the grid turns down the slots already taken, so a
        // cluster fills from the middle outward. The seed leaves out the note id, so notes of one
        // folder try the same slots.
        for (std::int64_t e = 0;; ++e) {
            SeededRandom rng(static_cast<std::uint64_t>(*folder * 31 + e * 7919));
            const double u1 = rng.next();
            const double u2 = rng.next();
            const double theta = static_cast<double>(e) * kGoldenAngle + 0.65 * u1;
            const double r = 41.0 * std::sqrt(static_cast<double>(e)) + 17.0 * u2;
            const double lx = std::cos(theta) * r * 1.13;
            const double ly = std::sin(theta) * r * 0.78;
            const Point p{lx * cp - ly * sp + c.x, lx * sp + ly * cp + c.y};
            if (p.x >= kSmallest && p.y >= kSmallest && !isCrowded(p)) {
                place(id, p);
                break;
            }
        }
    }

    // Has to follow placeFolders(), so that new folders widen the ring before the loop below uses
    // it. Stars already on the ring stay where they are.
    refreshRing();

    for (const auto& [id, folder] : byId) {
        if (folder || byId_.count(id)) {
            continue;
        }
        int misses = 0;
        for (;;) {
            const std::int64_t k = ringCursor_;
            SeededRandom rng(static_cast<std::uint64_t>(k * 6151 + 17));
            const double u = rng.next();
            const double a = static_cast<double>(k) * kGoldenAngle;
            // Band 0 with u = 0.5 gives s = 1.01, which is 909 on a radius of 900; each further
            // band adds 0.16.
            const double s = 0.93 + 0.16 * ringBand_ + 0.16 * u;
            const Point p{ringCentre_.x + std::cos(a) * ringRadiusX_ * s,
                          ringCentre_.y + std::sin(a) * ringRadiusY_ * s};
            if (p.x >= kSmallest && p.y >= kSmallest && !isCrowded(p)) {
                place(id, p);
                break;
            }
            ++ringCursor_;
            if (++misses >= kRingMissesPerBand) {
                // The band is full: the search goes on one band further out, and stays there.
                ++ringBand_;
                misses = 0;
            }
        }
        // Steps past the slot just taken. The cursor outlives the call, so later notes go on from
        // here instead of testing old slots again.
        ++ringCursor_;
    }
}

}  // namespace kestrova::constellation
