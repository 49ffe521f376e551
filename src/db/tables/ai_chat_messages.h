// The two writes through which the chat stores messages in `ai_chat_messages`: a new message
// (with its chat row kept in step, all in one transaction) and the finishing update of a
// reply. Both carry the synced-row bookkeeping so the change travels through cloud sync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "db/gen/ai_chat_messages.h"

namespace kestrova::db {

class AppDatabase;
class Session;

struct NewAiChatMessage {
    std::string conversationId;
    std::string role;  // "user" or "assistant"
    std::string content;
    std::string status;  // "complete" for user messages, "streaming" for a reply being made
    std::string attachmentsJson = "[]";
    // Becomes the chat's title (trimmed) when the chat has none yet.
    std::optional<std::string> conversationTitleCandidate{};
};

struct AiChatMessageUpdate {
    std::int64_t messageId = 0;
    std::string content{};
    std::string status{};
    // Written only when given; an absent one keeps the stored value.
    std::optional<std::string> providerStateJson{};
    std::optional<std::string> reasoningJson{};
    std::optional<std::string> cardsJson{};
    // Always written: a count not given becomes NULL.
    std::optional<std::int64_t> readTokenCount{};
    std::optional<std::int64_t> readDurationMs{};
    std::optional<std::int64_t> generatedTokenCount{};
    std::optional<std::int64_t> generationDurationMs{};
    // Also marks the message's chat active (touchAiChat) after the update.
    bool touchConversation = false;
};

// The message with that id, deleted or not.
std::optional<AiChatMessage> getAiChatMessageById(Session& session, const AppDatabase& db,
                                                  std::int64_t id);
Task<std::optional<AiChatMessage>> getAiChatMessageById(AppDatabase& db, std::int64_t id);

// Creates or revives the chat, inserts the message and touches the chat, in one transaction
// (an error undoes all of it and reaches the caller). Returns the new message's id.
Task<std::int64_t> insertAiChatMessage(AppDatabase& db, NewAiChatMessage message);

// Writes content, status, the four counts and the given JSON columns of an existing message.
// A message that does not exist is a silent no-op.
Task<void> updateAiChatMessage(AppDatabase& db, AiChatMessageUpdate update);
// The same inside a caller's transaction.
void updateAiChatMessage(Session& session, const AppDatabase& db,
                         const AiChatMessageUpdate& update);

}  // namespace kestrova::db
