// Whether a saved reply may still resume with the memory and notes it was prepared with: every
// remembered entry it showed the model is still remembered on the conversation's side, and every
// note and folder of its saved note index is still visible under the current settings.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/harness/models/ai_turn_checkpoint.h"
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {

class AiNoteIndex;

struct AiSavedContextSources {
    // The current entries of one memory target on the sensitive or the normal side.
    std::function<Task<std::vector<std::string>>(bool sensitiveSide, AiMemoryTarget target)>
        memoryEntries;
    // The note index the model's note library would load now.
    std::function<Task<std::shared_ptr<const AiNoteIndex>>(bool includeArchived,
                                                           bool includeSensitive)>
        loadIndex;
    std::function<bool()> sensitiveHidden;
};

inline constexpr const char* kSavedMemoryChanged =
    "Remembered information changed. Start a new reply with the current memory.";
inline constexpr const char* kSavedSourceGone =
    "A saved source is no longer available. Start a new reply with the current context.";
inline constexpr const char* kSavedFolderChanged =
    "Access to a saved folder changed. Start a new reply with the current context.";

// None when the saved context still holds, else the reason. A checkpoint without a memory
// snapshot or a note index (stopped before its preparation) has nothing of that kind to check.
Task<std::optional<std::string>> checkSavedTurnContext(AiSavedContextSources sources,
                                                       AiTurnCheckpoint checkpoint,
                                                       bool sensitiveChat,
                                                       AiChatModelSettings current);

}  // namespace kestrova::ai
