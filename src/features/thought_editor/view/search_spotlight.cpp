/*
 * Computes the spotlight's look from elapsed milliseconds, with no timer of its own.
 * SearchSpotlightClock keeps the moments of start and reveal, and frameAt turns them into
 * durations for searchSpotlightFrame, which holds the whole timeline. All calls on one clock must
 * pass times from the same time source. The colours and stars depend on constants and the plate's
 * width alone.
 */
#include "features/thought_editor/view/search_spotlight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "design/motion/easing.h"

namespace kestrova::thought_editor::view {
namespace {

using design::curves::easeIn;
using design::curves::easeInOut;
using design::curves::easeInOutCubic;
using design::curves::easeOutCubic;
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};

// Mixes the three colour channels and forces full alpha. With t = 0.22, red 0x5E (94) towards 0x1E
// (30) gives 94 - 14.08, rounded to 80.
std::uint32_t towards(std::uint32_t from, std::uint32_t to, double t) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

}  // namespace

SearchSpotlightFrame searchSpotlightFrame(std::optional<double> revealedMs, bool reduceMotion,
                                          double arrivedMs) {
    // Multiplies both veil and intensity, so a fade that begins in the middle of the timeline
    // starts from the values then shown.
    const double fade =
        revealedMs ? 1 - easeIn(std::clamp(*revealedMs / kSpotlightFadeMs, 0.0, 1.0)) : 1.0;
    // Reduced motion shows the resting strength at once, with the elapsed time at its end value;
    // only the fade still changes it.
    if (reduceMotion) {
        return {0, 0.55 * fade, kSpotlightLiveMs, std::nullopt};
    }
    const double t = std::max(0.0, arrivedMs);
    const bool finished = t >= kSpotlightLiveMs;
    double veil = 0;
    if (t < 260) {
        veil = kEaseOut(t / 260);
    } else if (t < 950) {
        veil = 1;
    } else if (t < 1500) {
        veil = 1 - easeInOut((t - 950) / 550);
    }
    double intensity = 0;
    if (t < 600) {
        intensity = easeOutCubic(t / 600);
    } else if (t < 1500) {
        intensity = 1;
    } else if (finished) {
        intensity = 0.55;
    } else {
        // A pulse of 1400 ms between 1 and 0.55. The cosine is 1 at t = 1500, so it joins the
        // plateau before it without a jump; at t = 2200 it reaches 0.55.
        intensity = 0.55 + 0.45 * (std::cos(2 * std::numbers::pi * (t - 1500) / 1400) + 1) / 2;
    }
    std::optional<double> sweep;
    // The sweep is dropped as soon as the fade begins, even halfway across.
    if (!revealedMs && t >= 150 && t < 1250) {
        sweep = easeInOutCubic((t - 150) / 1100);
    }
    return {veil * fade, intensity * fade, finished ? kSpotlightLiveMs : t, sweep};
}

void SearchSpotlightClock::start(std::string nodeId, double nowMs) {
    nodeId_ = std::move(nodeId);
    arrivedAt_ = nowMs;
    // A start during a fade makes the spotlight live again.
    revealedAt_.reset();
}

void SearchSpotlightClock::reveal(double nowMs) {
    // Later calls keep the first moment, so repeated selections cannot prolong the fade.
    if (nodeId_ && !revealedAt_) {
        revealedAt_ = nowMs;
    }
}

void SearchSpotlightClock::clear() {
    nodeId_.reset();
    revealedAt_.reset();
}

std::optional<SearchSpotlightFrame> SearchSpotlightClock::frameAt(double nowMs,
                                                                  bool reduceMotion) const {
    if (!nodeId_) {
        return std::nullopt;
    }
    std::optional<double> revealed;
    if (revealedAt_) {
        revealed = nowMs - *revealedAt_;
        // nodeId_ stays set after the fade; until clear or start, this test is what hides the
        // spotlight.
        if (*revealed >= kSpotlightFadeMs) {
            return std::nullopt;
        }
    }
    return searchSpotlightFrame(revealed, reduceMotion, nowMs - arrivedAt_);
}

bool SearchSpotlightClock::animating(double nowMs, bool reduceMotion) const {
    if (!nodeId_) {
        return false;
    }
    // Checked before reduceMotion because the fade runs under reduced motion as well.
    if (revealedAt_) {
        return nowMs - *revealedAt_ < kSpotlightFadeMs;
    }
    return !reduceMotion && nowMs - arrivedAt_ < kSpotlightLiveMs;
}

std::array<std::uint32_t, 4> spotlightCausticColors() {
    std::array<std::uint32_t, 4> out{};
    const std::array<std::uint32_t, 4> base{0xFF5EA5E8u, 0xFFB69BF6u, 0xFFFFB4C8u, 0xFFFFD28Au};
    for (std::size_t i = 0; i < base.size(); ++i) {
        out[i] = towards(base[i], 0xFF1E2430u, 0.22);
    }
    return out;
}

std::vector<SpotlightStar> skyStarsFor(double plateWidth) {
    // Seeded by the width: the same plate gets the same stars on every frame.
    std::mt19937 random(static_cast<std::uint32_t>(std::max(0L, std::lround(plateWidth))));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::bernoulli_distribution coin(0.5);
    // One star per 22 units of width, within 6 to 32: a width of 440 gives 20.
    const auto count =
        static_cast<std::size_t>(std::lround(std::clamp(plateWidth / 22, 6.0, 32.0)));
    constexpr std::array<std::uint32_t, 4> colors{0xFFEAF2FFu, 0xFFCFE0FFu, 0xFFEAF2FFu,
                                                  0xFFF6F0DEu};
    std::vector<SpotlightStar> stars;
    for (std::size_t i = 0; i < count; ++i) {
        // The order and number of draws decide the sky; one more draw in this loop changes the
        // stars that follow.
        const double u1 = uniform(random);
        const bool bottom = coin(random);
        double u[6];
        for (double& v : u) {
            v = uniform(random);
        }
        SpotlightStar star;
        star.brightness = 0.45 + 0.55 * u1;
        // Stars keep to two bands, -0.06 to 0.16 and 0.84 to 1.06 of the plate, which leaves the
        // middle free.
        star.y = bottom ? 0.84 + 0.22 * u[0] : -0.06 + 0.22 * u[0];
        star.x = -0.02 + 1.04 * u[1];
        star.radius = 0.8 + 0.9 * star.brightness * u[2];
        // Brighter stars come first: brightness 1 waits 120 to 240 ms, brightness 0.45 waits 615
        // to 735 ms.
        star.delayMs = 120 + 900 * (1 - star.brightness) + 120 * u[3];
        star.periodMs = 1300 + 1500 * u[4];
        star.phase = 2 * std::numbers::pi * u[5];
        star.color = colors[i % 4];
        stars.push_back(star);
    }
    return stars;
}

}  // namespace kestrova::thought_editor::view
