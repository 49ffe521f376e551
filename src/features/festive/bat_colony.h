// The bat colony of Halloween night: once a year, after dusk, fourteen bats cross the window in
// one flight. Without drawing: when the flight is due, which bats one seed draws, and where each
// is at a moment of the flight.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "features/festive/festive_calendar.h"
#include "features/festive/festive_state.h"

namespace kestrova::festive {

// The calendar year in which the colony last flew.
inline constexpr std::string_view kBatColonyYearKey = "festive_bat_colony_v1";
inline constexpr int kColonyBatCount = 14;
inline constexpr std::int64_t kColonyFlightMs = 6500;

struct ColonyBat {
    double bob = 0, bobs = 0, depth = 0, flaps = 0, length = 0, line = 0, start = 0;
};

// The bats of one flight, nearest last (sorted by depth), the same for the same seed.
std::vector<ColonyBat> colonyBats(std::int64_t seed);

struct ColonyBatPlace {
    double cx = 0, cy = 0;  // centre in the window
    double width = 0, height = 0;
    double flap = 0;  // wing phase
    double opacity = 1;
    double depth = 0;
};
// Where the bats on screen are at progress `t` (0..1) over a window `width` × `height`, in
// drawing order.
std::vector<ColonyBatPlace> colonyFlightFrame(const std::vector<ColonyBat>& bats, double t,
                                              double width, double height, bool fromLeft);
// The bat the cat watches: the first drawn whose depth exceeds 0.5.
std::optional<ColonyBatPlace> colonySightedBat(const std::vector<ColonyBatPlace>& places);

// Halloween's own day (31 October) with motion allowed.
bool isColonyDay(const Festive& festive, bool reducedMotion);

// Milliseconds until the flight: 15 + `extraSeconds` s after dusk (18:00), or after now when
// dusk has passed. None when the colony already flew in now's year.
std::optional<std::int64_t> colonyDelayMs(const FestiveDateTime& now,
                                          std::optional<std::int64_t> flownYear, int extraSeconds);

}  // namespace kestrova::festive
