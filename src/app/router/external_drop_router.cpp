/*
 * Offers each drag update to the registered targets in list order and remembers the first one that
 * accepts, so that a later perform or leave goes to that target alone. Registering puts a target
 * in the list at once and only then awaits the drop context, which all registrations share through
 * one completer. Callbacks into targets may change the list, so the loops walk a copy and check
 * membership again before each call.
 */
#include "app/router/external_drop_router.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/log/debug_log.h"

namespace kestrova {

ExternalDropRouter& ExternalDropRouter::instance() {
    // Never destroyed: platform callbacks may still arrive while the process ends.
    static ExternalDropRouter* const router = std::make_unique<ExternalDropRouter>().release();
    return *router;
}

ExternalDropRouter::ExternalDropRouter(DropContextLookup lookup) : lookup_(std::move(lookup)) {}

namespace {
Task<void> resolveContext(DropContextLookup lookup,
                          Completer<std::shared_ptr<ExternalDropContext>> done) {
    try {
        // Thrown inside the try, so a missing lookup also reaches the completer as an error and
        // waiting registrations resume instead of hanging.
        if (!lookup) {
            throw std::runtime_error("no drop context for this window");
        }
        auto found = lookup();
        auto context = co_await std::move(found);
        if (!context) {
            throw std::runtime_error("no drop context for this window");
        }
        done.complete(std::move(context));
    } catch (...) {
        done.completeError(std::current_exception());
    }
}
}  // namespace

Task<std::shared_ptr<ExternalDropContext>> ExternalDropRouter::dropContext() {
    if (!context_) {
        // Looked up once; its outcome, failure included, is what every registration sees.
        context_.emplace();
        // The completer is in place before the lookup starts, so a second call made meanwhile
        // finds it and starts no other. The task gets its own copy of the lookup; setting a new
        // one later does not affect it.
        spawn(resolveContext(lookup_, *context_), "external drop context lookup");
    }
    return context_->future();
}

Task<void> ExternalDropRouter::registerTarget(ExternalDropTarget* target,
                                              std::vector<std::string> formats) {
    std::erase(targets_, target);
    // With targets [A, B], registering B again gives [B, A]. This happens before the await, so the
    // target can be asked even while the context is still being found.
    targets_.insert(targets_.begin(), target);
    try {
        auto lookup = dropContext();
        const auto context = co_await std::move(lookup);
        context->setDelegate(this);
        // The set gathers the formats of all registrations, because the context takes the whole
        // list each time. Unregistering a target does not shrink it.
        registeredFormats_.insert(formats.begin(), formats.end());
        context->registerFormats({registeredFormats_.begin(), registeredFormats_.end()});
    } catch (...) {
        debugLog("Failed to initialize external file drop: ", {}, std::current_exception());
    }
}

void ExternalDropRouter::unregisterTarget(ExternalDropTarget* target) {
    std::erase(targets_, target);
    if (active_ == target) {
        active_ = nullptr;
    }
}

void ExternalDropRouter::setActive(ExternalDropTarget* target) {
    // The new target is stored before the old one is told, so a call back into the router from
    // dropLeave sees the new state. Setting the same target again sends no leave.
    ExternalDropTarget* previous = std::exchange(active_, target);
    if (previous != nullptr && previous != target) {
        previous->dropLeave();
    }
}

platform::DropOperation ExternalDropRouter::onUpdate(const platform::DropEvent& event) {
    // A target may register or unregister others while it answers.
    const auto asked = targets_;
    for (ExternalDropTarget* target : asked) {
        // A target unregistered by an earlier answer may already be destroyed; only its pointer
        // value is compared here, and it is not called.
        if (!isRegistered(target)) {
            continue;
        }
        const platform::DropOperation operation = target->dropUpdate(event);
        if (operation != platform::DropOperation::none) {
            setActive(target);
            return operation;
        }
    }
    setActive(nullptr);
    return platform::DropOperation::none;
}

void ExternalDropRouter::onPerform(const platform::DroppedContent& content) {
    // Cleared before the call, so a leave that follows the drop finds no active target and sends
    // no dropLeave.
    ExternalDropTarget* target = std::exchange(active_, nullptr);
    if (target != nullptr) {
        target->performDrop(content);
    }
}

void ExternalDropRouter::onLeave() {
    setActive(nullptr);
}

void ExternalDropRouter::onEnded() {
    // Ending sends no dropLeave; every target still registered gets dropEnded instead, whether or
    // not it took the drag.
    active_ = nullptr;
    const auto told = targets_;
    for (ExternalDropTarget* target : told) {
        if (isRegistered(target)) {
            target->dropEnded();
        }
    }
}

}  // namespace kestrova
