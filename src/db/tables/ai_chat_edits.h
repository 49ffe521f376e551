// The chat's changes to its conversations and messages besides inserting them: titles, pins,
// archiving, the sensitive mark, attachments, deleting a conversation (tombstones that travel
// through sync, plus the local turn state, which is removed) and restarting a conversation from
// an earlier question. Every change carries the synced-row bookkeeping (UTC time, version + 1 in
// the same statement, this device as last writer). Operations on a missing or deleted chat do
// nothing. `db` must outlive the tasks; database errors reach the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "db/gen/ai_chat_messages.h"

namespace kestrova::db {

class AppDatabase;
class Session;

// Writes the message's attachments (deleted or not); a missing message is a no-op.
Task<void> updateAiChatMessageAttachments(AppDatabase& db, std::string attachmentsJson,
                                          std::int64_t messageId);

// Sets the trimmed new title only when the chat is live, the new title is not blank, the
// current title (trimmed) still equals `expectedTitle` (trimmed; nullopt matches no title) and
// differs from the new one. One transaction; true when the title changed.
Task<bool> replaceAiChatTitleIfUnchanged(AppDatabase& db, std::string conversationId,
                                         std::optional<std::string> expectedTitle,
                                         std::string newTitle);

Task<void> renameAiChat(AppDatabase& db, std::string conversationId, std::string title);
Task<void> setAiChatPinned(AppDatabase& db, std::string conversationId, bool pinned);
Task<void> setAiChatArchived(AppDatabase& db, bool archived, std::string conversationId);
// The database stamps sensitive_changed_at.
Task<void> markAiChatSensitive(AppDatabase& db, std::string conversationId);

// Removes the conversation's rows from the three turn tables (journal, receipts, checkpoints).
void deleteAiTurnState(Session& session, const std::string& conversationId);
Task<void> deleteAiTurnState(AppDatabase& db, std::string conversationId);

// Tombstones the chat (not archived) and its live messages and removes its turn state, all in
// one transaction; a missing or deleted chat only loses its turn state.
Task<void> deleteAiConversation(AppDatabase& db, std::string conversationId);

// The same for every live archived chat (not the sensitive ones unless asked), in one
// transaction. Returns how many chats were deleted.
Task<std::int64_t> deleteArchivedAiChats(AppDatabase& db, bool includeSensitive);

// Retry or edit of an earlier question: tombstones every later live message of the
// conversation, writes the edited (trimmed) content when given, touches the chat and returns the
// user message as stored. nullopt, with nothing changed, when the message is not a live user
// message of that live conversation, or when it would be left without text and attachments.
Task<std::optional<AiChatMessage>> restartAiChatFromUserMessage(
    AppDatabase& db, std::string conversationId, std::optional<std::string> editedContent,
    std::int64_t messageId);

}  // namespace kestrova::db
