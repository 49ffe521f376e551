// The app's sources of a reply's model choice, held for the reply engine (which reaches it
// through chooseChatModel in ai_chat_model_choice.h).
#pragma once

#include "features/ai/chat/services/ai_chat_model_choice.h"
#include "features/ai/chat/services/ai_chat_model_resolution.h"

namespace kestrova::ai {

class AiChatModelChooser {
  public:
    explicit AiChatModelChooser(ChatRunModelSources sources) : sources_(std::move(sources)) {}
    const ChatRunModelSources& sources() const { return sources_; }

  private:
    ChatRunModelSources sources_;
};

// The plain values of a catalogue entry or Ollama model.
AiChatChosenModel chosenModelFacts(const ChatRunModelChoice& choice);

}  // namespace kestrova::ai
