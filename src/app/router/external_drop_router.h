// ExternalDropRouter: the one receiver of files dragged in from other applications. The window
// has a single drop context with a single delegate, while several views want drops (every open
// note editor, the chat's drop region): they register here, are asked in turn (most recently
// registered first) whether they take a drag, and the one that takes it gets the drop. Main
// thread only.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "engine/plugins/clipboard.h"

namespace kestrova {

// A view that takes external drops. The calls are synchronous because the platform needs the
// answer to a drag update at once; longer work (reading files) is the target's own to start.
class ExternalDropTarget {
  public:
    virtual ~ExternalDropTarget() = default;
    // `none` declines the drag.
    virtual platform::DropOperation dropUpdate(const platform::DropEvent& event) = 0;
    virtual void performDrop(const platform::DroppedContent& content) = 0;
    virtual void dropLeave() = 0;
    virtual void dropEnded() = 0;
};

class ExternalDropRouter;

// The window's drop context as the platform offers it.
class ExternalDropContext {
  public:
    virtual ~ExternalDropContext() = default;
    virtual void setDelegate(ExternalDropRouter* router) = 0;
    // The whole list of data-format names the window accepts.
    virtual void registerFormats(const std::vector<std::string>& formats) = 0;
};

// Finds the window's drop context; may throw.
using DropContextLookup = std::function<Task<std::shared_ptr<ExternalDropContext>>()>;

class ExternalDropRouter {
  public:
    // The process-wide router, created on first use and never destroyed.
    static ExternalDropRouter& instance();

    explicit ExternalDropRouter(DropContextLookup lookup = {});
    ExternalDropRouter(const ExternalDropRouter&) = delete;
    ExternalDropRouter& operator=(const ExternalDropRouter&) = delete;

    // How the drop context is found; the window layer sets it before views register. Without
    // one, the lookup fails and drops stay unavailable.
    void setContextLookup(DropContextLookup lookup) { lookup_ = std::move(lookup); }

    // Adds `target` at the front (moving it when already there) and makes sure `formats` are
    // registered with the platform. The context is looked up once per router; when that fails,
    // every registration fails the same way, silently (a debug line), and the target still
    // stays registered.
    Task<void> registerTarget(ExternalDropTarget* target, std::vector<std::string> formats);
    // Removes the target; when it was taking the current drag, nothing takes it any more (the
    // target is not told).
    void unregisterTarget(ExternalDropTarget* target);

    // The platform delegate's four calls. A target's own exception passes on to the caller.
    platform::DropOperation onUpdate(const platform::DropEvent& event);
    void onPerform(const platform::DroppedContent& content);
    void onLeave();
    void onEnded();

    const std::vector<ExternalDropTarget*>& targets() const { return targets_; }
    const std::set<std::string>& registeredFormats() const { return registeredFormats_; }
    ExternalDropTarget* activeTarget() const { return active_; }

  private:
    void setActive(ExternalDropTarget* target);
    bool isRegistered(ExternalDropTarget* target) const {
        return std::find(targets_.begin(), targets_.end(), target) != targets_.end();
    }
    Task<std::shared_ptr<ExternalDropContext>> dropContext();

    DropContextLookup lookup_;
    std::vector<ExternalDropTarget*> targets_;
    std::set<std::string> registeredFormats_;
    std::optional<Completer<std::shared_ptr<ExternalDropContext>>> context_;
    ExternalDropTarget* active_ = nullptr;
};

}  // namespace kestrova
