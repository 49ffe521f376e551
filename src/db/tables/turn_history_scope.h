// What stands between an AI chat turn and the database: whether a turn may use sensitive notes
// (marking its chat sensitive when it does), which earlier replies may be handed back to a model
// with their provider state (only while every note they cited is still visible). The background
// review writes its notes through AiBackgroundReviewNotifier.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/tables/thoughts.h"

namespace kestrova::db {

class AppDatabase;

enum class SensitiveSide { normal, sensitive };

struct TurnSensitivity {
    bool includesSensitive = false;
    SensitiveSide side = SensitiveSide::normal;
    friend bool operator==(const TurnSensitivity&, const TurnSensitivity&) = default;
};

// `sensitiveNotesShown` is the current access (false while sensitive notes are hidden);
// `requested` says whether the turn itself asks for sensitive material. A turn that may use them
// marks a chat that was not sensitive yet. Nothing is written while they are hidden.
Task<TurnSensitivity> resolveTurnSensitivity(AppDatabase& db, bool sensitiveNotesShown,
                                             bool requested, std::string conversationId);

// The notes a reply's provider state says it cited: {"citations": {"notes": [ids], "keys":
// [keys]}}. nullopt when there are none (absent, empty or malformed state, no citations map, an
// empty notes list). A notes value that is not a list of integers cites the impossible note -1,
// so the reply cannot keep a state whose citations cannot be checked.
struct ReplyCitations {
    std::vector<std::int64_t> ids;
    std::vector<std::string> keys;  // parallel to ids when of the same length
};
std::optional<ReplyCitations> replyCitationsOf(const std::optional<std::string>& providerState);

// One history entry as handed to a model.
struct ReplayMessage {
    std::string role;
    std::string content;
    std::vector<std::string> images;
    std::optional<std::string> providerStateJson;
    friend bool operator==(const ReplayMessage&, const ReplayMessage&) = default;
};

// The history in the same order and length, with the provider state dropped from every reply
// that cites a note that is unknown here, deleted or not visible under the two options. Keys
// are used when they parallel the ids (sync ids mapped to local ids); user entries are kept as
// they are. Lookup errors reach the caller.
Task<std::vector<ReplayMessage>> scopeReplayHistory(AppDatabase& db,
                                                    std::vector<ReplayMessage> history,
                                                    bool includeArchived, bool includeSensitive);

}  // namespace kestrova::db
