/*
 * Moves notes between folders, undoes such moves, and answers the questions a drop raises about
 * folders. moveThoughts records where each note came from, and those records are what undoMoves
 * needs to send it back; the counts of both choose the snackbar texts. The folder helpers touch no
 * repository: they work on a list of folders passed in, to find a folder's place among its
 * siblings or to refuse a move into its own subtree.
 */
#include "features/home_screen/services/home_moves.h"

#include "notes/services/thought_bulk_actions.h"

#include <algorithm>
#include <map>
#include <set>

namespace kestrova::home {

MoveSnackbar moveSnackbar(const NoteMoveResult& result, bool group) {
    if (result.moved.empty()) {
        return {group ? "Couldn't move the thoughts. Please try again."
                      : "Couldn't move the thought. Please try again.",
                true, false};
    }
    if (!group) {
        return {"Thought moved to", false, true};
    }
    return {notes::noteCountLabel(result.moved.size()) + " moved to", false, true};
}

MoveSnackbar undoSnackbar(std::size_t undone, std::size_t attempted, bool group,
                          bool singleFromHome) {
    if (undone == attempted) {
        return {!group && singleFromHome ? "Moved back to Home." : "Move undone.", false, false};
    }
    return {group ? "Unable to undo the whole move" : "Unable to undo move", true, false};
}

Task<NoteMoveResult> moveThoughts(notes::ThoughtsRepository& repository,
                                  std::vector<std::int64_t> ids,
                                  std::optional<std::int64_t> target) {
    NoteMoveResult result;
    std::vector<NoteMove> planned;
    // All origins are read before the first write. A read that throws is not caught here, so it
    // ends the task with no note moved yet.
    for (const std::int64_t id : ids) {
        auto reading = repository.getThoughtById(id);
        const std::optional<db::Thought> row = co_await std::move(reading);
        // Both sides are optionals and two empty ones are equal, so a note in Home dropped on Home
        // is left out as well.
        if (!row || row->riverId == target) {
            continue;
        }
        planned.push_back({id, row->riverId});
    }
    // Lets the caller tell a drop with nothing to do from one whose moves all failed; moved is
    // empty in both cases.
    result.requestedAny = !planned.empty();
    for (const NoteMove& move : planned) {
        try {
            auto moving = repository.moveThought(move.thoughtId, target);
            co_await std::move(moving);
            result.moved.push_back(move);
        } catch (...) {
            ++result.failed;  // skipped; the others still move
        }
    }
    co_return result;
}

Task<std::size_t> undoMoves(notes::ThoughtsRepository& repository, std::vector<NoteMove> moves) {
    std::size_t undone = 0;
    // A failed note is just not counted, which leaves undone below the number attempted and makes
    // undoSnackbar report an error.
    for (const NoteMove& move : moves) {
        try {
            auto moving = repository.moveThought(move.thoughtId, move.from);
            co_await std::move(moving);
            ++undone;
        } catch (...) {
        }
    }
    co_return undone;
}

std::optional<RiverPlacement> riverPlacementOf(std::int64_t folder,
                                               const std::vector<db::River>& folders) {
    const auto it = std::find_if(folders.begin(), folders.end(),
                                 [folder](const db::River& r) { return r.id == folder; });
    if (it == folders.end()) {
        return std::nullopt;
    }
    // The folder itself is part of this list, since its sorted position is what gives the next
    // sibling.
    std::vector<const db::River*> siblings;
    for (const db::River& r : folders) {
        if (r.parentRiverId == it->parentRiverId) {
            siblings.push_back(&r);
        }
    }
    std::sort(siblings.begin(), siblings.end(), [](const db::River* a, const db::River* b) {
        // Only whether a folder is pinned counts, not when. The id as last resort gives folders
        // with equal times a fixed order.
        if (a->pinnedAt.has_value() != b->pinnedAt.has_value()) {
            return a->pinnedAt.has_value();
        }
        if (a->createdAt.epochMicros != b->createdAt.epochMicros) {
            return a->createdAt.epochMicros < b->createdAt.epochMicros;
        }
        return a->id < b->id;
    });
    RiverPlacement placement{std::nullopt, it->parentRiverId, it->showInHome};
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        // With siblings sorted as 4, 7, 9, folder 7 gets 9 as the one after it, while folder 9 is
        // last and keeps none.
        if (siblings[i]->id == folder && i + 1 < siblings.size()) {
            placement.beforeRiverId = siblings[i + 1]->id;
        }
    }
    return placement;
}

bool dropMovesAnyNote(
    const std::vector<std::int64_t>& ids,
    const std::function<std::optional<std::optional<std::int64_t>>(std::int64_t)>& folderOf,
    std::optional<std::int64_t> target) {
    return std::any_of(ids.begin(), ids.end(), [&](std::int64_t id) {
        const auto folder = folderOf ? folderOf(id) : std::nullopt;
        // The outer optional says whether the note is known, the inner one which folder it is in.
        // A known note in Home therefore still counts when the target is a folder.
        return folder && *folder != target;
    });
}

bool canMoveRiverInto(std::int64_t folder, const std::vector<db::River>& folders,
                      std::int64_t target) {
    if (folder == target) {
        return false;
    }
    std::map<std::int64_t, const db::River*> byId;
    for (const db::River& r : folders) {
        byId[r.id] = &r;
    }
    if (!byId.contains(folder) || !byId.contains(target)) {
        return false;
    }
    std::set<std::int64_t> seen;
    // Climbs from the target towards the root. With 3 inside 2 inside 1, moving 1 into 3 visits 3,
    // 2, 1 and is refused; moving 3 into 1 visits only 1 and is allowed.
    std::optional<std::int64_t> at = target;
    // The seen set ends the climb if the parent links form a loop.
    while (at && seen.insert(*at).second) {
        if (*at == folder) {
            return false;
        }
        const auto it = byId.find(*at);
        // A parent absent from the list ends the climb as a root would.
        if (it == byId.end()) {
            break;
        }
        at = it->second->parentRiverId;
    }
    return true;
}

}  // namespace kestrova::home
