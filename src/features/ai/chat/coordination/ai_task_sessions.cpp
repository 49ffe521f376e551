/*
 * Keeps one session notifier per key and passes each notifier's changes on to the registered
 * listeners. notifier creates the entry on first use, while value only looks and leaves the map
 * alone. The notifiers call back through a raw this, which holds because this object owns them.
 */
#include "features/ai/chat/coordination/ai_task_sessions.h"

#include <vector>

namespace kestrova::ai {

AiTaskSessionNotifier* AiTaskSessions::notifier(const std::string& key) {
    // Inserts an empty slot for a new key. The notifier sits behind a unique_ptr, so its address
    // stays the same as the map grows.
    auto& slot = sessions_[key];
    if (!slot) {
        slot = std::make_unique<AiTaskSessionNotifier>(
            AiTaskOrchestrator(), [this](const std::optional<AiTaskSession>&) { changed(); });
    }
    return slot.get();
}

std::optional<AiTaskSession> AiTaskSessions::value(const std::string& key) const {
    const auto found = sessions_.find(key);
    return found == sessions_.end() ? std::nullopt : found->second->value();
}

int AiTaskSessions::addListener(std::function<void()> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void AiTaskSessions::removeListener(int id) {
    listeners_.erase(id);
}

void AiTaskSessions::changed() {
    // A listener may remove itself or another (a view going) while this runs.
    std::vector<int> ids;
    for (const auto& entry : listeners_) {
        ids.push_back(entry.first);
    }
    for (const int id : ids) {
        // The fresh lookup skips a listener that an earlier one removed, and the copy keeps the
        // function alive if it removes itself while running. A listener added during the round
        // waits for the next change.
        if (const auto found = listeners_.find(id); found != listeners_.end()) {
            const auto listener = found->second;
            listener();
        }
    }
}

const Provider<std::shared_ptr<AiTaskSessions>> aiTaskSessionsProvider(
    [](Ref&) { return std::make_shared<AiTaskSessions>(); }, {.name = "aiTaskSessionsProvider"});

}  // namespace kestrova::ai
