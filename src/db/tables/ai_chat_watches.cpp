/*
 * Turns queries over `ai_chats` and `ai_chat_messages` into streams that leave out deleted rows.
 * The list and message streams pass their results straight on, while the status and cost streams
 * end in Changed, because a write to the watched table can rerun them without altering their
 * answer. Both chat lists come from watchChats and differ in the archived flag alone.
 */
#include "db/tables/ai_chat_watches.h"

#include <algorithm>

#include "db/app_database.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

// Lets a value through only when it differs from the one before. Each listener gets its own
// copy of the predicate, so each compares with what it last received.
template <typename T>
struct Changed {
    // Empty until the first value, so that one passes, even a nullopt status: it fills this outer
    // optional with an empty inner one. It is mutable because the const call operator has to
    // remember what it let through.
    mutable std::optional<T> last;
    bool operator()(const T& value) const {
        if (last && *last == value) {
            return false;
        }
        last = value;
        return true;
    }
};

// The id breaks ties between equal times. The limit cuts after sorting, so pinned chats take their
// places first and, beyond 200, the unpinned ones updated longest ago drop out.
Stream<std::vector<AiChat>> watchChats(AppDatabase& db, bool archived, bool includeSensitive) {
    const AiChatsTable& chats = db.aiChats();
    Expression where = chats.deleted.equals(false) && chats.archived.equals(archived);
    if (!includeSensitive) {
        where = where && chats.isSensitive.equals(false);
    }
    // SQLite sorts NULL last in descending order: pinned chats come first.
    return db.watch(chats,
                    {.where = std::move(where),
                     .orderBy = {chats.pinnedAt.desc(), chats.updatedAt.desc(), chats.id.desc()},
                     .limit = 200});
}

}  // namespace

Stream<std::vector<AiChatMessage>> watchAiChatMessages(AppDatabase& db, std::string conversationId,
                                                       std::int64_t limit) {
    const AiChatMessagesTable& messages = db.aiChatMessages();
    const Expression where =
        messages.conversationId.equals(conversationId) && messages.deleted.equals(false);
    if (limit <= 0) {
        return db.watch(messages,
                        {.where = where, .orderBy = {messages.createdAt.asc(), messages.id.asc()}});
    }
    // The newest `limit` rows, read newest first and turned back into time order.
    return db
        .watch(messages, {.where = where,
                          .orderBy = {messages.createdAt.desc(), messages.id.desc()},
                          .limit = limit})
        .map([](std::vector<AiChatMessage> rows) {
            // With messages 1 to 5 and a limit of 2 the query yields 5, 4 and the reversal gives
            // 4, 5. Sorting ascending under the same limit would have kept 1 and 2.
            std::reverse(rows.begin(), rows.end());
            return rows;
        });
}

Stream<std::optional<AiAssistantStatus>> watchLatestAssistantStatus(AppDatabase& db,
                                                                    std::string conversationId) {
    return db
        .watchCustom(
            "SELECT id, status FROM ai_chat_messages WHERE conversation_id = ? AND role = "
            "'assistant' AND deleted = 0 ORDER BY created_at DESC, id DESC LIMIT 1",
            {SqlValue(std::move(conversationId))}, {"ai_chat_messages"})
        .map([](const std::vector<ResultRow>& rows) -> std::optional<AiAssistantStatus> {
            if (rows.empty()) {
                return std::nullopt;
            }
            // Id and status are compared together: new content for reply 7 while it stays
            // "streaming" emits nothing, but a newer reply 8 with that same status does.
            return AiAssistantStatus{rows.front().read<std::int64_t>("id"),
                                     rows.front().read<std::string>("status")};
        })
        .where(Changed<std::optional<AiAssistantStatus>>{});
}

Stream<std::vector<AiChat>> watchActiveAiChats(AppDatabase& db, bool includeSensitive) {
    return watchChats(db, false, includeSensitive);
}

Stream<std::vector<AiChat>> watchArchivedAiChats(AppDatabase& db, bool includeSensitive) {
    return watchChats(db, true, includeSensitive);
}

Stream<std::int64_t> watchConversationCloudCost(AppDatabase& db, std::string conversationId) {
    return db
        .watchCustom(
            "SELECT SUM(cloud_cost_nanousd) AS total FROM ai_chat_messages "
            "WHERE conversation_id = ? AND deleted = 0",
            {SqlValue(std::move(conversationId))}, {"ai_chat_messages"})
        .map([](const std::vector<ResultRow>& rows) {
            // SUM over no rows still yields one row, holding NULL, so the value is read as
            // nullable and becomes 0.
            return rows.empty() ? std::int64_t{0}
                                : rows.front().readNullable<std::int64_t>("total").value_or(0);
        })
        .where(Changed<std::int64_t>{});
}

}  // namespace kestrova::db
