// Moving note citations in chat replies between the two kinds of key. Stored replies cite notes
// by sync id, so a citation survives sync to another device; a model is handed the history
// with local note ids, the ids its tools understand. Inline code is never rewritten.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "db/tables/ai_thought_link.h"
#include "db/tables/thought_rows.h"

namespace kestrova::db {

class Session;

// Upgrade step (schema versions below 91): rewrites the local-id citations of this device's
// assistant replies (last writer null or a device id of `sync_metadata`) to the notes' sync
// ids. Only messages whose text changes are written: content, version + 1 and updated_at; the
// last writer stays. Errors are not caught. Returns the number of messages written.
std::int64_t rewriteChatCitationsToSyncIds(Session& session);

// The sync-id keys that the replies (every message that is not from the user) of a history
// cite or link; local ids are left out.
template <typename Message>
std::set<std::string> syncIdKeysInReplies(const std::vector<Message>& history) {
    std::set<std::string> keys;
    for (const Message& message : history) {
        if (message.role == "user") {
            continue;
        }
        for (std::string& key : AiThoughtLink::thoughtKeysIn(message.content)) {
            if (!isLocalThoughtKey(key)) {
                keys.insert(std::move(key));
            }
        }
    }
    return keys;
}

// The history with every reply's citations of known, live notes turned into local ids; user
// messages and everything but a reply's content are taken over unchanged. A history whose
// replies cite no sync id comes back as given, without a query. `Message` has a `role`
// comparable with "user" and a std::string `content`; `db` must outlive the task.
template <typename Message>
Task<std::vector<Message>> localizeHistoryCitations(Database& db, std::vector<Message> history) {
    std::set<std::string> keys = syncIdKeysInReplies(history);
    if (keys.empty()) {
        co_return history;
    }
    // The lookup task is named, not a temporary of the co_await expression: g++ 12 can destroy
    // such temporaries (and the lambda captures inside them) twice.
    Task<std::map<std::string, std::int64_t>> lookup =
        db.run([keys = std::move(keys)](Session& s) { return thoughtIdsBySyncIds(s, keys); });
    const std::map<std::string, std::int64_t> ids = co_await std::move(lookup);
    const ThoughtKeyResolver toLocal = [&ids](std::string_view key) -> std::optional<std::string> {
        const auto it = ids.find(std::string(key));
        if (it == ids.end()) {
            return std::nullopt;
        }
        return std::to_string(it->second);
    };
    for (Message& message : history) {
        if (message.role != "user") {
            message.content = AiThoughtLink::rewriteCitations(message.content, toLocal);
        }
    }
    co_return history;
}

}  // namespace kestrova::db
