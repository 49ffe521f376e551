// The undo history of each note kept across restarts (`thought_editor_history_entries`, numbered
// per note, and `thought_editor_history_pointers`, the entry at which the undo position stands).
// Recording a checkpoint drops the entries after the current one (the redo branch), appends the
// new entry, moves the pointer to it and keeps at most 31 entries per note. Local to the device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thought_editor_history_entries.h"
#include "db/gen/thought_editor_history_pointers.h"
#include "db/query/session.h"

namespace kestrova::db {

inline constexpr std::int64_t kThoughtEditorHistoryLimit = 31;

// Where an entry came from; stored by name, and a name that matches neither reads as local.
enum class ThoughtEditorHistorySource { local, cloud };
std::string_view historySourceName(ThoughtEditorHistorySource source) noexcept;
ThoughtEditorHistorySource historySourceFromName(std::string_view name) noexcept;

// The content of one entry.
struct ThoughtEditorHistorySnapshot {
    std::string title;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyFormat = "superdoc";
    std::string bodyPlaintext;
};

struct ThoughtEditorHistory {
    std::vector<ThoughtEditorHistoryEntry> entries;  // ascending sequence
    std::optional<ThoughtEditorHistoryPointer> pointer;
};

ThoughtEditorHistory loadThoughtEditorHistory(Session& session, std::int64_t thoughtId);

// The note's highest sequence plus 1, or 1 when it has no entries.
std::int64_t nextHistorySequence(Session& session, std::int64_t thoughtId);

// Points the note's undo position at `entryId` (insert in replace mode).
void setThoughtEditorHistoryPointer(Session& session, std::int64_t thoughtId, std::int64_t entryId,
                                    const DateTime& now);

// Records one checkpoint in one transaction and returns the new entry.
ThoughtEditorHistoryEntry recordThoughtEditorHistoryEntry(
    Session& session, std::int64_t thoughtId, ThoughtEditorHistorySource source,
    const ThoughtEditorHistorySnapshot& snapshot, const DateTime& now);

// For each of the notes that has no history yet, a first entry holding the note's stored text
// (sequence 1, source "cloud", `now`) and a pointer to it, all in one transaction. Ids of notes
// that do not exist are passed over.
void seedThoughtEditorHistory(Session& session, const std::vector<std::int64_t>& thoughtIds,
                              const DateTime& now);

// The merge of a duplicate note: its entries and pointer move to the survivor, except those
// whose sequence (or pointer) the survivor already has, which are deleted.
void moveThoughtEditorHistory(Session& session, std::int64_t survivorId, std::int64_t duplicateId);

}  // namespace kestrova::db
