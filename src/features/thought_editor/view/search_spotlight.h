// The search match spotlight's timeline and drawing inputs without a display: the frame at a
// moment (veil, plate strength, sweep), the spotlight's own clock from its start to its fade, the
// caustic colours of the light plate and the star field of the dark one (seeded by the plate's
// width, so it is the same on every frame).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::thought_editor::view {

inline constexpr double kSpotlightLiveMs = 7100;
inline constexpr double kSpotlightFadeMs = 600;

struct SearchSpotlightFrame {
    double veil = 0;
    double intensity = 0;
    double elapsedMs = 0;
    std::optional<double> sweep;
};

// `revealedMs`: time since the fade began (none while live); `arrivedMs`: since the start.
SearchSpotlightFrame searchSpotlightFrame(std::optional<double> revealedMs, bool reduceMotion,
                                          double arrivedMs);

// One lit block of the open note: started by a search jump, faded by the first user selection,
// a note switch or the editor closing.
class SearchSpotlightClock {
  public:
    void start(std::string nodeId, double nowMs);
    // Starts the fade once; nothing when there is no live spotlight.
    void reveal(double nowMs);
    void clear();
    const std::optional<std::string>& nodeId() const { return nodeId_; }
    // The frame now, none when there is no spotlight or its fade has ended.
    std::optional<SearchSpotlightFrame> frameAt(double nowMs, bool reduceMotion) const;
    // True while a frame still changes over time (a running ticker is needed).
    bool animating(double nowMs, bool reduceMotion) const;

  private:
    std::optional<std::string> nodeId_;
    double arrivedAt_ = 0;
    std::optional<double> revealedAt_;
};

// 0xAARRGGBB.
std::array<std::uint32_t, 4> spotlightCausticColors();

struct SpotlightStar {
    double x = 0;
    double y = 0;
    double radius = 0;
    double brightness = 0;
    double delayMs = 0;
    double periodMs = 0;
    double phase = 0;
    std::uint32_t color = 0;
};
std::vector<SpotlightStar> skyStarsFor(double plateWidth);

}  // namespace kestrova::thought_editor::view
