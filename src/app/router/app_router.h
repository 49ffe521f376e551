// AppRouter: the one router of the process. It keeps the stack of pages (each a resolved
// location with its extra), navigates by location or route name, and tells listeners about every
// change; the view layer (ui/router_view.h) builds and animates the pages. Main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/router/route_table.h"
#include "core/async/task.h"

namespace kestrova {

// Called with the page's result when the page is popped; with an empty result when it is
// removed by a replacing navigation.
using RoutePoppedCallback = std::function<void(std::any result)>;

struct RouteEntry {
    std::uint64_t pageKey = 0;  // unique per page for the life of the router
    ResolvedRoute route;
    NavigationExtra extra;
    bool pushed = false;  // pushed over another page (false for the stack's base)
};

enum class NavigationKind {
    replaceAll,  // go: the stack now holds the one new page
    push,        // a page was added on top
    pop,         // the top page was removed
};

struct NavigationChange {
    NavigationKind kind;
    std::uint64_t pageKey;  // the page added (go, push) or removed (pop)
};

class AppRouter;

// Keeps a listener registered while it lives; safe to outlive the router.
class RouterListener {
  public:
    RouterListener() = default;
    ~RouterListener() { reset(); }
    RouterListener(RouterListener&& other) noexcept;
    RouterListener& operator=(RouterListener&& other) noexcept;
    RouterListener(const RouterListener&) = delete;
    RouterListener& operator=(const RouterListener&) = delete;
    void reset();

  private:
    friend class AppRouter;
    struct Shared;
    RouterListener(std::weak_ptr<Shared> shared, std::uint64_t id)
        : shared_(std::move(shared)), id_(id) {}
    std::weak_ptr<Shared> shared_;
    std::uint64_t id_ = 0;
};

class AppRouter {
  public:
    explicit AppRouter(std::string_view initialLocation);
    ~AppRouter();
    AppRouter(const AppRouter&) = delete;
    AppRouter& operator=(const AppRouter&) = delete;

    // Bottom first; never empty.
    const std::vector<RouteEntry>& stack() const { return stack_; }
    const RouteEntry& top() const { return stack_.back(); }
    // The location of the top-most page.
    const std::string& currentLocation() const { return top().route.location; }

    // Replaces the whole stack with the page for `location` (every removed page's callback
    // gets an empty result).
    void go(std::string_view location, NavigationExtra extra = {});
    void goNamed(std::string_view name,
                 const std::map<std::string, std::string>& pathParameters = {},
                 const std::vector<std::pair<std::string, std::string>>& query = {},
                 NavigationExtra extra = {});

    // Adds the page for `location` on top.
    void push(std::string_view location, NavigationExtra extra = {},
              RoutePoppedCallback onPopped = {});
    void pushNamed(std::string_view name,
                   const std::map<std::string, std::string>& pathParameters = {},
                   const std::vector<std::pair<std::string, std::string>>& query = {},
                   NavigationExtra extra = {}, RoutePoppedCallback onPopped = {});
    // Pushes when awaited and completes with the page's result once it is closed.
    Task<std::any> pushAndWait(std::string location, NavigationExtra extra = {});

    bool canPop() const { return stack_.size() > 1; }
    // Removes the top page (not the last one); false when there is nothing to pop.
    bool pop(std::any result = {});

    // Listeners run after each change, in registration order.
    [[nodiscard]] RouterListener addListener(std::function<void(const NavigationChange&)> fn);

  private:
    struct Popped {
        RoutePoppedCallback callback;
        std::any result;
    };
    RouteEntry makeEntry(std::string_view location, NavigationExtra extra, bool pushed);
    void notify(const NavigationChange& change);

    std::vector<RouteEntry> stack_;
    std::map<std::uint64_t, RoutePoppedCallback> onPopped_;
    std::uint64_t nextPageKey_ = 1;
    std::shared_ptr<RouterListener::Shared> listeners_;
};

// The process's router. appRouter() throws std::logic_error until it is set; setting it a second
// time throws std::logic_error ("Field 'appRouter' has already been initialized.").
AppRouter& appRouter();
bool hasAppRouter() noexcept;
void setAppRouter(std::unique_ptr<AppRouter> router);

// Builds a router over the route table starting at `initialLocation` (no redirects).
std::unique_ptr<AppRouter> createAppRouter(std::string_view initialLocation);

}  // namespace kestrova
