// The haunted star map of Halloween, without drawing: the pumpkin's 41 points and 39 lines, where
// each ghost floats, the pumpkin's envelope and anchors, when the pumpkin shows, which ghost a tap
// finds and the toast it raises. The star map hands in its own camera, clock and size through
// these plain types, so the sky is tested without the map.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/festive/festive_calendar.h"
#include "features/festive/festive_queries.h"

namespace kestrova::festive {

struct SkyPoint {
    double x = 0, y = 0;
    friend bool operator==(const SkyPoint&, const SkyPoint&) = default;
};

// Scene to view: view = scene × zoom + offset. The zoom is the camera's horizontal scale.
struct SkyCamera {
    double zoom = 1;
    double offsetX = 0, offsetY = 0;
    SkyPoint toView(SkyPoint s) const { return {s.x * zoom + offsetX, s.y * zoom + offsetY}; }
    SkyPoint toScene(SkyPoint v) const { return {(v.x - offsetX) / zoom, (v.y - offsetY) / zoom}; }
};

const std::array<SkyPoint, 41>& pumpkinPoints();
const std::array<std::pair<int, int>, 39>& pumpkinLines();

// Where ghost `id` floats: around its folder's star, or in the ring 35 %..80 % of the layout.
SkyPoint ghostPosition(std::int64_t id, std::optional<SkyPoint> folderStar, SkyPoint centre,
                       double radius);

// The pumpkin's envelope at its controller value `v` (6 s from 0 to 1): 0 at rest.
double pumpkinEnvelope(double v);

// Anchor of each point: the nearest note stars to the middle, then fixed random spots of the year.
std::vector<SkyPoint> pumpkinAnchors(const std::map<std::int64_t, SkyPoint>& nodePositions,
                                     SkyPoint middle, int year);

// When the pumpkin shows: once a day from 18:00, and at the midnight into another Halloween day.
// One record for the whole process (the star map's owner keeps it).
class PumpkinShowRecord {
  public:
    std::optional<FestiveDateTime> lastShow;
};
struct PumpkinDecision {
    bool launchNow = false;
    std::optional<std::int64_t> armForTomorrowMs;  // the timer until the next midnight
};
PumpkinDecision decidePumpkin(const PumpkinShowRecord& record, const FestiveDateTime& now,
                              bool halloweenActive, bool reducedMotion);

struct PlacedGhost {
    HalloweenGhost ghost;
    SkyPoint at;
};
// The ghost nearest to `scene` closer than 26 / zoom, if any.
std::optional<std::size_t> ghostAtTap(const std::vector<PlacedGhost>& ghosts, SkyPoint scene,
                                      double zoom);
// "The ghost of “Title” · archived" (or "an untitled note").
std::string ghostToastText(const std::string& title);
inline constexpr std::string_view kGhostRestoreFailed = "The note could not be restored.";

// What a ghost tap reaches of the app: its toast (text, action, 6 s), the archive's restore
// (answering whether it worked) and an error toast.
struct GhostTapPorts {
    std::function<void(std::string text, std::string action, std::function<void()> onAction)>
        showToast;
    std::function<void(std::int64_t id, std::function<void(bool restored)> done)> restore;
    std::function<void(std::string text)> showError;
};
// Takes the tap when a ghost is near: its toast offers "Restore", and a restore that fails shows
// an error instead of failing silently. False when no ghost is near (the map handles the tap).
bool handleGhostTap(const std::vector<PlacedGhost>& ghosts, SkyPoint scene, double zoom,
                    const GhostTapPorts& ports);

}  // namespace kestrova::festive
