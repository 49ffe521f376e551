// The chat panel's app-wide holders that outlive every panel: the per-note chat memory (over the
// preferences) and the scroll offsets of this run.
#pragma once

#include <memory>

#include "core/state/provider.h"
#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"

namespace kestrova::ai {

extern const Provider<std::shared_ptr<ThoughtAiChatMemory>> thoughtAiChatMemoryProvider;
extern const Provider<std::shared_ptr<AiChatScrollOffsets>> aiChatScrollOffsetsProvider;

}  // namespace kestrova::ai
