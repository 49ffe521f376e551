// The task sessions of the app's conversations, one notifier per key (the conversation id, or a
// fresh chat's session key): the runs write them, the working card reads them and hears every
// change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"

namespace kestrova::ai {

class AiTaskSessions {
  public:
    // Made on first use; it lives as long as the registry, so the runs may keep the pointer.
    AiTaskSessionNotifier* notifier(const std::string& key);
    std::optional<AiTaskSession> value(const std::string& key) const;

    int addListener(std::function<void()> listener);
    void removeListener(int id);

  private:
    void changed();

    std::map<std::string, std::unique_ptr<AiTaskSessionNotifier>> sessions_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

extern const Provider<std::shared_ptr<AiTaskSessions>> aiTaskSessionsProvider;

}  // namespace kestrova::ai
