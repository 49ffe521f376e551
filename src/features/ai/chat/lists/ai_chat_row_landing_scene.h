// The light effects over a recent-chat row while its chat has an unread reply: when they run
// (a one-shot landing of 1250 ms when the chat turns unread on screen, then a 6 s idle loop until
// the reply is read, never under reduced motion) and what one frame of each of the four scenes
// (light or dark theme, landing or idle) draws, as a list of shapes in drawing order. The widget
// paints the list with Cairo; everything here is plain arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "design/color.h"

namespace kestrova::ai {

inline constexpr double kLandingDurationMs = 1250;
inline constexpr double kIdleLoopMs = 6000;
// The moment of arrival: 640 ms into the landing, when the list's reply dot lands.
inline constexpr double kLandingArrival = 0.512;
inline constexpr double kLandingInset = 46;
inline constexpr double kChatRowRadius = 9;

// clamp((x − a) ÷ (b − a), 0, 1).
double landingInterval(double x, double a, double b);
// A stable hash of the conversation id: the same chat keeps its idle phase and star field.
std::int64_t aiChatRowSeed(std::string_view conversationId);
// (seed mod 997) ÷ 997 with a non-negative remainder.
double aiChatIdlePhase(std::int64_t seed);

struct LandingPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const LandingPoint&, const LandingPoint&) = default;
};
// The status mark's box in the row's coordinates (left edge, top, size).
struct LandingMarkBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
// Where the light lands, in the (mirrored in right-to-left) drawing coordinates: 4 px inside the
// mark's leading edge at half its height; without a laid-out mark, max(w ÷ 2, w − inset).
LandingPoint landingPoint(const std::optional<LandingMarkBox>& mark, double width, double height,
                          bool rtl, double inset = kLandingInset);

// Which animation runs, driven by the row's inputs and a clock in milliseconds.
class AiChatRowLandingClock {
  public:
    explicit AiChatRowLandingClock(std::int64_t seed) : seed_(seed) {}

    // The row was built or rebuilt with these inputs (also on its first layout and whenever its
    // surroundings change). A row first built unread goes straight to idle.
    void sync(bool unread, bool reducedMotion, double nowMs);

    struct Frame {
        bool idle = false;
        double value = 0;  // the running animation's value in 0..1
    };
    // What paints at `nowMs`: the landing while it runs, else the idle loop while it runs, else
    // nothing. Ends a finished landing and starts the idle loop from 0.
    std::optional<Frame> frame(double nowMs);
    bool running() const { return landingStart_.has_value() || idleStart_.has_value(); }
    bool landing() const { return landingStart_.has_value(); }

  private:
    void syncIdle(double nowMs);
    double idleValueAt(double nowMs) const;

    std::int64_t seed_;
    bool built_ = false;
    bool unread_ = false;
    bool reducedMotion_ = false;
    std::optional<double> landingStart_;
    // The idle loop exists once first needed; it keeps its value while stopped.
    bool idleExists_ = false;
    double idleBase_ = 0;
    std::optional<double> idleStart_;
};

// The shapes of a frame.
struct LandingGlow {  // a disk at `at`, blurred with sigma 5
    LandingPoint at{};
    double radius = 0;
    double alpha = 0;
    bool sweep = true;  // the blue, violet, pink sweep; else `color` alone
    design::Argb color = 0;
};
struct LandingSheen {  // the slanted band at `position`
    double position = 0;
    double strength = 0;
};
struct LandingStar {
    LandingPoint at{};
    design::Argb core = 0;
    double coreAlpha = 0;
    design::Argb halo = 0;
    double haloAlpha = 0;
    double radius = 0;
    double rotation = 0;
};
struct LandingDot {  // a spark or twinkle
    LandingPoint at{};
    double radius = 0;
    design::Argb color = 0;
    double alpha = 0;
};
struct LandingTail {  // the comet's wedge, blurred and sharp
    LandingPoint from{};
    LandingPoint head{};
    double width = 2.6;
};
struct LandingHead {  // the comet's blurred violet head with a white core
    LandingPoint at{};
    double glowAlpha = 0;
    double coreAlpha = 0;
};
struct LandingStreak {  // the dark idle's shooting streak, blue (alpha 0) to white
    LandingPoint from{};
    LandingPoint to{};
    double alpha = 0;
};
using LandingShape = std::variant<LandingGlow, LandingSheen, LandingStar, LandingDot, LandingTail,
                                  LandingHead, LandingStreak>;

struct LandingSceneInput {
    double width = 0;
    double height = 0;
    double value = 0;
    bool idle = false;
    bool dark = false;
    std::int64_t seed = 0;
    LandingPoint point{};
};
// Nothing for an empty size.
std::vector<LandingShape> landingScene(const LandingSceneInput& in);

}  // namespace kestrova::ai
