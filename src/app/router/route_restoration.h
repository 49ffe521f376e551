// Reopening where the user left off. While the app runs, RouteStatePersistence records the
// top-most location and the last base location in the preferences store; at the next start
// loadRouteRestorePlan turns them into a base location for the router and, when the user was on
// a page opened over a base (settings, archive, a note in the editor...), that page as the
// pending location that the root state pushes after the first frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/router/app_router.h"
#include "core/async/task.h"

namespace kestrova {

class PreferencesStore;

inline constexpr std::string_view kLastVisitedLocationKey = "app_last_visited_location_v1";
inline constexpr std::string_view kLastBaseLocationKey = "app_last_base_location_v1";

struct AppRouteRestorePlan {
    std::string baseLocation = "/";              // always a base location
    std::optional<std::string> pendingLocation;  // pushed over the base after the first frame
};

// A recordable location: known path, "openToken" and "openAi" dropped, other parameters kept in
// order. None for empty or unparsable text and for paths the app does not restore.
std::optional<std::string> normalizeRestorableLocation(std::optional<std::string_view> location);

// The location's path; "/" when the text does not parse.
std::string locationPath(std::string_view location);
bool isBaseLocation(std::string_view location);
bool isOverlayLocation(std::string_view location);
// The base under an overlay location: always "/".
std::string baseLocationFor(std::string_view location);

// The plan for the two stored texts (pure).
AppRouteRestorePlan routeRestorePlanFrom(std::optional<std::string> lastVisited,
                                         std::optional<std::string> lastBase);

// Opens the preferences store (how tests point it elsewhere).
using PreferencesOpener = std::function<std::shared_ptr<PreferencesStore>()>;

// Reads the plan from the store. Throws only when the store cannot be opened or read; the
// caller then starts at "/" with nothing pending.
Task<AppRouteRestorePlan> loadRouteRestorePlan(PreferencesOpener open = {});

// Records the visited and base locations of one router. Writes are not waited for; failures are
// ignored and retried only when the location changes again.
class RouteStatePersistence {
  public:
    RouteStatePersistence(AppRouter& router, PreferencesOpener open = {});
    RouteStatePersistence(const RouteStatePersistence&) = delete;
    RouteStatePersistence& operator=(const RouteStatePersistence&) = delete;

    // Reads the kept values, then listens to the router and records the current location.
    void start();

    const std::optional<std::string>& lastVisited() const { return lastVisited_; }
    const std::optional<std::string>& lastBase() const { return lastBase_; }

  private:
    void onRouteChanged();
    void save(const std::optional<std::string>& base, const std::optional<std::string>& visited);
    std::shared_ptr<PreferencesStore> store();

    AppRouter& router_;
    PreferencesOpener open_;
    std::shared_ptr<PreferencesStore> store_;
    std::optional<std::string> lastVisited_;
    std::optional<std::string> lastBase_;
    RouterListener listener_;
};

// A router with its persistence and the pending location, before they are made process-wide.
struct ConfiguredRouter {
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<RouteStatePersistence> persistence;
    std::optional<std::string> pendingLocation;
};

// Creates the router at the plan's base and starts recording (pending equal to the base is
// dropped).
ConfiguredRouter configureRouter(const AppRouteRestorePlan& plan, PreferencesOpener open = {});

// The process-wide form: sets appRouter, pendingRestoredLocation and the one persistence (a
// second call throws std::logic_error).
void configureAppRouter(const AppRouteRestorePlan& plan);

// The location left for the root state to push once after the first frame, or none.
std::optional<std::string> pendingRestoredLocation();
// Takes the pending location and clears it (the root state's single read).
std::optional<std::string> takePendingRestoredLocation();

}  // namespace kestrova
