// The task session of one conversation: applies the orchestrator's changes to the current
// session and tells its listener (the chat's working card) about each new value.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

class AiTaskSessionNotifier {
  public:
    using Listener = std::function<void(const std::optional<AiTaskSession>&)>;

    explicit AiTaskSessionNotifier(AiTaskOrchestrator orchestrator, Listener listener = {})
        : orchestrator_(std::move(orchestrator)), listener_(std::move(listener)) {}

    const std::optional<AiTaskSession>& value() const { return value_; }

    // Replaces the conversation's previous session.
    AiTaskSession start(std::string_view sourceSessionId, std::string_view userRequest);
    // Each does nothing without a session.
    void transition(AiTaskState state, std::string message, AiProgressItemState itemState);
    void updateItem(std::string key, std::string message, AiProgressItemState itemState,
                    std::optional<std::string> details = std::nullopt,
                    std::optional<AiActivityLine> line = std::nullopt);
    void fail(std::string_view message);
    void cancel();
    // The value read back from a stored checkpoint.
    void restore(std::optional<AiTaskSession> session);

  private:
    void publish(std::optional<AiTaskSession> session);

    AiTaskOrchestrator orchestrator_;
    Listener listener_;
    std::optional<AiTaskSession> value_;
};

}  // namespace kestrova::ai
