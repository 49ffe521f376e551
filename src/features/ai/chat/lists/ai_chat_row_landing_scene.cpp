/*
 * Works out which shapes a chat row's landing and idle animations draw at a given moment. The
 * clock turns the unread state and the time into a frame, either a single landing run or a
 * position in a repeating idle loop, and the scene functions turn such a position, from 0 to 1,
 * into shapes for the light or dark look. Scenes keep no state, so equal input gives equal shapes.
 * The clock does keep state: sync tells it of changes, and frame itself moves it from landing to
 * idle.
 */
#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "design/motion/easing.h"
#include "design/prism/prism_tokens.h"

namespace kestrova::ai {
namespace {

using design::Argb;
constexpr double kLandingPi = std::numbers::pi;
constexpr Argb kSceneBlue = 0xFF5EA5E8;
constexpr Argb kSceneViolet = 0xFFB69BF6;
constexpr Argb kSceneWhite = 0xFFFFFFFF;
constexpr design::CubicCurve kLandingEaseOut{0.0, 0.0, 0.58, 1.0};

double landingLerp(double a, double b, double t) {
    return a + (b - a) * t;
}

LandingPoint landingLerp(LandingPoint a, LandingPoint b, double t) {
    return {landingLerp(a.x, b.x, t), landingLerp(a.y, b.y, t)};
}

// Strictly landingOn (0, 1): the flash or streak is on.
bool landingOn(double t) {
    // landingInterval clamps to exactly 0 before its window and 1 after it, so excluding both ends
    // means nothing is drawn outside the window.
    return t > 0 && t < 1;
}

double landingGlowRadius(double c) {
    // For a cosine c the radius runs from 6 at c = 1 to 8 at c = -1.
    return 6 + 2 * (0.5 - 0.5 * c);
}

// White mixed half-way toward `color`.
Argb landingHalfWhite(Argb color) {
    // Starts opaque, as the loop fills only the three colour channels. The added 1 rounds halves
    // up: channel 0 becomes 128 and 255 stays 255.
    Argb out = 0xFF000000;
    for (int shift : {16, 8, 0}) {
        const unsigned channel = (color >> shift) & 0xFF;
        out |= static_cast<Argb>((255 + channel + 1) / 2) << shift;
    }
    return out;
}

// splitmix64: small, and the same sequence on every platform for a given seed.
class LandingRandom {
  public:
    explicit LandingRandom(std::int64_t seed) : state_(static_cast<std::uint64_t>(seed)) {}
    double next() {
        // Every draw advances the state, so callers must keep the number and order of their draws
        // to get the same picture again.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        // The top 53 bits are what a double holds exactly, which gives a value from 0 up to but
        // not including 1.
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

  private:
    std::uint64_t state_;
};

void lightLandingScene(const LandingSceneInput& in, std::vector<LandingShape>& out) {
    const double x = in.value;
    const LandingPoint p = in.point;
    // Both branches meet at the landing point on arrival, so the sheen doesn't jump. It enters
    // from 64 left of the row and, in a row 50 high, ends 84 past the right edge (64 + 0.4 * 50).
    const double position =
        x < kLandingArrival
            ? landingLerp(-64, p.x, design::curves::easeIn(x / kLandingArrival))
            : landingLerp(p.x, in.width + 64 + 0.4 * in.height,
                          kLandingEaseOut(landingInterval(x, kLandingArrival, 0.85)));
    const double strength =
        landingInterval(x, 0, 0.12) * (1 - landingInterval(x, kLandingArrival, 0.85));
    if (strength > 0) {
        out.emplace_back(LandingSheen{position, strength});
    }
    const double t = landingInterval(x, 0.472, 0.872);
    if (landingOn(t)) {
        // Half a sine wave lets the star grow from nothing, peak at x = 0.672 (t = 0.5) and vanish
        // again without a jump.
        const double s = std::sin(kLandingPi * t);
        out.emplace_back(
            LandingStar{p, kSceneViolet, 0.9 * s, kSceneBlue, 0.35 * s, 9 * s, 0.4 * t});
    }
}

void darkLandingScene(const LandingSceneInput& in, std::vector<LandingShape>& out) {
    const double x = in.value;
    const LandingPoint p = in.point;
    const LandingPoint s{0.06 * in.width, 0.2 * in.height};
    const double b = design::curves::easeOutCubic(landingInterval(x, 0, kLandingArrival));
    const LandingPoint head = landingLerp(s, p, b);
    const double dx = p.x - s.x;
    const double dy = p.y - s.y;
    const double length = std::hypot(dx, dy);
    // If start and landing point coincide there is no direction to normalise, so a fixed one
    // avoids dividing by zero.
    const LandingPoint u = length > 0 ? LandingPoint{dx / length, dy / length} : LandingPoint{1, 0};
    const LandingPoint n{-u.y, u.x};
    const double d = landingInterval(x, kLandingArrival, 0.692);
    const double e = landingInterval(x, 0.562, 1);

    constexpr std::array<double, 6> kFractions{0.16, 0.3, 0.45, 0.6, 0.74, 0.86};
    constexpr std::array<double, 6> kOffsets{3.5, -4.5, 2.0, -3.0, 4.0, -2.0};
    for (std::size_t i = 0; i < kFractions.size(); ++i) {
        // A dot lights once the head has passed its place: for the fraction 0.3, b = 0.35 gives
        // 0.4 and full strength comes at 0.425. The sine makes it twinkle between 0.1 and 1,
        // shifted per dot, and e fades them all out.
        const double strength = std::clamp((b - kFractions[i]) * 8, 0.0, 1.0) *
                                (0.55 + 0.45 * std::sin(1.7 * static_cast<double>(i) + 34 * x)) *
                                (1 - e);
        if (strength <= 0) {
            continue;
        }
        const LandingPoint along = landingLerp(s, p, kFractions[i]);
        out.emplace_back(LandingDot{{along.x + n.x * kOffsets[i], along.y + n.y * kOffsets[i]},
                                    0.7 + 0.25 * static_cast<double>(i % 3),
                                    design::prism::kSpectrum[i % 5],
                                    0.85 * strength});
    }
    const double travelled = std::hypot(head.x - s.x, head.y - s.y);
    // Capping by the distance travelled keeps the tail from reaching back past the start. After
    // 200 travelled and with d = 0.5 it is 55 long.
    const double tail = std::min(travelled, 110.0) * (1 - d);
    if (tail > 1) {
        out.emplace_back(LandingTail{{head.x - u.x * tail, head.y - u.y * tail}, head, 2.6});
    }
    if (d < 1) {
        out.emplace_back(LandingHead{head, 0.45 * (1 - d), 1 - d});
    }
    const double t = landingInterval(x, 0.472, 0.852);
    if (landingOn(t)) {
        const double sn = std::sin(kLandingPi * t);
        out.emplace_back(
            LandingStar{p, kSceneWhite, 0.95 * sn, kSceneViolet, 0.5 * sn, 10 * sn, 0.4 * t});
    }
}

void lightIdleScene(const LandingSceneInput& in, std::vector<LandingShape>& out) {
    const double x = in.value;
    const LandingPoint p = in.point;
    // Two whole waves per loop, so the glow has the same value at x = 0 and x = 1 and the loop's
    // seam doesn't show.
    const double c = std::cos(2 * kLandingPi * 2 * x);
    out.emplace_back(LandingGlow{p, landingGlowRadius(c), 0.1 + 0.14 * (0.5 - 0.5 * c), true, 0});
    const double t = landingInterval(x, 0.1, 0.42);
    if (!landingOn(t)) {
        return;
    }
    const double reach = 64 + 0.4 * in.height;
    const double position = landingLerp(-reach, in.width + reach, design::curves::easeInOut(t));
    out.emplace_back(LandingSheen{position, 0.5 * std::sin(kLandingPi * t)});
    // The star brightens as the sheen passes: e is 1 right on the point, 0.5 at a distance of 18
    // and gone at 36.
    const double distance = std::abs(position - p.x);
    if (distance < 36) {
        const double e = 1 - distance / 36;
        out.emplace_back(
            LandingStar{p, kSceneViolet, 0.75 * e, kSceneBlue, 0.3 * e, 7 * e, 0.3 * e});
    }
}

void darkIdleScene(const LandingSceneInput& in, std::vector<LandingShape>& out) {
    const double x = in.value;
    const LandingPoint p = in.point;
    // Seeded anew for each frame, which keeps the specks in place from frame to frame without
    // storing them.
    LandingRandom random(in.seed);
    for (std::size_t i = 0; i < 7; ++i) {
        // Braces fix the evaluation order from left to right, so x is drawn before y on every
        // compiler.
        const LandingPoint at{(0.05 + 0.8 * random.next()) * in.width,
                              (0.15 + 0.7 * random.next()) * in.height};
        const double speed = random.next() < 0.5 ? 0 : 1;
        const double phase = random.next();
        const double radius = 0.6 + 0.5 * random.next();
        // Tested after all five draws of the speck, so leaving one out doesn't shift the later
        // specks or the streak's start.
        if (std::hypot(at.x - p.x, at.y - p.y) < 22) {
            continue;  // the landing point stays clear
        }
        // One or two whole cycles per loop keep the seam smooth. The negative half is cut to dark
        // and the cube narrows the peak: a sine of 0.5 gives 0.125.
        const double brightness =
            std::pow(std::max(0.0, std::sin(2 * kLandingPi * ((speed + 1) * x + phase))), 3);
        out.emplace_back(LandingDot{at, radius, landingHalfWhite(design::prism::kSpectrum[i % 5]),
                                    0.06 + 0.32 * brightness});
    }
    const double c = std::cos(2 * kLandingPi * 2 * x);
    out.emplace_back(
        LandingGlow{p, landingGlowRadius(c), 0.1 + 0.16 * (0.5 - 0.5 * c), false, kSceneViolet});
    // Drawn even when no streak is on, from 0.1 to 0.4 of the width; the streak's end therefore
    // stays within 0.75 of it.
    const double startX = (0.1 + 0.3 * random.next()) * in.width;
    const double ts = landingInterval(x, 0.42, 0.56);
    if (landingOn(ts)) {
        const LandingPoint from{startX, 0};
        const LandingPoint to{startX + 0.35 * in.width, 0.45 * in.height};
        const LandingPoint head = landingLerp(from, to, kLandingEaseOut(ts));
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        const double length = std::hypot(dx, dy);
        const double back = 26 * (1 - 0.5 * ts);
        const LandingPoint tail =
            length > 0 ? LandingPoint{head.x - dx / length * back, head.y - dy / length * back}
                       : head;
        out.emplace_back(LandingStreak{tail, head, 0.55 * std::sin(kLandingPi * ts)});
    }
    const double t = landingInterval(x, 0.58, 0.72);
    if (landingOn(t)) {
        const double s = std::sin(kLandingPi * t);
        out.emplace_back(
            LandingStar{p, kSceneWhite, 0.75 * s, kSceneViolet, 0.35 * s, 7 * s, 0.3 * t});
    }
}

}  // namespace

// Maps x to its share of the window from a to b, so b must be greater than a: 0.672 in 0.472 to
// 0.872 gives 0.5.
double landingInterval(double x, double a, double b) {
    return std::clamp((x - a) / (b - a), 0.0, 1.0);
}

std::int64_t aiChatRowSeed(std::string_view conversationId) {
    // FNV-1a, folded to 31 bits so the seed reads the same wherever it is stored.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char ch : conversationId) {
        // The cast stops bytes above 127 from being sign-extended where char is signed, which
        // would change the hash by platform.
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x100000001b3ULL;
    }
    return static_cast<std::int64_t>((hash ^ (hash >> 31)) & 0x7FFFFFFF);
}

double aiChatIdlePhase(std::int64_t seed) {
    // The remainder takes the sign of the seed, so -1 leaves -1 and is lifted to 996; the result
    // stays in 0 to below 1.
    std::int64_t rest = seed % 997;
    if (rest < 0) {
        rest += 997;
    }
    return static_cast<double>(rest) / 997.0;
}

LandingPoint landingPoint(const std::optional<LandingMarkBox>& mark, double width, double height,
                          bool rtl, double inset) {
    if (!mark || mark->width <= 0 || mark->height <= 0) {
        // Without a usable mark the point sits inset from the right edge but no further left than
        // the middle: width 300 and inset 40 give 260, width 60 gives 30.
        return {std::max(width / 2, width - inset), height / 2};
    }
    const double y = mark->y + mark->height / 2;
    if (rtl) {
        // The mark's trailing side is its left edge in right-to-left text; the drawing is
        // mirrored, so the point is too.
        return {width - (mark->x + 4), y};
    }
    return {mark->x + 4, y};
}

void AiChatRowLandingClock::sync(bool unread, bool reducedMotion, double nowMs) {
    // Only a change seen after the first sync starts a landing. A row that is unread from the
    // start goes straight to idling, and repeating the same state doesn't restart a landing.
    const bool turnedUnread = built_ && unread && !unread_;
    built_ = true;
    unread_ = unread;
    reducedMotion_ = reducedMotion;
    if (!unread || reducedMotion) {
        landingStart_.reset();
    }
    if (turnedUnread && !reducedMotion) {
        if (idleStart_) {
            // The phase must be saved before idleStart_ is cleared, since it is computed from that
            // start.
            idleBase_ = idleValueAt(nowMs);
            idleStart_.reset();
        }
        landingStart_ = nowMs;
    }
    syncIdle(nowMs);
}

// Runs the idle loop only while the row is unread, not landing and allowed to move. Otherwise it
// pauses, folding the elapsed part into the base so that a later start resumes at the same phase.
// Callers must settle landingStart_ first.
void AiChatRowLandingClock::syncIdle(double nowMs) {
    if (unread_ && !landingStart_ && !reducedMotion_) {
        if (!idleExists_) {
            idleExists_ = true;
            // The first phase comes from the seed, so rows with different seeds needn't pulse in
            // step.
            idleBase_ = aiChatIdlePhase(seed_);
        }
        if (!idleStart_) {
            idleStart_ = nowMs;
        }
    } else if (idleStart_) {
        idleBase_ = idleValueAt(nowMs);
        idleStart_.reset();
    }
}

double AiChatRowLandingClock::idleValueAt(double nowMs) const {
    const double elapsed = idleStart_ ? (nowMs - *idleStart_) / kIdleLoopMs : 0;
    // A base of 0.75 plus half a loop gives 1.25, which wraps to 0.25. A time before the start
    // counts as no time elapsed.
    return std::fmod(idleBase_ + std::max(0.0, elapsed), 1.0);
}

std::optional<AiChatRowLandingClock::Frame> AiChatRowLandingClock::frame(double nowMs) {
    if (landingStart_) {
        const double value = (nowMs - *landingStart_) / kLandingDurationMs;
        if (value < 1) {
            return Frame{false, std::max(0.0, value)};
        }
        // Landed: the idle loop takes over from phase 0.
        const double end = *landingStart_ + kLandingDurationMs;
        landingStart_.reset();
        // Only a loop that existed before is set back here; a first one gets its seeded phase in
        // syncIdle.
        if (idleExists_) {
            idleBase_ = 0;
        }
        // Idling is dated from the landing's end, not from this call, so a frame 30 ms late shows
        // the loop 30 ms in.
        syncIdle(end);
    }
    if (idleStart_) {
        return Frame{true, idleValueAt(nowMs)};
    }
    return std::nullopt;
}

std::vector<LandingShape> landingScene(const LandingSceneInput& in) {
    std::vector<LandingShape> out;
    if (in.width <= 0 || in.height <= 0) {
        return out;
    }
    if (in.idle) {
        in.dark ? darkIdleScene(in, out) : lightIdleScene(in, out);
    } else {
        in.dark ? darkLandingScene(in, out) : lightLandingScene(in, out);
    }
    return out;
}

}  // namespace kestrova::ai
