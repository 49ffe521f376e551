/*
 * Reduces locations to a fixed set of restorable paths, builds the start plan from the two stored
 * ones, and records new ones as the router moves. Everything read or recorded passes through
 * normalizeRestorableLocation, so equal locations have equal text and plain string comparison
 * detects a change. Recording compares with the values in memory and writes only the keys that
 * differ. The process-wide setup keeps the persistence and the pending location in function-local
 * statics, and it can be done once.
 */
#include "app/router/route_restoration.h"

#include <array>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_store.h"
#include "core/text/regex.h"

namespace kestrova {

namespace {

constexpr std::array<std::string_view, 3> kBasePaths = {"/", "/calendar", "/todos"};
constexpr std::array<std::string_view, 8> kOverlayPaths = {
    "/settings",        "/archive",        "/cloud-auth",   "/data-management",
    "/editor-settings", "/advanced-views", "/file-browser", "/changelog"};

bool isEditThoughtPath(std::string_view path) {
    // ECMAScript rules: \d is an ASCII digit, as the route's integer parameter expects.
    static const text::Regex pattern{std::string(kEditThoughtPathPattern),
                                     {.syntax = text::RegexSyntax::EcmaScript}};
    return pattern.matches(path);
}

bool isBasePath(std::string_view path) {
    for (const std::string_view p : kBasePaths) {
        if (p == path) {
            return true;
        }
    }
    return false;
}

bool isOverlayPath(std::string_view path) {
    for (const std::string_view p : kOverlayPaths) {
        if (p == path) {
            return true;
        }
    }
    return isEditThoughtPath(path);
}

// An empty std::function would throw when called, so it is replaced here once and callers can call
// the result without a check.
PreferencesOpener orDefault(PreferencesOpener open) {
    if (open) {
        return open;
    }
    return [] { return openPreferencesStore(); };
}

std::optional<std::string> readNormalized(PreferencesStore& store, std::string_view key) {
    return normalizeRestorableLocation(store.getString(key));
}

std::unique_ptr<RouteStatePersistence>& persistenceSlot() {
    static std::unique_ptr<RouteStatePersistence> slot;
    return slot;
}

std::optional<std::string>& pendingSlot() {
    static std::optional<std::string> slot;
    return slot;
}

}  // namespace

// Rebuilding the text from its parts gives one spelling for equal locations:
// "/calendar/?openAi=1&focusDate=x" becomes "/calendar?focusDate=x". Normalizing the result again
// leaves it unchanged.
std::optional<std::string> normalizeRestorableLocation(std::optional<std::string_view> location) {
    if (!location || location->empty()) {
        return std::nullopt;
    }
    auto parsed = parseLocation(*location);
    if (!parsed) {
        return std::nullopt;
    }
    if (!isBasePath(parsed->path) && !isOverlayPath(parsed->path)) {
        return std::nullopt;
    }
    std::erase_if(parsed->query, [](const auto& pair) {
        return pair.first == "openToken" || pair.first == "openAi";
    });
    return locationText(*parsed);
}

std::string locationPath(std::string_view location) {
    const auto parsed = parseLocation(location);
    return parsed ? parsed->path : std::string("/");
}

bool isBaseLocation(std::string_view location) {
    // Text that does not parse has the path "/" and therefore counts as a base location. Callers
    // that must tell the two apart normalize first.
    return isBasePath(locationPath(location));
}

bool isOverlayLocation(std::string_view location) {
    return isOverlayPath(locationPath(location));
}

std::string baseLocationFor(std::string_view /*location*/) {
    // Every page that opens over a base opens over the home screen.
    return "/";
}

AppRouteRestorePlan routeRestorePlanFrom(std::optional<std::string> lastVisited,
                                         std::optional<std::string> lastBase) {
    const auto visited = normalizeRestorableLocation(lastVisited);
    if (!visited) {
        return {};
    }
    if (isOverlayLocation(*visited)) {
        auto base = normalizeRestorableLocation(lastBase);
        if (!base || !isBaseLocation(*base)) {
            base = baseLocationFor(*visited);
        }
        return {*base, visited};
    }
    // A visited base location is the whole plan; the stored base is not consulted, even when it
    // differs.
    return {*visited, std::nullopt};
}

Task<AppRouteRestorePlan> loadRouteRestorePlan(PreferencesOpener open) {
    // A null store is turned into an exception, so the caller can tell it from a store that has no
    // locations, which gives the default plan.
    const auto store = orDefault(std::move(open))();
    if (!store) {
        throw std::runtime_error("the preferences store is not available");
    }
    co_return routeRestorePlanFrom(store->getString(kLastVisitedLocationKey),
                                   store->getString(kLastBaseLocationKey));
}

// The router is held by reference and must outlive this object.
RouteStatePersistence::RouteStatePersistence(AppRouter& router, PreferencesOpener open)
    : router_(router), open_(orDefault(std::move(open))) {}

void RouteStatePersistence::start() {
    try {
        store_ = open_();
        if (store_) {
            // Read before listening, so the first onRouteChanged compares with the kept values and
            // does not write the same location again. If the second read throws, the first value
            // remains.
            lastVisited_ = readNormalized(*store_, kLastVisitedLocationKey);
            lastBase_ = readNormalized(*store_, kLastBaseLocationKey);
        }
    } catch (...) {
        // What was read is kept; recording goes on without it.
    }
    // The callback captures this object's address, so the object must not move while it listens;
    // copying is deleted, and owners hold it by unique_ptr.
    listener_ = router_.addListener([this](const NavigationChange&) { onRouteChanged(); });
    onRouteChanged();
}

void RouteStatePersistence::onRouteChanged() {
    // With an empty stack there is no location to record, so currentLocation is not asked.
    if (router_.stack().empty()) {
        return;
    }
    const auto location = normalizeRestorableLocation(router_.currentLocation());
    // A page that is not restorable leaves both records as they were, so the next start returns to
    // the last restorable one.
    if (!location) {
        return;
    }
    const bool baseChanged = isBaseLocation(*location) && lastBase_ != location;
    const bool visitedChanged = lastVisited_ != location;
    if (!baseChanged && !visitedChanged) {
        return;
    }
    if (visitedChanged) {
        lastVisited_ = location;
    }
    if (baseChanged) {
        lastBase_ = location;
    }
    // An empty argument tells save to leave that key alone.
    save(baseChanged ? location : std::nullopt, visitedChanged ? location : std::nullopt);
}

std::shared_ptr<PreferencesStore> RouteStatePersistence::store() {
    // Opens the store again when start could not, so recording can begin later in the run. Once
    // opened, the same store is kept.
    if (!store_) {
        store_ = open_();
    }
    return store_;
}

void RouteStatePersistence::save(const std::optional<std::string>& base,
                                 const std::optional<std::string>& visited) {
    // The store writes in the background; a failure here costs only this record.
    try {
        const auto prefs = store();
        // A null store is skipped without a log line; only exceptions are logged.
        if (!prefs) {
            return;
        }
        if (visited) {
            prefs->setString(kLastVisitedLocationKey, *visited);
        }
        if (base) {
            prefs->setString(kLastBaseLocationKey, *base);
        }
    } catch (const std::exception& e) {
        debugLog("Failed to record the visited location", {}, e.what());
    } catch (...) {
        debugLog("Failed to record the visited location");
    }
}

ConfiguredRouter configureRouter(const AppRouteRestorePlan& plan, PreferencesOpener open) {
    ConfiguredRouter out;
    const auto pending = normalizeRestorableLocation(plan.pendingLocation);
    out.router = createAppRouter(plan.baseLocation);
    // The pending text is normalized before this comparison, while the base is used as given, so
    // the plan's base should already be in normalized form. One that is not restorable is dropped
    // as well.
    if (pending && *pending != plan.baseLocation) {
        out.pendingLocation.emplace(*pending);
    }
    // ConfiguredRouter declares the router before the persistence, and members are destroyed in
    // reverse order, so the reference held here stays valid to the end.
    out.persistence = std::make_unique<RouteStatePersistence>(*out.router, std::move(open));
    out.persistence->start();
    return out;
}

void configureAppRouter(const AppRouteRestorePlan& plan) {
    // Checked before anything is created, so a refused second call opens no store and leaves the
    // existing router, persistence and pending location untouched.
    if (hasAppRouter() || persistenceSlot()) {
        throw std::logic_error("Field 'appRouter' has already been initialized.");
    }
    ConfiguredRouter configured = configureRouter(plan);
    // The persistence refers to the router object, which keeps its address when moved here.
    setAppRouter(std::move(configured.router));
    pendingSlot() = std::move(configured.pendingLocation);
    persistenceSlot() = std::move(configured.persistence);
}

std::optional<std::string> pendingRestoredLocation() {
    return pendingSlot();
}

std::optional<std::string> takePendingRestoredLocation() {
    // Clears the slot in the same step, so a second call gives none, whereas
    // pendingRestoredLocation only copies the value and leaves it in place.
    return std::exchange(pendingSlot(), std::nullopt);
}

}  // namespace kestrova
