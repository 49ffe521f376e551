/*
 * Runs an element's builds and keeps the dependency graph in step with them. A read goes through
 * ensureBuilt to rebuild, which drops the old build, runs performBuild with a fresh Ref and
 * commits the staged result. A changed state then reaches markDependentsDirty, which queues the
 * watchers in the container. invalidate ends a build early and leaves the rebuild to a later flush
 * or read.
 */
#include "core/state/element.h"

#include <algorithm>

#include "core/platform/error_hooks.h"
#include "core/state/provider_container.h"
#include "core/state/ref.h"

namespace kestrova::detail {

void checkWriteAllowed(const ElementBase& element) {
    // An element may write to itself during its own build, since setValue then only stages the
    // value.
    if (!element.isBuilding() && element.container().isBuilding()) {
        throw std::logic_error("Provider " + element.name() +
                               " was changed while another provider was building");
    }
}

void reportListenerError(std::exception_ptr error, const std::string& provider) {
    reportUncaughtError(std::move(error), "provider " + provider);
}

void ElementBase::ensureBuilt() {
    if (disposed_) {
        throw std::logic_error("Provider " + name_ + " was used after its container was disposed");
    }
    if (building_) {
        throw ProviderCycleError(container_->describeCycle(*this));
    }
    if (!built_ || dirty_) {
        rebuild();
    }
}

void ElementBase::rebuild() {
    // Listeners and the flush below may make the container drop this element, so a local owner
    // keeps it alive to the end.
    const std::shared_ptr<ElementBase> keep = shared_from_this();
    disposeState();
    auto build = std::make_shared<RefState>(this);
    ref_ = build;
    dirty_ = false;
    depth_ = 0;
    building_ = true;
    container_->pushBuild(*this);
    {
        Ref ref(build);
        try {
            performBuild(ref);
        } catch (...) {
            buildFailed(std::current_exception());
        }
    }
    container_->popBuild();
    building_ = false;
    built_ = true;
    // Commits after building_ is cleared, so a listener that sets this element again has its value
    // applied, not left staged.
    commitStaged();
    if (std::exchange(invalidatedWhileBuilding_, false)) {
        invalidate();
    }
    container_->flush();
}

void ElementBase::invalidate() {
    if (disposed_) {
        return;
    }
    if (building_) {
        invalidatedWhileBuilding_ = true;
        return;
    }
    if (!built_) {
        return;
    }
    disposeState();
    dirty_ = true;
    if (isObserved()) {
        container_->enqueue(*this);
    }
}

void ElementBase::addDependent(ElementBase& watcher) {
    if (std::find(dependents_.begin(), dependents_.end(), &watcher) == dependents_.end()) {
        dependents_.push_back(&watcher);
        watcher.dependencies_.push_back(this);
    }
    // Rebuild resets the depth to 0 and links raise it: watching depths 0 and 2 gives max(0, 1) =
    // 1, then max(1, 3) = 3.
    watcher.depth_ = std::max(watcher.depth_, depth_ + 1);
}

void ElementBase::removeListener(std::uint64_t id) {
    eraseListener(id);
    if (listenerCount_ > 0) {
        --listenerCount_;
    }
    container_->scheduleDisposeCheck(*this);
}

void ElementBase::markDependentsDirty() {
    // A copy: enqueueing never changes the list, but a flush below may.
    const std::vector<ElementBase*> dependents = dependents_;
    for (ElementBase* dependent : dependents) {
        // A dependent that is building is reading this element's new state right now.
        if (!dependent->building_) {
            dependent->dirty_ = true;
            container_->enqueue(*dependent);
        }
    }
    container_->flush();
}

void ElementBase::disposeState() {
    // Taking ref_ first makes a nested call return early, so a callback that invalidates this
    // element cannot run the callbacks twice.
    const std::shared_ptr<RefState> build = std::move(ref_);
    if (!build) {
        return;
    }
    build->element = nullptr;
    build->cancellation.cancel();
    std::vector<UniqueFunction<void()>> callbacks = std::move(build->onDispose);
    for (const auto& callback : callbacks) {
        try {
            callback();
        } catch (...) {
            reportListenerError(std::current_exception(), name_);
        }
    }
    build->listens.clear();
    build->keepAliveLinks.clear();
    // Links are dropped whole, since the next build links again just what it watches.
    for (ElementBase* dependency : std::exchange(dependencies_, {})) {
        std::erase(dependency->dependents_, this);
        container_->scheduleDisposeCheck(*dependency);
    }
    onStateDisposed();
}

bool ElementBase::canAutoDispose() const noexcept {
    // After invalidate there is no current build, so its keep-alive links no longer count.
    return autoDispose_ && !disposed_ && !building_ && listenerCount_ == 0 && dependents_.empty() &&
           !(ref_ && !ref_->keepAliveLinks.empty());
}

}  // namespace kestrova::detail
