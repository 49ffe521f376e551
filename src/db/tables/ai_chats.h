// The chat header rows of `ai_chats`: finding a conversation's row, creating or reviving it
// when a message arrives (ensureAiChat) and marking it active again (touchAiChat). Every write
// carries the synced-row bookkeeping so the change travels through cloud sync.
#pragma once

#include <optional>
#include <string>

#include "core/async/task.h"
#include "db/gen/ai_chats.h"
#include "db/tables/synced_row_write.h"

namespace kestrova::db {

class AppDatabase;
class Session;

// The row with that conversation id, deleted or not.
std::optional<AiChat> getAiChatByConversationId(Session& session, const AppDatabase& db,
                                                const std::string& conversationId);

// The conversation's chat row: created when missing (title = the trimmed candidate, or none
// when that is empty), revived when deleted, given the candidate as title when it has none.
// A live chat that needs nothing comes back unchanged and unwritten.
AiChat ensureAiChat(Session& session, const AppDatabase& db, const std::string& conversationId,
                    const std::optional<std::string>& titleCandidate, const WriteStamp& stamp);

// Marks the chat active: not archived, with the bookkeeping, and the trimmed candidate as title
// when its title is blank. A missing chat is created through ensureAiChat. `deleted` stays.
void touchAiChat(Session& session, const AppDatabase& db, const std::string& conversationId,
                 const std::optional<std::string>& titleCandidate, const WriteStamp& stamp);

// The same on the worker, each taking the current time (UTC) and this device's id itself.
// `db` must outlive the task; database errors reach the caller.
Task<std::optional<AiChat>> getAiChatByConversationId(AppDatabase& db, std::string conversationId);
Task<AiChat> ensureAiChat(AppDatabase& db, std::string conversationId,
                          std::optional<std::string> titleCandidate);
Task<void> touchAiChat(AppDatabase& db, std::string conversationId,
                       std::optional<std::string> titleCandidate = std::nullopt);

}  // namespace kestrova::db
