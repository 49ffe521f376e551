#include "features/ai/chat/services/ai_chat_draft_attachment.h"

#include "core/time/date_time.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"

namespace kestrova::ai {

Task<void> appendDraftAttachment(db::AppDatabase& database, std::int64_t messageId,
                                 std::string title, std::string text) {
    auto pending = db::getAiChatMessageById(database, messageId);
    const auto message = co_await std::move(pending);
    if (!message) {
        co_return;
    }
    AiAttachmentColumn column = decodeAttachmentColumn(message->attachmentsJson);
    AiIngestedAttachment draft;
    draft.id = "draft-" + std::to_string(DateTime::nowUtc().epochMicros) + "-" +
               std::to_string(column.attachments.size());
    draft.label = std::move(title);
    draft.content = std::move(text);
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    column.attachments.push_back(std::move(draft));
    auto pending1 = db::updateAiChatMessageAttachments(
        database, encodeAttachmentList(column.attachments, column.undecoded), messageId);
    co_await std::move(pending1);
}

}  // namespace kestrova::ai
