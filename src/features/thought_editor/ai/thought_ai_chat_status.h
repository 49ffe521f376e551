// The note's chat as its edge glow tells it: working while the newest answer of the conversation
// the note remembers is streaming and that conversation runs; unread while that answer is
// complete and is not the one the note last saw. Follows the note's chat memory, the running
// conversations and the conversation's messages, and reports every change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/async/stream.h"
#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"

namespace kestrova::ai {
class ThoughtAiChatMemory;
}

namespace kestrova::thought_editor {

class ThoughtAiChatStatus {
  public:
    using Changed = std::function<void(bool working, bool unread)>;
    ThoughtAiChatStatus(ProviderContainer& container, std::int64_t thoughtId, Changed changed);
    ~ThoughtAiChatStatus();
    ThoughtAiChatStatus(const ThoughtAiChatStatus&) = delete;
    ThoughtAiChatStatus& operator=(const ThoughtAiChatStatus&) = delete;

    std::int64_t thoughtId() const { return thoughtId_; }

  private:
    // The remembered conversation changed: its messages are watched instead.
    void follow();
    void publish();

    ProviderContainer& container_;
    std::int64_t thoughtId_;
    Changed changed_;
    std::shared_ptr<ai::ThoughtAiChatMemory> memory_;
    int memoryListener_ = 0;
    std::optional<ProviderSubscription> runs_;
    std::optional<std::string> conversation_;
    std::optional<std::pair<std::int64_t, std::string>> latest_;
    std::optional<StreamSubscription> watch_;
    std::optional<std::pair<bool, bool>> published_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
