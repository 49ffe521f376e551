/*
 * Feeds the star map from the notes database and holds the map's hop limit, camera store and two
 * display switches. The map and the backdrop get their snapshots from the same builder function,
 * but through two separate providers, so each stream can end without the other.
 */
#include "features/constellation_graph/providers/constellation_providers.h"

#include <algorithm>

#include "core/async/timer_source.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "notes/providers/folder_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::constellation {

namespace {

Stream<GraphSnapshotPtr> snapshots(Ref& ref) {
    const bool includeSensitive = !ref.watch(sensitive::sensitiveAccessProvider).isHidden();
    const auto database = ref.watch(databaseProvider);
    const auto rivers = ref.watch(notes::riversStreamProvider);
    // With no folder list at hand the snapshot is built from an empty one, and the watch above
    // runs this function again once the list changes.
    std::vector<db::River> folders;
    if (const auto* list = rivers.valueOrNull()) {
        folders = *list;
    }
    const auto& t = database->thoughts();
    // The lambda copies the folders and the flag because it runs on later database changes, long
    // after this function has returned.
    return database->watch(t, {}).map(
        [folders, includeSensitive](const std::vector<db::Thought>& rows) -> GraphSnapshotPtr {
            return std::make_shared<const notes::GraphSnapshot>(
                notes::buildGraphSnapshot(folders, includeSensitive, rows));
        });
}

}  // namespace

const StreamProvider<GraphSnapshotPtr> constellationSnapshotProvider(
    snapshots, {.name = "constellationSnapshotProvider", .autoDispose = true});

const StreamProvider<GraphSnapshotPtr> constellationBackdropSnapshotProvider(
    snapshots, {.name = "constellationBackdropSnapshotProvider", .autoDispose = true});

int ConstellationHops::set(int value) {
    // Out-of-range values are moved to the nearest limit: 0 is kept as 1 and 20 as 12.
    const int clamped = std::clamp(value, 1, 12);
    setState(clamped);
    return clamped;
}

const Provider<std::shared_ptr<ConstellationCameraStore>> constellationCameraStoreProvider(
    [](Ref& ref) {
        auto store = std::make_shared<ConstellationCameraStore>(
            cameraPreferencesOf(ref.watch(preferencesStoreProvider)), mainLoopTimerSource());
        // The capture shares ownership, so the store still exists when the dispose callback
        // flushes it.
        ref.onDispose([store] { store->flush(); });
        return store;
    },
    {.name = "constellationCameraStoreProvider"});

StarMapSwitches StarMapSwitchesNotifier::build() {
    StarMapSwitches s;
    try {
        // A null store leaves both switches off, just as a missing key does.
        if (auto prefs = openPreferencesStore()) {
            s.showStarMap = prefs->getBool(kShowStarMapKey).value_or(false);
            s.showHomeStarMap = prefs->getBool(kShowHomeStarMapKey).value_or(false);
        }
    } catch (...) {
        // No store: the switches keep their defaults (off).
    }
    return s;
}

}  // namespace kestrova::constellation
