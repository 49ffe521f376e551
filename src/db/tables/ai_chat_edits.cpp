/*
 * Applies changes to stored conversations and messages, each as a job given to db.run or
 * db.transaction that owns its arguments and refers to db. Chat edits load the row through
 * liveChat and return early when it is missing, deleted or already as wanted, so a no-op does not
 * raise the version or claim this device as last writer. Writes that belong together share one
 * WriteStamp and thus the same time and device. Deleting keeps chats and messages as tombstones
 * but physically removes the turn rows.
 */
#include "db/tables/ai_chat_edits.h"

#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/session.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "db/tables/sync_metadata.h"
#include "db/tables/synced_row_write.h"

namespace kestrova::db {
namespace {

WriteStamp stampNow(Session& s, const AppDatabase& db) {
    return {DateTime::nowUtc(), deviceId(s, db)};
}

// Keeps a missing title apart from a blank one: nullopt stays nullopt, while "  " becomes an empty
// string. An expected title of nullopt therefore does not match a stored blank title.
std::optional<std::string> trimmedTitle(const std::optional<std::string>& title) {
    if (!title) {
        return std::nullopt;
    }
    return std::string(text::trim(*title));
}

std::optional<AiChat> liveChat(Session& s, const AppDatabase& db, const std::string& id) {
    std::optional<AiChat> chat = getAiChatByConversationId(s, db, id);
    if (chat && chat->deleted) {
        return std::nullopt;
    }
    return chat;
}

void updateChat(Session& s, const AppDatabase& db, std::int64_t chatId,
                const AiChatsCompanion& changes, const WriteStamp& stamp) {
    const AiChatsTable& chats = db.aiChats();
    s.update(chats, withUpdateBookkeeping(changes.toColumnMap(), stamp), chats.id.equals(chatId));
}

// Tombstones every live message of the conversation that `after` selects (all when empty).
void tombstoneMessages(Session& s, const AppDatabase& db, const std::string& conversationId,
                       const std::optional<Expression>& after, const WriteStamp& stamp) {
    const AiChatMessagesTable& messages = db.aiChatMessages();
    // Messages that are already tombstones are left out, so an earlier deletion keeps its own
    // time, version and writer.
    Expression where =
        messages.conversationId.equals(conversationId) && messages.deleted.equals(false);
    if (after) {
        where = where && *after;
    }
    AiChatMessagesCompanion tombstone{.deleted = true};
    s.update(messages, withUpdateBookkeeping(tombstone.toColumnMap(), stamp), where);
}

// Expects the caller to hold a transaction: the one deleteAiTurnState opens covers just its own
// deletes, not the two updates that follow.
void deleteChat(Session& s, const AppDatabase& db, const AiChat& chat, const WriteStamp& stamp) {
    deleteAiTurnState(s, chat.conversationId);
    updateChat(s, db, chat.id, AiChatsCompanion{.archived = false, .deleted = true}, stamp);
    tombstoneMessages(s, db, chat.conversationId, std::nullopt, stamp);
}

}  // namespace

Task<void> updateAiChatMessageAttachments(AppDatabase& db, std::string attachmentsJson,
                                          std::int64_t messageId) {
    return db.run([&db, attachmentsJson = std::move(attachmentsJson), messageId](Session& s) {
        if (!getAiChatMessageById(s, db, messageId)) {
            return;
        }
        const AiChatMessagesTable& messages = db.aiChatMessages();
        AiChatMessagesCompanion changes{.attachmentsJson = attachmentsJson};
        s.update(messages, withUpdateBookkeeping(changes.toColumnMap(), stampNow(s, db)),
                 messages.id.equals(messageId));
    });
}

Task<bool> replaceAiChatTitleIfUnchanged(AppDatabase& db, std::string conversationId,
                                         std::optional<std::string> expectedTitle,
                                         std::string newTitle) {
    // The title is compared and written in the same transaction, so a rename cannot slip in
    // between and be overwritten.
    return db.transaction([&db, conversationId = std::move(conversationId),
                           expectedTitle = std::move(expectedTitle),
                           newTitle = std::move(newTitle)](Session& s) {
        const std::string wanted(text::trim(newTitle));
        const std::optional<AiChat> chat = liveChat(s, db, conversationId);
        if (!chat || wanted.empty()) {
            return false;
        }
        const std::optional<std::string> current = trimmedTitle(chat->title);
        // With " Trip " stored and "Trip" expected, the new title "Rome " is written as "Rome". If
        // the user has meanwhile renamed the chat to "Italy", the comparison fails and that title
        // stays.
        if (current != trimmedTitle(expectedTitle) || current == wanted) {
            return false;
        }
        updateChat(s, db, chat->id, AiChatsCompanion{.title = wanted}, stampNow(s, db));
        return true;
    });
}

Task<void> renameAiChat(AppDatabase& db, std::string conversationId, std::string title) {
    return db.run(
        [&db, conversationId = std::move(conversationId), title = std::move(title)](Session& s) {
            const std::string wanted(text::trim(title));
            const std::optional<AiChat> chat = liveChat(s, db, conversationId);
            // An absent title never equals the wanted text, so an untitled chat does get written.
            // Renaming " Trip " to "Trip" writes nothing, and the stored spaces remain.
            if (!chat || wanted.empty() || trimmedTitle(chat->title) == wanted) {
                return;
            }
            updateChat(s, db, chat->id, AiChatsCompanion{.title = wanted}, stampNow(s, db));
        });
}

Task<void> setAiChatPinned(AppDatabase& db, std::string conversationId, bool pinned) {
    return db.run([&db, conversationId = std::move(conversationId), pinned](Session& s) {
        const std::optional<AiChat> chat = liveChat(s, db, conversationId);
        // Pinning a chat that is already pinned stops here and so keeps its original pin time.
        if (!chat || chat->pinnedAt.has_value() == pinned) {
            return;
        }
        // Taken once, so that the pin time and the row's update time are the same instant.
        const WriteStamp stamp = stampNow(s, db);
        AiChatsCompanion changes;
        changes.pinnedAt = pinned ? std::optional<DateTime>(stamp.now) : std::nullopt;
        updateChat(s, db, chat->id, changes, stamp);
    });
}

Task<void> setAiChatArchived(AppDatabase& db, bool archived, std::string conversationId) {
    return db.run([&db, conversationId = std::move(conversationId), archived](Session& s) {
        const std::optional<AiChat> chat = liveChat(s, db, conversationId);
        if (!chat || chat->archived == archived) {
            return;
        }
        updateChat(s, db, chat->id, AiChatsCompanion{.archived = archived}, stampNow(s, db));
    });
}

Task<void> markAiChatSensitive(AppDatabase& db, std::string conversationId) {
    return db.run([&db, conversationId = std::move(conversationId)](Session& s) {
        const std::optional<AiChat> chat = liveChat(s, db, conversationId);
        // A repeated call leaves the row alone, so the mark is recorded as one change however
        // often it is requested.
        if (!chat || chat->isSensitive) {
            return;
        }
        updateChat(s, db, chat->id, AiChatsCompanion{.isSensitive = true}, stampNow(s, db));
    });
}

void deleteAiTurnState(Session& session, const std::string& conversationId) {
    // The three deletes succeed or fail together. The call may also be nested in a transaction
    // that is already open, as deleteChat does.
    session.transaction([&](Session& s) {
        for (const char* table :
             {"ai_turn_journal", "ai_turn_operation_receipts", "ai_turn_checkpoints"}) {
            // A table name cannot be a bound parameter, so it is joined in from the fixed list
            // above, while the conversation id is bound.
            s.runUpdate(std::string("DELETE FROM ") + table + " WHERE conversation_id = ?",
                        {SqlValue(conversationId)});
        }
    });
}

Task<void> deleteAiTurnState(AppDatabase& db, std::string conversationId) {
    return db.run([conversationId = std::move(conversationId)](Session& s) {
        deleteAiTurnState(s, conversationId);
    });
}

Task<void> deleteAiConversation(AppDatabase& db, std::string conversationId) {
    return db.run([&db, conversationId = std::move(conversationId)](Session& s) {
        const std::optional<AiChat> chat = liveChat(s, db, conversationId);
        // Turn rows are keyed by conversation id and can be cleared without a live chat row, so
        // leftovers go even when there is nothing to tombstone.
        if (!chat) {
            deleteAiTurnState(s, conversationId);
            return;
        }
        const WriteStamp stamp = stampNow(s, db);
        s.transaction([&](Session& tx) { deleteChat(tx, db, *chat, stamp); });
    });
}

Task<std::int64_t> deleteArchivedAiChats(AppDatabase& db, bool includeSensitive) {
    return db.run([&db, includeSensitive](Session& s) {
        const WriteStamp stamp = stampNow(s, db);
        return s.transaction([&](Session& tx) {
            const AiChatsTable& chats = db.aiChats();
            Expression where = chats.deleted.equals(false) && chats.archived.equals(true);
            if (!includeSensitive) {
                where = where && chats.isSensitive.equals(false);
            }
            // The matching chats are read in full before the first delete, because deleteChat
            // changes both columns this filter tests.
            const std::vector<AiChat> archived = tx.select(chats, {.where = where});
            for (const AiChat& chat : archived) {
                deleteChat(tx, db, chat, stamp);
            }
            // Counts chats, not their messages, and is 0 when nothing matched.
            return static_cast<std::int64_t>(archived.size());
        });
    });
}

Task<std::optional<AiChatMessage>> restartAiChatFromUserMessage(
    AppDatabase& db, std::string conversationId, std::optional<std::string> editedContent,
    std::int64_t messageId) {
    return db.run([&db, conversationId = std::move(conversationId),
                   editedContent = std::move(editedContent),
                   messageId](Session& s) -> std::optional<AiChatMessage> {
        const std::string device = deviceId(s, db);
        return s.transaction([&](Session& tx) -> std::optional<AiChatMessage> {
            const std::optional<AiChatMessage> message = getAiChatMessageById(tx, db, messageId);
            // The message id alone is not enough: the message must belong to the conversation
            // passed in, or the tombstoning below would act on a different conversation than the
            // one restarted.
            if (!message || message->deleted || message->role != "user" ||
                message->conversationId != conversationId || !liveChat(tx, db, conversationId)) {
                return std::nullopt;
            }
            // No edit means a retry, which keeps the stored text as it is, untrimmed. An edit of
            // only spaces becomes empty and passes the next check only if the message has
            // attachments.
            const std::string content =
                editedContent ? std::string(text::trim(*editedContent)) : message->content;
            if (content.empty() && message->attachmentsJson == "[]") {
                return std::nullopt;
            }
            const WriteStamp stamp{DateTime::nowUtc(), device};
            const AiChatMessagesTable& messages = db.aiChatMessages();
            // Orders messages by creation time, then by id for equal times. For question 7 created
            // at 10:00, message 8 at 10:00 and message 5 at 10:01 are later, but message 6 at
            // 10:00 is not. The question itself never matches, so it survives.
            const Expression later = messages.createdAt.greaterThan(message->createdAt) ||
                                     (messages.createdAt.equals(message->createdAt) &&
                                      messages.id.greaterThan(messageId));
            tombstoneMessages(tx, db, conversationId, later, stamp);
            // A retry skips this write, so the question keeps its version and status.
            if (editedContent) {
                AiChatMessagesCompanion changes{.content = content, .status = "complete"};
                tx.update(messages, withUpdateBookkeeping(changes.toColumnMap(), stamp),
                          messages.id.equals(messageId));
            }
            touchAiChat(tx, db, conversationId, std::nullopt, stamp);
            // Read again inside the transaction, since the copy loaded above lacks the new content
            // and bookkeeping.
            return getAiChatMessageById(tx, db, messageId);
        });
    });
}

}  // namespace kestrova::db
