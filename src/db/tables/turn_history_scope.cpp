/*
 * Settles whether a chat turn may use sensitive notes, and strips the provider state from earlier
 * replies whose cited notes may no longer be shown. For a replay it first parses the citations of
 * the replies, then resolves their sync ids in one lookup and checks the local ids in one
 * visibility call, and finally goes back over the replies. Both passes over the citations resolve
 * them through the same function, so they judge the same ids.
 */
#include "db/tables/turn_history_scope.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "core/json/json_reader.h"
#include "db/app_database.h"
#include "db/query/session.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "db/tables/ai_thought_link.h"
#include "db/tables/thought_rows.h"

namespace kestrova::db {
namespace {

using JsonValue = nlohmann::json;

// Keys count only when there are as many as ids; otherwise positions cannot be matched and the
// stored id is used, so ids [4, 9] with a single key give 4 and 9. A sync id missing from
// `bySyncId` gives null instead of falling back to the stored id, and the caller then treats the
// citation as not visible.
std::optional<std::int64_t> localIdOf(const ReplyCitations& citations, std::size_t j,
                                      const std::map<std::string, std::int64_t>& bySyncId) {
    if (citations.keys.size() != citations.ids.size()) {
        return citations.ids[j];
    }
    const std::string& key = citations.keys[j];
    if (const std::optional<std::int64_t> local = parseLocalThoughtKey(key)) {
        return local;
    }
    const auto it = bySyncId.find(key);
    return it == bySyncId.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

}  // namespace

Task<TurnSensitivity> resolveTurnSensitivity(AppDatabase& db, bool sensitiveNotesShown,
                                             bool requested, std::string conversationId) {
    Task<std::optional<AiChat>> read = getAiChatByConversationId(db, conversationId);
    const std::optional<AiChat> chat = co_await std::move(read);
    const bool chatSensitive = chat && chat->isSensitive;
    // Hidden notes win over both the request and the chat's own mark.
    const bool includes = sensitiveNotesShown && (requested || chatSensitive);
    if (includes && !chatSensitive) {
        Task<void> mark = markAiChatSensitive(db, conversationId);
        co_await std::move(mark);
    }
    // A chat marked earlier stays on the sensitive side even while notes are hidden: the turn then
    // has includesSensitive false but side sensitive.
    co_return TurnSensitivity{
        includes, chatSensitive || includes ? SensitiveSide::sensitive : SensitiveSide::normal};
}

std::optional<ReplyCitations> replyCitationsOf(const std::optional<std::string>& providerState) {
    if (!providerState || providerState->empty()) {
        return std::nullopt;
    }
    const JsonValue state = readJsonOrDiscarded<JsonValue>(*providerState);
    if (state.is_discarded() || !state.is_object()) {
        return std::nullopt;
    }
    const auto citations = state.find("citations");
    if (citations == state.end() || !citations->is_object()) {
        return std::nullopt;
    }
    ReplyCitations out;
    const auto notes = citations->find("notes");
    // all_of is true for an empty list, so that case passes here and is turned into nullopt
    // further down.
    const bool wellFormed = notes != citations->end() && notes->is_array() &&
                            std::all_of(notes->begin(), notes->end(),
                                        [](const JsonValue& n) { return n.is_number_integer(); });
    if (!wellFormed) {
        // "Invalid AI recovery field: evidence.notes.": cite a note that cannot exist.
        out.ids = {-1};
        // `keys` is still empty, so the lengths 0 and 1 differ and localIdOf returns the -1
        // itself.
        return out;
    }
    for (const JsonValue& n : *notes) {
        out.ids.push_back(n.get<std::int64_t>());
    }
    if (out.ids.empty()) {
        return std::nullopt;
    }
    const auto keys = citations->find("keys");
    if (keys != citations->end() && keys->is_array()) {
        for (const JsonValue& k : *keys) {
            // A key that is not a string is kept as its JSON text, not skipped, so later keys stay
            // in line with their ids: ["a", 7] becomes "a" and "7".
            out.keys.push_back(k.is_string() ? k.get<std::string>() : k.dump());
        }
    }
    return out;
}

Task<std::vector<ReplayMessage>> scopeReplayHistory(AppDatabase& db,
                                                    std::vector<ReplayMessage> history,
                                                    bool includeArchived, bool includeSensitive) {
    // Keyed by position in `history`, which stays valid because entries are neither added nor
    // removed.
    std::map<std::size_t, ReplyCitations> remembered;
    std::set<std::string> syncIds;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (history[i].role == "user" || !history[i].providerStateJson) {
            continue;
        }
        if (std::optional<ReplyCitations> citations =
                replyCitationsOf(history[i].providerStateJson)) {
            for (const std::string& key : citations->keys) {
                // Local keys carry their note id themselves and need no database lookup.
                if (!isLocalThoughtKey(key)) {
                    syncIds.insert(key);
                }
            }
            remembered.emplace(i, std::move(*citations));
        }
    }
    if (remembered.empty()) {
        co_return history;
    }
    std::map<std::string, std::int64_t> bySyncId;
    if (!syncIds.empty()) {
        Task<std::map<std::string, std::int64_t>> lookup = thoughtIdsBySyncIds(db, syncIds);
        bySyncId = co_await std::move(lookup);
    }
    std::set<std::int64_t> cited;
    for (const auto& [i, citations] : remembered) {
        for (std::size_t j = 0; j < citations.ids.size(); ++j) {
            // Unresolved citations are left out here; the second pass meets them again and drops
            // the state of their reply.
            if (const std::optional<std::int64_t> id = localIdOf(citations, j, bySyncId)) {
                cited.insert(*id);
            }
        }
    }
    Task<std::set<std::int64_t>> check =
        visibleThoughtIdsAmong(db, cited, includeArchived, includeSensitive);
    const std::set<std::int64_t> visible = co_await std::move(check);
    for (const auto& [i, citations] : remembered) {
        for (std::size_t j = 0; j < citations.ids.size(); ++j) {
            const std::optional<std::int64_t> id = localIdOf(citations, j, bySyncId);
            // One failing citation costs the reply its whole provider state, so the rest need no
            // check. The role, text and images stay.
            if (!id || !visible.contains(*id)) {
                history[i].providerStateJson.reset();
                break;
            }
        }
    }
    co_return history;
}

}  // namespace kestrova::db
