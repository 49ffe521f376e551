/*
 * Plans a flock of bats from a seed, places it for a moment of the flight and decides when it may
 * fly. colonyBats fixes each bat's path once, and colonyFlightFrame turns those paths into
 * positions without keeping state, so any t can be asked for in any order.
 */
#include "features/festive/bat_colony.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/festive/cobweb_pieces.h"

namespace kestrova::festive {

std::vector<ColonyBat> colonyBats(std::int64_t seed) {
    FestiveRandom random(seed);
    std::vector<ColonyBat> bats;
    bats.reserve(kColonyBatCount);
    for (int i = 0; i < kColonyBatCount; ++i) {
        ColonyBat b;
        b.depth = random.nextDouble();
        b.start = i / 35.0 + 0.05 * random.nextDouble();
        // The cap ends every flight by t = 0.99. With i = 7 and draws of 0.5, start is 0.225 and
        // length 0.53, so the bat is gone at 0.755.
        b.length = std::min(0.6 - 0.22 * b.depth + 0.08 * random.nextDouble(), 0.99 - b.start);
        b.line = 0.14 + 0.36 * random.nextDouble();
        b.bob = 6 + 16 * random.nextDouble();
        b.bobs = 1 + 1.5 * random.nextDouble();
        b.flaps = 16 + 10 * random.nextDouble();
        bats.push_back(b);
    }
    std::stable_sort(bats.begin(), bats.end(),
                     [](const ColonyBat& a, const ColonyBat& b) { return a.depth < b.depth; });
    return bats;
}

std::vector<ColonyBatPlace> colonyFlightFrame(const std::vector<ColonyBat>& bats, double t,
                                              double width, double height, bool fromLeft) {
    using std::numbers::pi;
    std::vector<ColonyBatPlace> out;
    for (const ColonyBat& b : bats) {
        const double p = (t - b.start) / b.length;
        // Written as a negation so that a NaN is skipped too.
        if (!(p > 0 && p < 1)) {
            continue;
        }
        const double k = 0.55 + 0.7 * b.depth;
        ColonyBatPlace place;
        place.width = 40 * k;
        place.height = 28 * k;
        // Runs from 50 beyond one edge to 50 beyond the other: at width 1000, from -50 to 1050.
        place.cx = (fromLeft ? p : 1 - p) * (width + 100) - 50;
        place.cy = height * b.line + b.bob * std::sin(2 * pi * p * b.bobs) -
                   0.06 * height * std::sin(pi * p);
        place.flap = std::sin(pi * p * b.flaps);
        place.opacity = 0.45 + 0.55 * b.depth;
        place.depth = b.depth;
        out.push_back(place);
    }
    return out;
}

// Relies on the ascending depth order, so it picks the lowest depth above 0.5.
std::optional<ColonyBatPlace> colonySightedBat(const std::vector<ColonyBatPlace>& places) {
    for (const ColonyBatPlace& p : places) {
        if (p.depth > 0.5) {
            return p;
        }
    }
    return std::nullopt;
}

bool isColonyDay(const Festive& festive, bool reducedMotion) {
    return festive.enabled && festive.isActive(kHalloween, FestivePhase::day) && !reducedMotion;
}

std::optional<std::int64_t> colonyDelayMs(const FestiveDateTime& now,
                                          std::optional<std::int64_t> flownYear, int extraSeconds) {
    if (flownYear == now.year) {
        return std::nullopt;
    }
    FestiveDateTime dusk = festiveMidnight(now);
    dusk.hour = 18;
    const std::int64_t toDusk = festiveMillisBetween(now, dusk);
    // At 17:00 this gives 3,600,000 + 15,000 ms with no extra seconds; after 18:00 just the
    // 15,000.
    return std::max<std::int64_t>(0, toDusk) + (15 + extraSeconds) * 1000LL;
}

}  // namespace kestrova::festive
