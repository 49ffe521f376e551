/*
 * Holds the current task session and replaces it through the orchestrator, telling the listener
 * about each new value. Apart from start and restore, the changes need a session and do nothing
 * without one.
 */
#include "features/ai/harness/tasks/ai_task_session_notifier.h"

namespace kestrova::ai {

// The new value is stored before the listener runs, and the listener runs inside the call that
// made the change.
void AiTaskSessionNotifier::publish(std::optional<AiTaskSession> session) {
    value_ = std::move(session);
    if (listener_)
        listener_(value_);
}

AiTaskSession AiTaskSessionNotifier::start(std::string_view sourceSessionId,
                                           std::string_view userRequest) {
    auto session = orchestrator_.start(sourceSessionId, userRequest);
    // Publishes a copy, so the returned session does not follow later changes.
    publish(session);
    return session;
}

void AiTaskSessionNotifier::transition(AiTaskState state, std::string message,
                                       AiProgressItemState itemState) {
    if (value_)
        publish(orchestrator_.transition(*value_, state, std::move(message), itemState));
}

void AiTaskSessionNotifier::updateItem(std::string key, std::string message,
                                       AiProgressItemState itemState,
                                       std::optional<std::string> details,
                                       std::optional<AiActivityLine> line) {
    if (value_) {
        publish(orchestrator_.updateItem(*value_, std::move(key), std::move(message), itemState,
                                         std::move(details), std::move(line)));
    }
}

void AiTaskSessionNotifier::fail(std::string_view message) {
    if (value_)
        publish(orchestrator_.fail(*value_, message));
}

void AiTaskSessionNotifier::cancel() {
    if (value_)
        publish(orchestrator_.cancel(*value_));
}

// Bypasses the orchestrator, so items and times stay as they were saved. An empty value clears the
// session.
void AiTaskSessionNotifier::restore(std::optional<AiTaskSession> session) {
    publish(std::move(session));
}

}  // namespace kestrova::ai
