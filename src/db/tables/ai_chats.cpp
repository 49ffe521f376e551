/*
 * Keeps one header row in step with a conversation: look the row up by conversation id, then
 * insert it, update it or leave it alone. The Session overloads do the work inside a caller's
 * session and take a ready WriteStamp, so several writes can share one time and device id. The
 * Task overloads wrap them in db.run and make the stamp there. touchAiChat falls back on
 * ensureAiChat when the row is missing.
 */
#include "db/tables/ai_chats.h"

#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/session.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::db {
namespace {

// The trimmed candidate, or nullopt when there is none or nothing is left of it.
std::optional<std::string> trimmedCandidate(const std::optional<std::string>& candidate) {
    if (!candidate) {
        return std::nullopt;
    }
    // A view into the candidate, so it is copied into a new string before it is returned.
    const std::string_view trimmed = text::trim(*candidate);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

// NULL, empty and whitespace-only titles count alike as no title, so a candidate may replace any
// of them but never a title with text in it.
bool hasBlankTitle(const AiChat& chat) {
    return !chat.title || text::trim(*chat.title).empty();
}

// Needs an open session because the device id is looked up through it.
WriteStamp stampNow(Session& s, const AppDatabase& db) {
    return {DateTime::nowUtc(), deviceId(s, db)};
}

}  // namespace

// Deleted rows are not filtered out: ensureAiChat has to find one to revive it instead of
// inserting a second row for the same conversation.
std::optional<AiChat> getAiChatByConversationId(Session& session, const AppDatabase& db,
                                                const std::string& conversationId) {
    const AiChatsTable& chats = db.aiChats();
    return session.selectSingleOrNull(chats,
                                      {.where = chats.conversationId.equals(conversationId)});
}

AiChat ensureAiChat(Session& session, const AppDatabase& db, const std::string& conversationId,
                    const std::optional<std::string>& titleCandidate, const WriteStamp& stamp) {
    const AiChatsTable& chats = db.aiChats();
    const std::optional<std::string> candidate = trimmedCandidate(titleCandidate);
    const std::optional<AiChat> existing = getAiChatByConversationId(session, db, conversationId);
    if (!existing) {
        // A new row starts at version 1 with both times equal to the stamp. It gets its own sync
        // id here, apart from the local id that the insert returns.
        const std::int64_t id = session.insert(
            chats,
            AiChatsCompanion::insert(conversationId, {.title = candidate,
                                                      .pinnedAt = std::nullopt,
                                                      .archived = false,
                                                      .createdAt = stamp.now,
                                                      .updatedAt = stamp.now,
                                                      .syncId = AppDatabase::generateUuid(),
                                                      .deleted = false,
                                                      .version = std::int64_t{1},
                                                      .lastWriterDeviceId = stamp.deviceId}));
        // Read back so that the caller gets the row as stored, with its id.
        return session.selectSingle(chats, {.where = chats.id.equals(id)});
    }
    // A candidate never overwrites a title: with "Trip" stored and "Plan" offered this is false,
    // with "  " stored it is true.
    const bool needsTitle = hasBlankTitle(*existing) && candidate.has_value();
    // Being archived is no reason to write, so a live archived chat that has a title comes back
    // still archived.
    if (!existing->deleted && !needsTitle) {
        return *existing;
    }
    // Once there is a write, for a revival or for a title alone, it also takes the chat out of the
    // archive.
    AiChatsCompanion changes{.archived = false, .deleted = false};
    if (needsTitle) {
        changes.title = candidate;
    }
    session.update(chats, withUpdateBookkeeping(changes.toColumnMap(), stamp),
                   chats.id.equals(existing->id));
    // The row is read again to include the bookkeeping columns. If that finds nothing, the caller
    // gets the row as it was before the update.
    return session.selectSingleOrNull(chats, {.where = chats.id.equals(existing->id)})
        .value_or(*existing);
}

void touchAiChat(Session& session, const AppDatabase& db, const std::string& conversationId,
                 const std::optional<std::string>& titleCandidate, const WriteStamp& stamp) {
    const AiChatsTable& chats = db.aiChats();
    const std::optional<AiChat> existing = getAiChatByConversationId(session, db, conversationId);
    if (!existing) {
        // The new row already is unarchived and carries the stamp and the title, so no update
        // follows.
        ensureAiChat(session, db, conversationId, titleCandidate, stamp);
        return;
    }
    // Written even when the chat is already unarchived, since the bookkeeping is what marks the
    // activity. Leaving `deleted` out means a touch does not revive a deleted chat; ensureAiChat
    // does that.
    AiChatsCompanion changes{.archived = false};
    const std::optional<std::string> candidate = trimmedCandidate(titleCandidate);
    if (candidate && hasBlankTitle(*existing)) {
        changes.title = candidate;
    }
    session.update(chats, withUpdateBookkeeping(changes.toColumnMap(), stamp),
                   chats.id.equals(existing->id));
}

Task<std::optional<AiChat>> getAiChatByConversationId(AppDatabase& db, std::string conversationId) {
    return db.run([&db, conversationId = std::move(conversationId)](Session& s) {
        return getAiChatByConversationId(s, db, conversationId);
    });
}

Task<AiChat> ensureAiChat(AppDatabase& db, std::string conversationId,
                          std::optional<std::string> titleCandidate) {
    // The strings are moved into the closure because it can run after this call has returned,
    // while `db` is held by reference.
    return db.run([&db, conversationId = std::move(conversationId),
                   titleCandidate = std::move(titleCandidate)](Session& s) {
        return ensureAiChat(s, db, conversationId, titleCandidate, stampNow(s, db));
    });
}

Task<void> touchAiChat(AppDatabase& db, std::string conversationId,
                       std::optional<std::string> titleCandidate) {
    return db.run([&db, conversationId = std::move(conversationId),
                   titleCandidate = std::move(titleCandidate)](Session& s) {
        touchAiChat(s, db, conversationId, titleCandidate, stampNow(s, db));
    });
}

}  // namespace kestrova::db
