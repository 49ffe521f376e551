// The conversation history handed to a new turn: the finished user and assistant messages of
// the stored rows, with their images, their provider state and, in replies, note citations by
// local id (the ids the model's tools understand); the request just stored is sent apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/gen/ai_chat_messages.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

struct AiConversationHistory {
    static bool isUseful(const LocalAiChatMessage& message) {
        return !message.content.empty() || !message.images.empty();
    }
    // Useful messages only, without a last user message equal to the request.
    static std::vector<LocalAiChatMessage> forTurn(const std::string& requestText,
                                                   std::vector<LocalAiChatMessage> messages);
};

using AttachmentsOf = std::function<std::vector<AiIngestedAttachment>(const db::AiChatMessage&)>;

// The "complete" user and assistant rows as runtime messages, useless ones left out.
std::vector<LocalAiChatMessage> historyMessagesFromRows(const std::vector<db::AiChatMessage>& rows,
                                                        const AttachmentsOf& attachmentsOf);

// Reads every stored row of the conversation; `db` must outlive the task.
Task<std::vector<LocalAiChatMessage>> loadTurnHistory(db::AppDatabase& db,
                                                      std::string conversationId,
                                                      std::string requestText,
                                                      AttachmentsOf attachmentsOf);

}  // namespace kestrova::ai
