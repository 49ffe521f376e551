/*
 * Keeps a stack of resolved pages and, beside it, a map from page key to the callback waiting for
 * that page's result. A navigation first brings the stack and the map up to date, then notifies
 * the listeners, and last runs the callbacks of removed pages, so both see the finished state. The
 * process-wide router sits in a slot that is filled once.
 */
#include "app/router/app_router.h"

#include <stdexcept>

#include "core/async/completer.h"

namespace kestrova {

// The router owns this table and handles refer to it weakly, so a handle reset after the router is
// gone finds nothing to erase. Ids start at 1, which leaves 0 for an empty handle.
struct RouterListener::Shared {
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void(const NavigationChange&)>> listeners;
};

RouterListener::RouterListener(RouterListener&& other) noexcept
    : shared_(std::move(other.shared_)), id_(std::exchange(other.id_, 0)) {}

RouterListener& RouterListener::operator=(RouterListener&& other) noexcept {
    if (this != &other) {
        // Without this, the listener held so far would stay registered with no handle left to
        // remove it.
        reset();
        shared_ = std::move(other.shared_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void RouterListener::reset() {
    if (auto shared = shared_.lock()) {
        shared->listeners.erase(id_);
    }
    shared_.reset();
    id_ = 0;
}

AppRouter::AppRouter(std::string_view initialLocation)
    : listeners_(std::make_shared<RouterListener::Shared>()) {
    stack_.push_back(makeEntry(initialLocation, {}, false));
}

AppRouter::~AppRouter() = default;

RouteEntry AppRouter::makeEntry(std::string_view location, NavigationExtra extra, bool pushed) {
    RouteEntry entry;
    entry.pageKey = nextPageKey_++;
    // Resolving reads `extra`, so it has to come before the move below.
    entry.route = resolveLocation(location, extra);
    entry.extra = std::move(extra);
    entry.pushed = pushed;
    return entry;
}

void AppRouter::notify(const NavigationChange& change) {
    // Copy: a listener may add or remove listeners.
    const auto listeners = listeners_->listeners;
    for (const auto& [id, fn] : listeners) {
        // Skips a listener that an earlier one removed during this round; one added during the
        // round is not in the copy and waits for the next change.
        if (listeners_->listeners.contains(id)) {
            fn(change);
        }
    }
}

void AppRouter::go(std::string_view location, NavigationExtra extra) {
    // Built before the stack is touched: `location` may view a string inside it, such as
    // currentLocation(), and a throw here leaves the old pages in place.
    RouteEntry entry = makeEntry(location, std::move(extra), false);
    const std::uint64_t key = entry.pageKey;
    std::vector<Popped> removed;
    for (const RouteEntry& old : stack_) {
        if (auto it = onPopped_.find(old.pageKey); it != onPopped_.end()) {
            removed.push_back({std::move(it->second), {}});
            onPopped_.erase(it);
        }
    }
    stack_.clear();
    stack_.push_back(std::move(entry));
    notify({NavigationKind::replaceAll, key});
    for (Popped& p : removed) {
        p.callback(std::move(p.result));
    }
}

void AppRouter::goNamed(std::string_view name,
                        const std::map<std::string, std::string>& pathParameters,
                        const std::vector<std::pair<std::string, std::string>>& query,
                        NavigationExtra extra) {
    go(namedLocation(name, pathParameters, query), std::move(extra));
}

void AppRouter::push(std::string_view location, NavigationExtra extra,
                     RoutePoppedCallback onPopped) {
    RouteEntry entry = makeEntry(location, std::move(extra), true);
    const std::uint64_t key = entry.pageKey;
    // Stored before the notification, so a listener that pops the page at once still triggers its
    // callback.
    if (onPopped) {
        onPopped_.emplace(key, std::move(onPopped));
    }
    stack_.push_back(std::move(entry));
    notify({NavigationKind::push, key});
}

void AppRouter::pushNamed(std::string_view name,
                          const std::map<std::string, std::string>& pathParameters,
                          const std::vector<std::pair<std::string, std::string>>& query,
                          NavigationExtra extra, RoutePoppedCallback onPopped) {
    push(namedLocation(name, pathParameters, query), std::move(extra), std::move(onPopped));
}

Task<std::any> AppRouter::pushAndWait(std::string location, NavigationExtra extra) {
    // Either way of removing the page ends the wait: pop passes its result, go an empty one.
    Completer<std::any> done;
    push(location, std::move(extra),
         [done](std::any result) mutable { done.complete(std::move(result)); });
    auto closed = done.future();
    co_return co_await std::move(closed);
}

bool AppRouter::pop(std::any result) {
    if (!canPop()) {
        return false;
    }
    const std::uint64_t key = stack_.back().pageKey;
    stack_.pop_back();
    // Taken out of the map before anything else runs, so it is called once even if a listener
    // navigates. With keys 1, 2, 3 on the stack, this pop reports 3 and leaves 2 on top.
    RoutePoppedCallback callback;
    if (auto it = onPopped_.find(key); it != onPopped_.end()) {
        callback = std::move(it->second);
        onPopped_.erase(it);
    }
    notify({NavigationKind::pop, key});
    if (callback) {
        callback(std::move(result));
    }
    return true;
}

RouterListener AppRouter::addListener(std::function<void(const NavigationChange&)> fn) {
    // Ids are not reused, so an old handle cannot erase a later listener.
    const std::uint64_t id = listeners_->nextId++;
    listeners_->listeners.emplace(id, std::move(fn));
    return RouterListener(listeners_, id);
}

namespace {
std::unique_ptr<AppRouter>& routerSlot() {
    static std::unique_ptr<AppRouter> slot;
    return slot;
}
}  // namespace

AppRouter& appRouter() {
    if (!routerSlot()) {
        throw std::logic_error("Field 'appRouter' has not been initialized.");
    }
    return *routerSlot();
}

bool hasAppRouter() noexcept {
    return routerSlot() != nullptr;
}

void setAppRouter(std::unique_ptr<AppRouter> router) {
    if (routerSlot()) {
        throw std::logic_error("Field 'appRouter' has already been initialized.");
    }
    // A null `router` leaves the slot empty, and a later call may still fill it.
    routerSlot() = std::move(router);
}

std::unique_ptr<AppRouter> createAppRouter(std::string_view initialLocation) {
    return std::make_unique<AppRouter>(initialLocation);
}

}  // namespace kestrova
