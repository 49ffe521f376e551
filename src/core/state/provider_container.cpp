/*
 * Maps each provider key to one element and runs the deferred work on those elements. elementFor
 * creates an element on first request and applies overrides; enqueue fills a queue ordered by
 * depth that flush drains, and scheduleDisposeCheck fills a candidate list that a task on the main
 * loop drains. Only elements_ owns elements, while the queue and the candidate list hold weak
 * pointers, so an element destroyed in the meantime is skipped. Once disposed_ is set, elementFor
 * throws, and invalidate, flush and scheduleDisposeCheck do nothing.
 */
#include "core/state/provider_container.h"

#include <algorithm>

#include "core/async/main_loop.h"

namespace kestrova {

void ProviderSubscription::close() noexcept {
    if (id_ == 0) {
        return;
    }
    // Both members are cleared before the listener is removed, so a second close, even one made
    // during the removal, finds id 0 and returns.
    const std::uint64_t id = std::exchange(id_, 0);
    if (const auto element = std::exchange(element_, {}).lock()) {
        if (!element->isDisposed()) {
            element->removeListener(id);
        }
    }
}

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides) {
    for (ProviderOverride& item : overrides) {
        if (item.isFamilyOverride()) {
            const void* family = item.key().identity();
            familyOverrides_.insert_or_assign(family, std::move(item));
        } else {
            // Copied out because item.key() refers into the object that is moved from on the next
            // line. When two overrides have the same key, the later one in the list wins.
            const ProviderKey key = item.key();
            overrides_.insert_or_assign(key, std::move(item));
        }
    }
}

ProviderContainer::~ProviderContainer() {
    dispose();
}

// An existing element comes first, then an override of this exact provider, then one of its whole
// family. The element is registered under the key, name and auto-dispose setting of the provider
// asked for, even when a replacement created it, so later lookups with the original find it. It is
// returned unbuilt.
detail::ElementBase& ProviderContainer::elementFor(const ProviderBase& provider) {
    if (disposed_) {
        throw std::logic_error("ProviderContainer was used after dispose()");
    }
    const ProviderKey& key = provider.key();
    if (const auto found = elements_.find(key); found != elements_.end()) {
        return *found->second;
    }
    std::shared_ptr<const ProviderBase> replacement;
    if (const auto o = overrides_.find(key); o != overrides_.end()) {
        replacement = o->second.replacementFor(provider);
    } else if (key.argument() != nullptr) {
        if (const auto f = familyOverrides_.find(key.identity()); f != familyOverrides_.end()) {
            replacement = f->second.replacementFor(provider);
        }
    }
    std::shared_ptr<detail::ElementBase> element =
        replacement ? replacement->createElement() : provider.createElement();
    element->container_ = this;
    element->key_ = key;
    element->name_ = provider.name();
    element->autoDispose_ = provider.isAutoDispose();
    // The map stores shared pointers, so the returned reference stays valid when later insertions
    // rehash the map.
    return *elements_.emplace(key, std::move(element)).first->second;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    if (disposed_) {
        return;
    }
    if (const auto found = elements_.find(provider.key()); found != elements_.end()) {
        // This extra reference keeps the element alive if invalidating it leads to its removal
        // from elements_. A provider without state here is left alone rather than created.
        const std::shared_ptr<detail::ElementBase> element = found->second;
        element->invalidate();
        flush();
    }
}

bool ProviderContainer::contains(const ProviderBase& provider) const {
    return elements_.contains(provider.key());
}

void ProviderContainer::enqueue(detail::ElementBase& element) {
    // The flag limits an element to one queue entry. The sequence number separates elements of
    // equal depth and keeps them in arrival order: depths 2, 1, 2 get keys (2,1), (1,2), (2,3) and
    // run as (1,2), (2,1), (2,3).
    if (!element.queued_) {
        element.queued_ = true;
        queue_.emplace(std::pair(element.depth_, ++queueSequence_), element.weak_from_this());
    }
}

void ProviderContainer::flush() {
    // A nested call can return because the outer loop also takes entries added while it runs.
    // During a build the entries stay queued for a later flush.
    if (flushing_ || !buildStack_.empty() || disposed_) {
        return;
    }
    flushing_ = true;
    // Clears the flag even if a rebuild throws; otherwise every later flush would return at once.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{flushing_};
    // Lowest depth first: whatever an element watches is rebuilt before it, so each element
    // rebuilds once per change, however many of its dependencies changed.
    while (!queue_.empty()) {
        const std::shared_ptr<detail::ElementBase> element =
            queue_.extract(queue_.begin()).mapped().lock();
        if (!element) {
            continue;
        }
        // Cleared before the rebuild, so that the element can be queued again while it is
        // rebuilding.
        element->queued_ = false;
        if (!element->disposed_ && element->dirty_ && element->isObserved()) {
            element->rebuild();
        }
    }
}

void ProviderContainer::scheduleDisposeCheck(detail::ElementBase& element) {
    if (!element.autoDispose_ || disposed_) {
        return;
    }
    // Whether the element is really unused is decided when the check runs, so one that gains a
    // listener before then can survive.
    disposeCandidates_.push_back(element.weak_from_this());
    if (disposeCheckPosted_) {
        return;
    }
    disposeCheckPosted_ = true;
    // After this main-loop turn, so that a view rebuilding its subscriptions does not lose the
    // provider in between.
    runOnMain([this, alive = alive_.token()] {
        // The container may be destroyed before this task runs, so the token is tested before
        // anything touches `this`.
        if (alive.isAlive()) {
            runDisposeChecks();
        }
    });
}

void ProviderContainer::runDisposeChecks() {
    disposeCheckPosted_ = false;
    // Disposing an element can leave its own dependencies unused: they join the list.
    while (!disposeCandidates_.empty()) {
        // Taken off the list before disposal, since disposing can append candidates and reallocate
        // the vector.
        const std::weak_ptr<detail::ElementBase> weak = std::move(disposeCandidates_.back());
        disposeCandidates_.pop_back();
        const auto element = weak.lock();
        if (element && element->canAutoDispose()) {
            disposeElement(*element);
        }
    }
}

void ProviderContainer::disposeElement(detail::ElementBase& element) {
    // erase gets a reference to the element's own key, so the element must outlive that call even
    // when the map held the last owner.
    const std::shared_ptr<detail::ElementBase> keep = element.shared_from_this();
    element.disposeState();
    element.disposed_ = true;
    element.onUnmounted();
    elements_.erase(element.key_);
}

void ProviderContainer::dispose() {
    if (disposed_) {
        return;
    }
    std::vector<std::shared_ptr<detail::ElementBase>> all;
    all.reserve(elements_.size());
    for (const auto& [key, element] : elements_) {
        all.push_back(element);
    }
    // Greater depth goes first: depths 0, 2, 1 are disposed as 2, 1, 0.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a->depth_ > b->depth_; });
    // Marked first: what onDispose callbacks change must not start rebuilds or disposal checks.
    disposed_ = true;
    alive_.dispose();
    for (const auto& element : all) {
        element->disposeState();
    }
    // A second pass, so the state of every element has ended before the first one is marked
    // disposed and unmounted.
    for (const auto& element : all) {
        element->disposed_ = true;
        element->onUnmounted();
    }
    elements_.clear();
    queue_.clear();
    disposeCandidates_.clear();
}

// Lists the build stack from the element's first position to the top, then the element again. With
// A, B, C on the stack and B requested, the result is "Provider cycle: B -> C -> B".
std::string ProviderContainer::describeCycle(const detail::ElementBase& element) const {
    std::string path;
    const auto start = std::find(buildStack_.begin(), buildStack_.end(), &element);
    for (auto it = start; it != buildStack_.end(); ++it) {
        path += ((*it)->name_.empty() ? std::string("<unnamed>") : (*it)->name_) + " -> ";
    }
    path += element.name_.empty() ? std::string("<unnamed>") : element.name_;
    return "Provider cycle: " + path;
}

}  // namespace kestrova
