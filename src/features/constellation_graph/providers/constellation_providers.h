// The star map's holders: the live notes graph, the hop limit (8 for every newly opened map),
// the camera store, and the two star map switches read with their defaults until the settings
// screen's controllers own them.
#pragma once

#include <memory>

#include "core/prefs/preferences_store.h"
#include "core/state/providers.h"
#include "features/constellation_graph/logic/camera_store.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

using GraphSnapshotPtr = std::shared_ptr<const notes::GraphSnapshot>;

// A new snapshot after every change of the notes; rebuilt when the sensitive access level, the
// database or the folder list changes.
extern const StreamProvider<GraphSnapshotPtr> constellationSnapshotProvider;
// The same sequence for the backdrop, alive only while a backdrop watches it.
extern const StreamProvider<GraphSnapshotPtr> constellationBackdropSnapshotProvider;

class ConstellationHops : public Notifier<int> {
  public:
    int build() override { return 8; }
    // Clamped to 1..12; returns the value kept.
    int set(int value);
};

inline const auto constellationHopsProvider = NotifierProvider<ConstellationHops>(
    ProviderOptions{.name = "constellationHopsProvider", .autoDispose = true});

extern const Provider<std::shared_ptr<ConstellationCameraStore>> constellationCameraStoreProvider;

struct StarMapSwitches {
    bool showStarMap = false;      // "advanced_views_show_star_map_v1"
    bool showHomeStarMap = false;  // "user_preferences_show_home_star_map_v1"
    friend bool operator==(const StarMapSwitches&, const StarMapSwitches&) = default;
};

// Reads both keys from the preferences store (false while missing); `refresh` reads again after
// the settings page changed one.
class StarMapSwitchesNotifier : public Notifier<StarMapSwitches> {
  public:
    static constexpr const char* kShowStarMapKey = "advanced_views_show_star_map_v1";
    static constexpr const char* kShowHomeStarMapKey = "user_preferences_show_home_star_map_v1";
    StarMapSwitches build() override;
    void refresh() { setState(build()); }
    // The settings controllers' own values: they publish a change before they write its key.
    void set(StarMapSwitches switches) { setState(switches); }
};

inline const auto starMapSwitchesProvider =
    NotifierProvider<StarMapSwitchesNotifier>({.name = "starMapSwitchesProvider"});

}  // namespace kestrova::constellation
