// The festive bat's visit to the settings screen: at most once per festive event and calendar
// year (the year is stored under "festive_announced_<event id>_v1" before the visit plays), never
// under reduced motion, only for an event whose visitor is the bat; and where the bat is at each
// moment of its 4.2 s visit (hanging and swaying from the top edge, then flying off to the right).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/prefs/preferences_store.h"

namespace kestrova::home {

enum class FestiveVisitor { bat, cat, other };

struct FestiveEvent {
    std::string id;
    FestiveVisitor visitor = FestiveVisitor::other;
};

inline constexpr double kBatVisitSeconds = 4.2;

std::string festiveAnnouncedKey(const std::string& eventId);

struct SettingsBatPorts {
    // Resolves once the user's preferences have loaded.
    std::function<Task<void>()> userPreferencesLoaded;
    // The festive layer's current event, read once (none while no event is on).
    std::function<std::optional<FestiveEvent>()> currentEvent;
    std::function<bool()> reducedMotion;
    // The festive clock's current year.
    std::function<int()> currentYear;
    std::shared_ptr<PreferencesStore> preferences;
    // False once the view is gone: the check stops there.
    std::function<bool()> mounted;
};

// Runs the visit check; true when the visit is to play now (its year already stored). A value
// under the key that is not an integer ends the check with an error and no visit.
Task<bool> checkSettingsBatVisit(SettingsBatPorts ports);

// One frame of the visit at `t` seconds on a stage `width` wide.
struct BatFrame {
    bool flying = false;
    double x = 0, y = 0, width = 0, height = 0;  // the painter's box
    double angle = 0;                            // hanging: radians about the box's top centre
    bool eyesClosed = false;
    double wingPhase = 0;  // flying
    double opacity = 1;
};
BatFrame settingsBatFrame(double t, double stageWidth);

// 0xFF4A3D5C on a dark theme, else 0xFF15111C.
std::uint32_t settingsBatColor(bool dark);

}  // namespace kestrova::home
