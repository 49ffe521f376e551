/*
 * Stores an assistant reply as a row of the app database while it is being written.
 * insertStreaming creates the empty row and yields the id that the read, snapshot and draft calls
 * take; update and saveCheckpoint get theirs inside the update value. Each method first copies the
 * shared database pointer into its own coroutine frame, so the database outlives the await even if
 * this object is destroyed meanwhile.
 */
#include "features/ai/chat/services/ai_chat_reply_rows.h"

#include "db/app_database.h"
#include "db/query/session.h"
#include "db/tables/ai_chat_edits.h"
#include "features/ai/chat/services/ai_chat_draft_attachment.h"

namespace kestrova::ai {

Task<std::int64_t> AiDatabaseReplyRows::insertStreaming(std::string conversationId) {
    const auto database = database_;
    auto pending = db::insertAiChatMessage(*database, {.conversationId = conversationId,
                                                       .role = "assistant",
                                                       .content = "",
                                                       .status = "streaming"});
    co_return co_await std::move(pending);
}

Task<void> AiDatabaseReplyRows::update(db::AiChatMessageUpdate update) {
    const auto database = database_;
    auto pending1 = db::updateAiChatMessage(*database, std::move(update));
    co_await std::move(pending1);
}

// A row that no longer exists gives none, which differs from a row whose content is still empty.
Task<std::optional<AiChatReplyRows::Row>> AiDatabaseReplyRows::read(std::int64_t id) {
    const auto database = database_;
    auto pending2 = db::getAiChatMessageById(*database, id);
    const auto message = co_await std::move(pending2);
    if (!message) {
        co_return std::nullopt;
    }
    co_return Row{message->content};
}

// Writes the whole text so far, not an addition, and sets the status back to streaming each time.
// Call it only before the reply's final update, or the finished row would read as streaming again.
// An unknown id changes no row.
Task<void> AiDatabaseReplyRows::persistStreamingText(std::int64_t id, std::string text) {
    const auto database = database_;
    // Content and status alone: a streaming snapshot is no edit to sync or date.
    auto pending3 = database->run([id, text = std::move(text)](db::Session& s) {
        s.runUpdate("UPDATE ai_chat_messages SET content = ?, status = 'streaming' WHERE id = ?",
                    {db::SqlValue(text), db::SqlValue(id)});
    });
    co_await std::move(pending3);
}

Task<void> AiDatabaseReplyRows::appendDraft(std::int64_t id, std::string title, std::string text) {
    const auto database = database_;
    // The draft's own form: a fresh UUID, the title trimmed, the body's line ends normalised.
    const AiDraftService drafts(nullptr, [] { return db::AppDatabase::generateUuid(); });
    auto pending4 = recordDraftAttachment(*database, id, drafts.createDraft(text, title));
    co_await std::move(pending4);
}

// Hands the reply's update to the store as a hook, so the row and the checkpoint change together
// instead of in two separate writes. Without a reply the hook stays empty and the checkpoint is
// saved alone.
Task<void> AiDatabaseReplyRows::saveCheckpoint(AiTurnCheckpointStore& store,
                                               AiTurnCheckpoint checkpoint,
                                               std::vector<AiTurnJournalEvent> events,
                                               std::vector<AiTurnOperationReceipt> receipts,
                                               std::string leaseOwner,
                                               std::optional<db::AiChatMessageUpdate> reply) {
    const auto database = database_;
    AiCheckpointSaveHook hook;
    if (reply) {
        hook = [database, update = std::move(*reply)](db::Session& s) {
            // Uses the session the save passes in; awaiting the class's own update here would be a
            // separate write.
            db::updateAiChatMessage(s, *database, update);
        };
    }
    auto pending5 = store.save(std::move(checkpoint), std::move(events), std::move(receipts),
                               std::move(leaseOwner), std::move(hook));
    co_await std::move(pending5);
}

}  // namespace kestrova::ai
