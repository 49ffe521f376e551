// What the desktop context card beside an open note lists: the notes that link to it and the
// notes it links to, each with its label. Backlinks come from the link index, which knows each
// link's whole target, so a link to a note whose key merely starts with this one's (12 or 100
// for note 1) is no connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "db/app_database.h"
#include "notes/logic/thought_traits.h"
#include "notes/providers/note_link_index.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

struct ConnectionEntry {
    std::int64_t id = 0;
    ThoughtLabel label;
    friend bool operator==(const ConnectionEntry&, const ConnectionEntry&) = default;
};

struct NoteCardFacts {
    bool isBlank = true;
    std::string linkKey;  // the note's link targets joined by "\n"
    friend bool operator==(const NoteCardFacts&, const NoteCardFacts&) = default;
};

inline constexpr std::size_t kCardLinkTargetLimit = 200;
inline constexpr int kCardBacklinkLimit = 200;

NoteCardFacts noteCardFactsOf(const std::optional<db::Thought>& note);
// Follows the note row live; equal facts are not passed on.
Stream<NoteCardFacts> watchNoteCardFacts(ThoughtsRepository& repository, std::int64_t noteId);

// Newest first, at most 200; never the note itself. Found through the link index, so only a
// link to exactly this note's id or sync id counts.
Task<std::vector<db::Thought>> cardBacklinks(db::AppDatabase& database,
                                             std::shared_ptr<NoteLinkIndex> index,
                                             std::int64_t noteId, bool includeSensitive);
// In the order the note links to them, for its first 200 targets; never the note itself.
Task<std::vector<db::Thought>> cardLinkedNotes(db::AppDatabase& database, std::int64_t noteId,
                                               bool includeSensitive);

std::vector<ConnectionEntry> connectionEntriesOf(const std::vector<db::Thought>& notes);

}  // namespace kestrova::notes
