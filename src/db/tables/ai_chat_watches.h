// The watched reads of the AI chat: a conversation's messages, the status of its newest reply,
// its cloud cost, and the lists of active and archived chats. Each stream emits on listen and
// again after writes to its table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "db/gen/ai_chat_messages.h"
#include "db/gen/ai_chats.h"

namespace kestrova::db {

class AppDatabase;

struct AiAssistantStatus {
    std::int64_t id = 0;
    std::string status;
    friend bool operator==(const AiAssistantStatus&, const AiAssistantStatus&) = default;
};

inline constexpr std::int64_t kDefaultAiChatMessageLimit = 200;

// The conversation's live messages in time order (created_at, then id). With a positive limit,
// the newest `limit` of them (still oldest first), so a long chat shows its latest turns; 0 or
// less means all.
Stream<std::vector<AiChatMessage>> watchAiChatMessages(
    AppDatabase& db, std::string conversationId, std::int64_t limit = kDefaultAiChatMessageLimit);

// The id and status of the conversation's newest live assistant message, or nullopt; an
// emission equal to the previous one is left out.
Stream<std::optional<AiAssistantStatus>> watchLatestAssistantStatus(AppDatabase& db,
                                                                    std::string conversationId);

// Live chats, archived or not, without sensitive ones unless asked: pinned first (newest pin
// first), then by updated_at and id, newest first; at most 200.
Stream<std::vector<AiChat>> watchActiveAiChats(AppDatabase& db, bool includeSensitive);
Stream<std::vector<AiChat>> watchArchivedAiChats(AppDatabase& db, bool includeSensitive);

// The sum of the conversation's live messages' cloud cost in nano-USD (0 without any);
// repeated equal values are left out.
Stream<std::int64_t> watchConversationCloudCost(AppDatabase& db, std::string conversationId);

}  // namespace kestrova::db
