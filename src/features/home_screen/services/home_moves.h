// Moving notes between folders from the home screen, with the texts of the snackbar that ends
// each move and what its "Undo" does. Writes go through the notes repository one note at a time
// in the order given; notes that fail are skipped and the result says what moved.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/gen/rivers.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::home {

struct NoteMove {
    std::int64_t thoughtId = 0;
    std::optional<std::int64_t> from;  // the folder it left (none: Home)
};

struct NoteMoveResult {
    std::vector<NoteMove> moved;  // in the order given
    int failed = 0;
    bool requestedAny = false;  // something was not already in place
};

// The snackbar of a finished move: "Thought moved to" for one note moved alone, "<count> moved to"
// for a group; "Couldn't move ..." when nothing moved.
struct MoveSnackbar {
    std::string message;
    bool isError = false;
    bool offersUndo = false;
};
MoveSnackbar moveSnackbar(const NoteMoveResult& result, bool group);
// After "Undo": "Move undone." (or "Moved back to Home." for one note that came from Home),
// else an error text.
MoveSnackbar undoSnackbar(std::size_t undone, std::size_t attempted, bool group,
                          bool singleFromHome);

// Moves the notes (missing ones and those already in `target` are skipped).
Task<NoteMoveResult> moveThoughts(notes::ThoughtsRepository& repository,
                                  std::vector<std::int64_t> ids,
                                  std::optional<std::int64_t> target);
// Puts the moved notes back where they came from; gives how many went back.
Task<std::size_t> undoMoves(notes::ThoughtsRepository& repository, std::vector<NoteMove> moves);

// Where a folder stood before a move, for its Undo.
struct RiverPlacement {
    std::optional<std::int64_t> beforeRiverId;  // the sibling after it; none when it was last
    std::optional<std::int64_t> parentRiverId;
    bool showInHome = false;
};
// Siblings in display order: pinned first, then by creation time, then by id. None when the
// folder is not in the list.
std::optional<RiverPlacement> riverPlacementOf(std::int64_t folder,
                                               const std::vector<db::River>& folders);

// Whether carried notes dropped on `target` (none: Home) would move at least one of them.
// `folderOf` gives a note's folder (none: Home), or nothing for a note it does not know, which
// is left out.
bool dropMovesAnyNote(
    const std::vector<std::int64_t>& ids,
    const std::function<std::optional<std::optional<std::int64_t>>(std::int64_t)>& folderOf,
    std::optional<std::int64_t> target);

// Whether `folder` may go inside `target`: not itself, both known, and `target` not inside it.
bool canMoveRiverInto(std::int64_t folder, const std::vector<db::River>& folders,
                      std::int64_t target);

}  // namespace kestrova::home
