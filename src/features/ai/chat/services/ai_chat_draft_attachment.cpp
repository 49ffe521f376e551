/*
 * Stores a proposed note on its chat message by reading the row, changing the decoded attachment
 * list and writing the whole list back. Recording a draft again under the same id therefore
 * replaces its earlier text.
 */
#include "features/ai/chat/services/ai_chat_draft_attachment.h"

#include <algorithm>

#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"

namespace kestrova::ai {

Task<void> recordDraftAttachment(db::AppDatabase& database, std::int64_t messageId,
                                 AiNoteDraft draft) {
    auto pending = db::getAiChatMessageById(database, messageId);
    const auto message = co_await std::move(pending);
    if (!message) {
        co_return;
    }
    AiAttachmentColumn column = decodeAttachmentColumn(message->attachmentsJson);
    // Has to run before the moves below, since draft.id no longer holds a dependable value once it
    // has been moved into the attachment.
    std::erase_if(column.attachments,
                  [&](const AiIngestedAttachment& a) { return a.id == draft.id; });
    AiIngestedAttachment attachment;
    attachment.id = std::move(draft.id);
    attachment.label = std::move(draft.title);
    attachment.content = std::move(draft.markdown);
    attachment.riverId = draft.riverId;
    attachment.kind = AiIngestedAttachmentKind::thoughtDraft;
    column.attachments.push_back(std::move(attachment));
    // The undecoded elements go back into the encoder because this update replaces the stored
    // list.
    auto pending1 = db::updateAiChatMessageAttachments(
        database, encodeAttachmentList(column.attachments, column.undecoded), messageId);
    co_await std::move(pending1);
}

}  // namespace kestrova::ai
