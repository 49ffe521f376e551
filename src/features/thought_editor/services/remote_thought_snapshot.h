// A cloud version of a note that arrived while the note had local edits, as the draft store keeps
// it beside the local text, and the tests on a draft row that every caller shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "db/gen/thought_drafts.h"
#include "db/gen/thoughts.h"
#include "notes/services/thought_merge_service.h"

namespace kestrova::thought_editor {

struct RemoteThoughtSnapshot {
    bool deleted = false;
    std::int64_t version = 1;
    DateTime updatedAt{};
    std::optional<std::string> lastWriterDeviceId;
    std::optional<std::string> title;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat = "markdown";
    std::string bodyPlaintext;

    // The cloud version a draft row keeps, with the row's base and times as fallbacks.
    static RemoteThoughtSnapshot fromDraft(const db::ThoughtDraft& draft);
};

// A row holds a cloud version when any of its version, time or deletion flag is set.
bool hasRemoteVersion(const db::ThoughtDraft& draft);

// The stored note with a dirty draft's content laid over it; every other field stays.
db::Thought applyDraftToThought(const std::optional<db::ThoughtDraft>& draft, db::Thought note);

// The first line of `title` when it is not empty, else `fallback`.
std::optional<std::string> firstLineOr(const std::optional<std::string>& title,
                                       const std::optional<std::string>& fallback);

// The three sides of a merge built from a draft row and its cloud version.
notes::ThoughtMergeSnapshot baseSnapshotOf(const db::ThoughtDraft& draft);
notes::ThoughtMergeSnapshot localSnapshotOf(const db::ThoughtDraft& draft);
notes::ThoughtMergeSnapshot cloudSnapshotOf(const RemoteThoughtSnapshot& remote);

// Two rows hold the same cloud version exactly when their keys are equal; none without one.
std::optional<std::string> remoteChangeKey(const std::optional<db::ThoughtDraft>& draft);

}  // namespace kestrova::thought_editor
