/*
 * Builds the list of earlier messages that goes to the model with a new request. Stored rows are
 * filtered by role and status and given their images, their citations are localized by the
 * database layer, and the result is trimmed against the request text. The usefulness test runs
 * twice, once on the rows and again on what the localizing step returns. No state is kept between
 * calls.
 */
#include "features/ai/chat/services/ai_chat_turn_history.h"

#include "db/app_database.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/chat_citation_rewrite.h"

namespace kestrova::ai {

// Filtering comes before the check of the last message, so an empty reply stored after the request
// does not hide it.
std::vector<LocalAiChatMessage> AiConversationHistory::forTurn(
    const std::string& requestText, std::vector<LocalAiChatMessage> messages) {
    std::vector<LocalAiChatMessage> useful;
    useful.reserve(messages.size());
    for (LocalAiChatMessage& message : messages) {
        if (isUseful(message)) {
            useful.push_back(std::move(message));
        }
    }
    // Removes at most one message, and only from the end. With user "hi", assistant "hello", user
    // "hi" and the request "hi", the first two remain; an earlier equal question is real history.
    if (!useful.empty() && useful.back().role == "user" && useful.back().content == requestText) {
        useful.pop_back();
    }
    return useful;
}

std::vector<LocalAiChatMessage> historyMessagesFromRows(const std::vector<db::AiChatMessage>& rows,
                                                        const AttachmentsOf& attachmentsOf) {
    std::vector<LocalAiChatMessage> messages;
    for (const db::AiChatMessage& row : rows) {
        if ((row.role != "user" && row.role != "assistant") || row.status != "complete") {
            continue;
        }
        LocalAiChatMessage message{.role = row.role,
                                   .content = row.content,
                                   .providerStateJson = row.providerStateJson,
                                   .images = {}};
        // An empty std::function throws when called, so without a source of attachments the images
        // stay empty.
        if (attachmentsOf) {
            message.images = attachmentImageInputs(attachmentsOf(row));
        }
        // Tested after the images are filled in: a row with no text but with an image is kept.
        if (AiConversationHistory::isUseful(message)) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

// The id, the request text and the callback are taken by value so that they live in the coroutine
// across its awaits.
Task<std::vector<LocalAiChatMessage>> loadTurnHistory(db::AppDatabase& db,
                                                      std::string conversationId,
                                                      std::string requestText,
                                                      AttachmentsOf attachmentsOf) {
    Task<std::vector<db::AiChatMessage>> read =
        db::watchAiChatMessages(db, std::move(conversationId), 0).first();
    const std::vector<db::AiChatMessage> rows = co_await std::move(read);
    Task<std::vector<LocalAiChatMessage>> localized =
        db::localizeHistoryCitations(db, historyMessagesFromRows(rows, attachmentsOf));
    std::vector<LocalAiChatMessage> messages = co_await std::move(localized);
    co_return AiConversationHistory::forTurn(requestText, std::move(messages));
}

}  // namespace kestrova::ai
