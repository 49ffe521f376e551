// The earlier-chat queries over the local database: visible messages of visible chats, bound
// values only (search terms become LIKE patterns with their wildcards escaped).
#include <algorithm>
#include <map>
#include <set>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "db/tables/thought_visibility.h"
#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/sessions/ai_session_search.h"

namespace kestrova::ai {

namespace {

// The queries splice this in as it stands, so each must alias ai_chat_messages as m. TRIM gets an
// explicit character set so that a message made up only of tabs or line breaks counts as blank
// too.
constexpr const char* kVisibleMessage =
    "m.deleted = 0 AND m.status = 'complete' AND m.role IN ('user', 'assistant') AND "
    "TRIM(m.content, ' ' || char(9, 10, 11, 12, 13)) <> ''";
// Needs ai_chats under the alias c and brings two placeholders, which must be bound in this order:
// the sensitive-access flag as 1 or 0, then the id of the current chat. With the flag at 1 the
// is_sensitive test no longer matters.
constexpr const char* kVisibleChat =
    "c.deleted = 0 AND c.archived = 0 AND (? = 1 OR c.is_sensitive = 0) AND "
    "c.conversation_id <> ?";

// A null title and a title of nothing but whitespace both come back as nullopt, so callers have
// one case for "no title".
std::optional<std::string> trimmedTitle(const db::ResultRow& row) {
    const auto title = row.readNullable<std::string>("title");
    if (!title)
        return std::nullopt;
    const auto t = text::trim(*title);
    return t.empty() ? std::nullopt : std::optional<std::string>(t);
}

// Builds the inside of an IN list: 3 gives "?, ?, ?" and 0 gives an empty string.
std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i > 0 ? ", ?" : "?";
    return out;
}

}  // namespace

// One query ranks the chats and fetches count and preview, then each chat goes through read() for
// the citation check that SQL does not make. The limit applies in the query, before that check, so
// fewer than limit summaries can come back.
Task<std::vector<AiSessionSummary>> AiDatabaseSessionSource::recent(int limit) {
    const std::string sql =
        std::string("SELECT c.conversation_id AS conversation_id, c.title AS title, ") +
        "c.updated_at AS updated_at, (SELECT COUNT(*) FROM ai_chat_messages m WHERE "
        "m.conversation_id = c.conversation_id AND " +
        kVisibleMessage +
        ") AS message_count, (SELECT m.content FROM ai_chat_messages m WHERE m.conversation_id = "
        "c.conversation_id AND " +
        kVisibleMessage +
        " AND m.role = 'user' ORDER BY m.id LIMIT 1) AS preview FROM ai_chats c WHERE " +
        kVisibleChat + " ORDER BY c.updated_at DESC LIMIT ?";
    // The copied shared_ptr lives in the coroutine frame and keeps the database alive while the
    // query is awaited.
    const auto database = database_;
    // Neither subquery has a placeholder, so the two values of kVisibleChat come first and the row
    // limit last.
    auto select = database->customSelect(sql, {std::int64_t{includeSensitive_ ? 1 : 0},
                                               currentConversationId_, std::int64_t{limit}});
    const auto rows = co_await std::move(select);
    std::vector<AiSessionSummary> out;
    for (const auto& row : rows) {
        AiSessionSummary s;
        s.sessionId = row.read<std::string>("conversation_id");
        s.messageCount = static_cast<int>(row.read<std::int64_t>("message_count"));
        if (s.messageCount < 1)
            continue;
        auto reading = read(s.sessionId);
        if (!(co_await std::move(reading)))
            continue;  // cites a sensitive note
        s.title = trimmedTitle(row);
        s.updatedAt = row.read<DateTime>("updated_at");
        // The preview is the first user message, so it is null when the chat's visible messages
        // are all from the assistant.
        s.preview = squeezeWhitespace(row.readNullable<std::string>("preview").value_or(""));
        // The length is counted in UTF-16 units, not bytes, to match what clipUnits cuts by.
        if (text::utf16Length(s.preview) > 200)
            s.preview = clipUnits(s.preview, 200) + "…";
        out.push_back(std::move(s));
    }
    co_return out;
}

// Returns the whole chat, oldest message first. An unknown id, a deleted, archived or current
// chat, one without visible messages and one withheld as sensitive all give nullopt, so a caller
// can't tell these cases apart.
Task<std::optional<AiSessionChat>> AiDatabaseSessionSource::read(std::string sessionId) {
    const std::string sql =
        std::string("SELECT m.id AS id, m.role AS role, m.content AS content, ") +
        "m.created_at AS created_at, c.title AS title FROM ai_chat_messages m JOIN ai_chats c ON "
        "c.conversation_id = m.conversation_id WHERE " +
        kVisibleMessage + " AND " + kVisibleChat + " AND c.conversation_id = ? ORDER BY m.id ASC";
    const auto database = database_;
    auto select = database->customSelect(
        sql, {std::int64_t{includeSensitive_ ? 1 : 0}, currentConversationId_, sessionId});
    const auto rows = co_await std::move(select);
    if (rows.empty())
        co_return std::nullopt;
    std::vector<std::string> contents;
    for (const auto& row : rows)
        contents.push_back(row.read<std::string>("content"));
    auto checking = citesSensitiveNotes(contents);
    if (co_await std::move(checking))
        co_return std::nullopt;
    AiSessionChat chat;
    // The join repeats the chat's title on each row, and rows is not empty here, so the first row
    // will do.
    chat.title = trimmedTitle(rows.front());
    int n = 0;
    for (const auto& row : rows) {
        // Numbers run from 1 over the visible messages only: ids 7, 9 and 12 become 1, 2 and 3.
        // Paging in sessionSearch relies on number being the index plus one.
        chat.messages.push_back({row.read<std::int64_t>("id"), ++n, row.read<std::string>("role"),
                                 row.read<std::string>("content"),
                                 row.read<DateTime>("created_at")});
    }
    co_return chat;
}

// Gathers the note keys in the texts, turns them all into local row ids, then climbs from those
// notes through insight_id looking for a sensitive one. With sensitive access the answer is false
// without a query.
Task<bool> AiDatabaseSessionSource::citesSensitiveNotes(std::vector<std::string> contents) {
    if (includeSensitive_)
        co_return false;
    // The set drops repeats, so a note cited in many messages is looked up once.
    std::set<std::string> keys;
    for (const auto& c : contents) {
        for (auto& key : db::AiThoughtLink::thoughtKeysIn(c))
            keys.insert(std::move(key));
    }
    if (keys.empty())
        co_return false;
    std::vector<std::int64_t> ids;
    std::vector<std::string> syncIds;
    // A key that parses as a local key already holds the row id; the others are treated as sync
    // ids and need a lookup first.
    for (const auto& key : keys) {
        if (const auto id = db::parseLocalThoughtKey(key))
            ids.push_back(*id);
        else
            syncIds.push_back(key);
    }
    const auto database = database_;
    // The lambda captures copies and is mutable because it appends the resolved ids to its own ids
    // vector.
    auto check = database->run([ids, syncIds](db::Session& s) mutable {
        // Sync ids of deleted notes count too: the note may be gone, its sensitivity is not.
        for (std::size_t at = 0; at < syncIds.size(); at += 500) {
            // Batches keep the number of bound values per statement bounded: 1200 keys go out as
            // 500, 500 and 200.
            const std::size_t n = std::min<std::size_t>(500, syncIds.size() - at);
            std::vector<db::SqlValue> args(syncIds.begin() + static_cast<long>(at),
                                           syncIds.begin() + static_cast<long>(at + n));
            for (const auto& row : s.select(
                     "SELECT id FROM thoughts WHERE sync_id IN (" + placeholders(n) + ")", args))
                ids.push_back(row.read<std::int64_t>("id"));
        }
        // Has to run after the loop above, since it also covers the ids that loop resolved.
        for (std::size_t at = 0; at < ids.size(); at += 500) {
            const std::size_t n = std::min<std::size_t>(500, ids.size() - at);
            std::vector<db::SqlValue> args(ids.begin() + static_cast<long>(at),
                                           ids.begin() + static_cast<long>(at + n));
            // The chain starts with the cited notes and adds the row each insight_id points to,
            // level by level. If note 5 is not sensitive but has insight_id 3, and row 3 is, the
            // chain holds both and the query hits. UNION, unlike UNION ALL, drops rows already
            // seen, so a circle of insight_id links still ends.
            const std::string sql =
                "WITH RECURSIVE chain(id, insight_id, is_sensitive, river_id) AS (\n"
                "  SELECT id, insight_id, is_sensitive, river_id FROM thoughts WHERE id IN (" +
                placeholders(n) +
                ")\n  UNION\n"
                "  SELECT p.id, p.insight_id, p.is_sensitive, p.river_id FROM thoughts p\n"
                "  JOIN chain c ON p.id = c.insight_id\n)\n"
                "SELECT 1 AS hit FROM chain WHERE is_sensitive = 1 OR (river_id IS NOT NULL AND "
                "river_id IN " +
                db::sensitiveRiverScopeSql() + ") LIMIT 1";
            if (!s.select(sql, args).empty())
                return true;
        }
        return false;
    });
    co_return co_await std::move(check);
}

// SQL finds matching messages, which are then grouped by chat, ranked and cut to limit. Only the
// chats that remain are loaded through read(), which applies the citation check and supplies
// message numbers. A chat withheld at that point is not replaced by the next in rank.
Task<std::vector<AiSessionHit>> AiDatabaseSessionSource::search(AiSessionQuery query, int limit,
                                                                std::optional<bool> newestFirst) {
    std::vector<AiSessionHit> hits;
    if (query.empty())
        co_return hits;
    // Values are appended in the order their placeholders appear in the statement: the two of
    // kVisibleChat, one pattern per term, then the row limit. A change to the statement's order
    // must be made here too.
    std::vector<db::SqlValue> args{std::int64_t{includeSensitive_ ? 1 : 0}, currentConversationId_};
    std::string condition;
    for (const auto& group : query.groups) {
        std::string terms;
        for (const auto& term : group) {
            // Terms within a group are joined by AND and groups by OR. The query "tax NOT draft OR
            // budget" gives (content LIKE tax AND content NOT LIKE draft) OR (content LIKE
            // budget), each word bound as a pattern.
            terms += std::string(terms.empty() ? "" : " AND ") + "m.content " +
                     (term.negated ? "NOT " : "") + "LIKE ? ESCAPE '\\'";
            args.emplace_back(likePattern(term.text));
        }
        condition += (condition.empty() ? "(" : " OR (") + terms + ")";
    }
    args.emplace_back(std::int64_t{kSearchRows});
    // The brackets around the condition keep its ORs from reaching past the visibility tests. Only
    // the newest kSearchRows matching messages are fetched, so ranking and match counts rest on
    // those.
    const std::string sql =
        std::string("SELECT m.id AS id, m.conversation_id AS conversation_id, m.role AS role, ") +
        "m.content AS content, m.created_at AS created_at, c.title AS title, c.updated_at AS "
        "updated_at FROM ai_chat_messages m JOIN ai_chats c ON c.conversation_id = "
        "m.conversation_id WHERE " +
        kVisibleMessage + " AND " + kVisibleChat + " AND (" + condition +
        ") ORDER BY m.id DESC LIMIT ?";
    const auto database = database_;
    auto select = database->customSelect(sql, std::move(args));
    const auto rows = co_await std::move(select);

    // The row pointers refer into the result above, which must stay alive and unchanged until the
    // hits are built.
    struct Conversation {
        std::string id;
        std::vector<const db::ResultRow*> rows;  // newest first
        DateTime updatedAt;
    };
    std::vector<Conversation> conversations;
    std::map<std::string, std::size_t> byId;
    for (const auto& row : rows) {
        const auto id = row.read<std::string>("conversation_id");
        // The map holds each chat's index in conversations. For a known chat emplace changes
        // nothing and returns the existing entry, so its row joins the earlier ones.
        auto [it, fresh] = byId.emplace(id, conversations.size());
        if (fresh)
            conversations.push_back({id, {}, row.read<DateTime>("updated_at")});
        conversations[it->second].rows.push_back(&row);
    }
    // Without a requested order, the chat with more matching messages comes first and the later
    // update breaks a tie. Chats still equal keep the order of their newest match, because the
    // sort is stable.
    std::stable_sort(conversations.begin(), conversations.end(),
                     [&](const Conversation& a, const Conversation& b) {
                         if (!newestFirst) {
                             if (a.rows.size() != b.rows.size())
                                 return a.rows.size() > b.rows.size();
                             return a.updatedAt.epochMicros > b.updatedAt.epochMicros;
                         }
                         return *newestFirst ? a.updatedAt.epochMicros > b.updatedAt.epochMicros
                                             : a.updatedAt.epochMicros < b.updatedAt.epochMicros;
                     });
    if (static_cast<int>(conversations.size()) > limit)
        conversations.resize(static_cast<std::size_t>(std::max(limit, 0)));
    for (const auto& conversation : conversations) {
        // The comparison is true only when newestFirst holds false, not when it is empty. Rows run
        // newest first, so back() is the oldest match.
        const auto* shown =
            newestFirst == false ? conversation.rows.back() : conversation.rows.front();
        auto reading = read(conversation.id);
        const auto chat = co_await std::move(reading);
        if (!chat)
            continue;
        const auto shownId = shown->read<std::int64_t>("id");
        const auto match = std::find_if(chat->messages.begin(), chat->messages.end(),
                                        [&](const auto& m) { return m.id == shownId; });
        // read() is a separate, later query, so the matched message may no longer be among the
        // visible ones.
        if (match == chat->messages.end())
            continue;
        AiSessionHit hit;
        hit.sessionId = conversation.id;
        hit.title = trimmedTitle(*shown);
        hit.updatedAt = conversation.updatedAt;
        hit.match = *match;
        // The window holds up to two messages on either side of the match. In a chat of ten, index
        // 0 gives messages 1 to 3 and index 9 gives 8 to 10.
        const auto at = match - chat->messages.begin();
        const auto from = std::max<long>(0, at - 2);
        const auto to = std::min<long>(static_cast<long>(chat->messages.size()), at + 3);
        hit.window.assign(chat->messages.begin() + from, chat->messages.begin() + to);
        hit.messageCount = static_cast<int>(chat->messages.size());
        hit.matchCount = static_cast<int>(conversation.rows.size());
        hits.push_back(std::move(hit));
    }
    co_return hits;
}

}  // namespace kestrova::ai
