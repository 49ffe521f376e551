/*
 * Reads, inserts and updates chat messages and keeps the parent conversation in step through
 * ensureAiChat and touchAiChat. The overloads that take a Session do the work directly, so other
 * table code can call them inside a job or transaction of its own. Those returning a Task queue
 * the same work through db.run. One WriteStamp serves the message and its chat, so both carry the
 * same time and writer.
 */
#include "db/tables/ai_chat_messages.h"

#include "db/app_database.h"
#include "db/query/session.h"
#include "db/tables/ai_chats.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/synced_row_write.h"

namespace kestrova::db {

std::optional<AiChatMessage> getAiChatMessageById(Session& session, const AppDatabase& db,
                                                  std::int64_t id) {
    const AiChatMessagesTable& messages = db.aiChatMessages();
    // Tombstoned messages are returned as well, so a caller that needs a live one must test
    // deleted itself, as restartAiChatFromUserMessage does.
    return session.selectSingleOrNull(messages, {.where = messages.id.equals(id)});
}

Task<std::optional<AiChatMessage>> getAiChatMessageById(AppDatabase& db, std::int64_t id) {
    return db.run([&db, id](Session& s) { return getAiChatMessageById(s, db, id); });
}

Task<std::int64_t> insertAiChatMessage(AppDatabase& db, NewAiChatMessage message) {
    return db.run([&db, message = std::move(message)](Session& s) {
        const WriteStamp stamp{DateTime::nowUtc(), deviceId(s, db)};
        // If the insert fails, the rollback also undoes a chat that ensureAiChat has just created,
        // so no empty conversation is left behind.
        return s.transaction([&](Session& tx) {
            // Comes before the insert so that the conversation is there when its first message
            // arrives.
            ensureAiChat(tx, db, message.conversationId, message.conversationTitleCandidate, stamp);
            // A new row starts at version 1 with equal creation and update times and a fresh sync
            // id. The token counts and durations start empty, and updateAiChatMessage can fill
            // them in later.
            const std::int64_t id = tx.insert(
                db.aiChatMessages(),
                AiChatMessagesCompanion::insert(message.role, message.content,
                                                {.conversationId = message.conversationId,
                                                 .attachmentsJson = message.attachmentsJson,
                                                 .providerStateJson = std::nullopt,
                                                 .status = message.status,
                                                 .readTokenCount = std::nullopt,
                                                 .readDurationMs = std::nullopt,
                                                 .generatedTokenCount = std::nullopt,
                                                 .generationDurationMs = std::nullopt,
                                                 .createdAt = stamp.now,
                                                 .updatedAt = stamp.now,
                                                 .syncId = AppDatabase::generateUuid(),
                                                 .deleted = false,
                                                 .version = std::int64_t{1},
                                                 .lastWriterDeviceId = stamp.deviceId}));
            touchAiChat(tx, db, message.conversationId, message.conversationTitleCandidate, stamp);
            return id;
        });
    });
}

void updateAiChatMessage(Session& s, const AppDatabase& db, const AiChatMessageUpdate& update) {
    // A missing message ends the call quietly. The stored row is also needed further down, because
    // the update names the message but the chat to touch comes from the row.
    const std::optional<AiChatMessage> stored = getAiChatMessageById(s, db, update.messageId);
    if (!stored) {
        return;
    }
    const WriteStamp stamp{DateTime::nowUtc(), deviceId(s, db)};
    // These six columns are taken from the update as given, so the caller passes the whole
    // content, not just an added piece. The three JSON columns below are set only when the update
    // carries them, and otherwise keep their stored values.
    AiChatMessagesCompanion changes{.content = update.content,
                                    .status = update.status,
                                    .readTokenCount = update.readTokenCount,
                                    .readDurationMs = update.readDurationMs,
                                    .generatedTokenCount = update.generatedTokenCount,
                                    .generationDurationMs = update.generationDurationMs};
    if (update.providerStateJson) {
        changes.providerStateJson = *update.providerStateJson;
    }
    if (update.reasoningJson) {
        changes.reasoningJson = *update.reasoningJson;
    }
    if (update.cardsJson) {
        changes.cardsJson = *update.cardsJson;
    }
    const AiChatMessagesTable& messages = db.aiChatMessages();
    s.update(messages, withUpdateBookkeeping(changes.toColumnMap(), stamp),
             messages.id.equals(stored->id));
    // Callers can leave the flag off to change a message without marking its conversation as
    // changed. No title candidate is passed, since an update brings none.
    if (update.touchConversation) {
        touchAiChat(s, db, stored->conversationId, std::nullopt, stamp);
    }
}

Task<void> updateAiChatMessage(AppDatabase& db, AiChatMessageUpdate update) {
    return db.run(
        [&db, update = std::move(update)](Session& s) { updateAiChatMessage(s, db, update); });
}

}  // namespace kestrova::db
