// The watched rows the editor loads from: a note with its dirty draft applied (the "effective"
// note) and the note's draft row, each re-read after writes to the tables they read and passed
// on only when it changed. A save of another note, announced by its row, leaves the note's watch
// alone; writes signed by `writer` (an editor's own drafts and saves, which it already holds)
// re-read neither, while every other write (sync, another window) still does.
#pragma once

#include <cstdint>
#include <optional>

#include "core/async/stream.h"
#include "db/app_database.h"

namespace kestrova::thought_editor {

struct EffectiveThought {
    db::Thought thought;          // the stored row, or the dirty draft laid over it
    bool fromDirtyDraft = false;  // unsaved edits of an earlier session are in `thought`
    friend bool operator==(const EffectiveThought&, const EffectiveThought&) = default;
};

// None when the note does not exist, also when a draft row does.
Stream<std::optional<EffectiveThought>> watchEffectiveThought(db::AppDatabase& database,
                                                              std::int64_t thoughtId,
                                                              std::uint64_t writer = 0);
Stream<std::optional<db::ThoughtDraft>> watchThoughtDraft(db::AppDatabase& database,
                                                          std::int64_t thoughtId,
                                                          std::uint64_t writer = 0);

// A failed write that means the database file is damaged: a corrupt-family SQLite result code
// (the primary code, so every extended variant counts) or the notes layer's failed repair. Never
// decided by message text.
bool isCorruptionError(const std::exception_ptr& error);

}  // namespace kestrova::thought_editor
