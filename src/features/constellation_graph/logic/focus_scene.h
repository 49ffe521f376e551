// One animated change of focus mode (into a focus, between two, back to the overview): for any
// scene time, where each shown note is, how far light has run along each link, how far the
// overview has faded and where the camera is. Immutable once built.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/constellation_graph/logic/focus_model.h"
#include "features/constellation_graph/logic/map_camera.h"

namespace kestrova::constellation {

// How one note is drawn at one moment. The values of a running scene can be handed to the next as
// its starting point.
struct FocusSprite {
    Point position;
    double scale = 0;
    double opacity = 0;
    int ring = 0;
    double flash = 0;
};

// How one link is drawn at one moment: reach is the lit share of its length, while streak and head
// belong to the light running along it.
struct FocusLinkPhase {
    double reach = 0;
    double opacity = 0;
    double streak = 0;
    double head = 0;
    // Dims the link without shortening it: opacity 0.8 faded by 0.5 is 0.4, with reach unchanged.
    FocusLinkPhase faded(double k) const { return {reach, opacity * k, streak, head * k}; }
};

using LinkKey = std::pair<std::int64_t, std::int64_t>;  // smaller id first
// Makes a link's key independent of direction: (7, 3) and (3, 7) both give {3, 7}. Every map of
// links here must be looked up through it.
inline LinkKey linkKey(std::int64_t a, std::int64_t b) {
    return a < b ? LinkKey{a, b} : LinkKey{b, a};
}

double progressOf(double t, double start, double length);

// Everything one change needs. An empty focus means going back to the overview; the previous lists
// hold what was on screen when the change began.
struct FocusSceneInput {
    std::vector<std::pair<LinkKey, FocusLinkPhase>> previousPhases;
    std::optional<ConstellationFocus> focus;
    MapCamera cameraFrom;
    // Lets new members without a previous sprite fly in from their stars.
    bool fromSky = true;
    // False shows all links together in a short fade instead of running light along them.
    bool light = true;
    double skyFrom = 1;
    std::vector<std::pair<std::int64_t, FocusSprite>> previousSprites;
    bool reduceMotion = false;
    // Called only while the scene is constructed and not kept, so it may capture an object that
    // the scene outlives. It may be empty.
    std::function<std::optional<Point>(std::int64_t)> layoutPosition;
    MapCamera cameraTo;
    Size size;
};

class ConstellationFocusScene {
  public:
    explicit ConstellationFocusScene(FocusSceneInput in);

    const std::optional<ConstellationFocus>& focus() const { return focus_; }
    double duration() const { return duration_; }
    bool reduceMotion() const { return reduceMotion_; }
    const std::vector<FocusLink>& fadingLinks() const { return fadingLinks_; }
    std::optional<FocusLinkPhase> fadingPhase(LinkKey key) const;

    // Turns transition progress from 0 to 1 into scene time: 0.5 of a 1.5 s scene is 0.75.
    double secondsAt(double v) const { return v * duration_; }
    double skyLevelAt(double t) const;
    std::optional<FocusSprite> spriteAt(std::int64_t id, double t) const;
    std::vector<std::pair<std::int64_t, FocusSprite>> spritesAt(double t) const;
    bool hasTrack(std::int64_t id) const { return trackIndex_.count(id) > 0; }
    FocusLinkPhase linkPhaseAt(const FocusLink& link, double t) const;
    std::vector<std::pair<LinkKey, FocusLinkPhase>> linkPhasesAt(double t) const;
    MapCamera cameraAt(double t) const;
    std::optional<double> arrival(std::int64_t id) const;
    std::optional<double> linkStart(LinkKey key) const;

  private:
    // One note's plan: move, scale and fade each have their own start and length, and a length of
    // 0 means the end value applies from the start time.
    struct Track {
        int ring = 0;
        Point from, to;
        double scaleFrom = 0, scaleTo = 0, opacityFrom = 0, opacityTo = 0;
        double moveStart = 0, moveDuration = 0, scaleStart = 0, scaleDuration = 0;
        double fadeStart = 0, fadeDuration = 0;
        double arrival = -1;
    };
    FocusSprite spriteOf(const Track& track, double t) const;

    // Must stay declared before toSky_, whose initialiser reads it.
    std::optional<ConstellationFocus> focus_;
    Size size_;
    MapCamera cameraFrom_, cameraTo_;
    double skyFrom_ = 1, toSky_ = 1, skyStart_ = 0, skyDuration_ = 0;
    bool reduceMotion_ = false;
    bool light_ = true;
    // Previous notes in their given order, then new members. trackIndex_ stores positions in this
    // vector, so it must not be reordered.
    std::vector<std::pair<std::int64_t, Track>> tracks_;
    std::unordered_map<std::int64_t, std::size_t> trackIndex_;
    std::map<LinkKey, double> linkStarts_;
    std::unordered_map<std::int64_t, double> arrivals_;
    std::map<LinkKey, FocusLinkPhase> fadingPhases_;
    std::vector<FocusLink> fadingLinks_;
    double lightEnd_ = 0;
    double duration_ = 0;
};

}  // namespace kestrova::constellation
