// The twin editor's "Discard": the insight as it was when the screen opened, and putting it
// back. The opening snapshot is written only when it was taken (an empty one never is) and only
// while the twin editor's own saves are the only writes the insight row saw since; a row another
// writer changed meanwhile (a source detached, a sync import) is kept, so that change is not
// undone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/gen/thoughts.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::insights {

struct InsightSnapshot {
    bool taken = false;  // false until the insight row was read on opening
    std::optional<std::string> title;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyPlaintext;
    std::string bodyFormat = "superdoc";
    std::int64_t version = 0;

    static InsightSnapshot of(const db::Thought& insight);
};

// The close's question: a missing row counts as unchanged; otherwise changed unless title,
// body, plain text, format and body JSON (none counting as empty) all equal the snapshot.
bool insightChangedSince(const InsightSnapshot& snapshot, const std::optional<db::Thought>& row);

// The version the row holds when the only writes since `opening` were these saves (in order;
// saves that stored nothing keep the version); none when another writer took a turn between them.
std::optional<std::int64_t> versionAfterOwnSaves(std::int64_t opening,
                                                 const std::vector<std::int64_t>& ownSaves);

enum class RestoreOutcome {
    restored,
    notTaken,          // no snapshot (the screen never loaded): nothing written
    missing,           // the row is gone: nothing written
    changedElsewhere,  // another writer changed the row since opening: kept as it is
};

// Writes the snapshot's title and body forms back over the insight (with the synced-row
// bookkeeping), checked against the row's version inside the write's own transaction.
Task<RestoreOutcome> restoreInsightSnapshot(notes::ThoughtsRepository& thoughts,
                                            std::int64_t insightId, InsightSnapshot snapshot,
                                            std::vector<std::int64_t> ownSaves);

}  // namespace kestrova::insights
