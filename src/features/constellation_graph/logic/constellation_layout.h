// Where every note of the star map sits: clusters around folder centres, a ring for notes
// without a folder. Deterministic (ids, folder ids and arrival order only) and incremental: a
// note keeps its place for the layout's life and a new one takes the first free slot.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/constellation_graph/logic/geometry.h"

namespace kestrova::constellation {

class ConstellationLayout {
  public:
    static constexpr double kMinDistance = 28;
    static constexpr double kCellSize = 40;
    // Consecutive crowded ring slots after which the ring search moves out by one band: a band
    // only holds a bounded number of stars, and its search would otherwise never end.
    static constexpr int kRingMissesPerBand = 64;

    // Note id -> folder id (none outside folders), covering the notes of the current snapshot.
    void update(const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& notes);

    std::optional<Point> position(std::int64_t id) const;
    // In insertion order.
    const std::vector<std::pair<std::int64_t, Point>>& positions() const { return ordered_; }
    const std::vector<std::pair<std::int64_t, Point>>& folderCentres() const {
        return centreOrder_;
    }
    std::optional<Point> folderCentre(std::int64_t folderId) const;
    std::optional<double> folderRadius(std::int64_t folderId) const;
    Point ringCentre() const { return ringCentre_; }
    double ringRadiusX() const { return ringRadiusX_; }
    double ringRadiusY() const { return ringRadiusY_; }
    std::int64_t ringCursor() const { return ringCursor_; }
    int ringBand() const { return ringBand_; }

    bool isCrowded(Point p) const;
    void occupy(Point p);

  private:
    void placeFolders(const std::map<std::int64_t, int>& counts);
    void refreshRing();
    void place(std::int64_t id, Point p);

    std::vector<std::pair<std::int64_t, Point>> ordered_;
    std::unordered_map<std::int64_t, Point> byId_;
    std::vector<std::pair<std::int64_t, Point>> centreOrder_;
    std::unordered_map<std::int64_t, Point> centres_;
    std::unordered_map<std::int64_t, double> radii_;
    std::vector<double> centreRadii_;  // radius of each entry of centreOrder_
    std::unordered_map<std::int64_t, std::vector<Point>> cells_;
    Point ringCentre_{6000, 6000};
    double ringRadiusX_ = 900;
    double ringRadiusY_ = 700;
    std::int64_t ringCursor_ = 0;
    int ringBand_ = 0;
    std::int64_t firstOpenSlot_ = 0;
};

}  // namespace kestrova::constellation
