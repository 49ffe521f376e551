// Files dropped onto the note list: each becomes a new note, titled after the file, holding only
// that file's block, in the selected folder. All or nothing: a failure removes the note, the row
// and the file again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_insertion.h"
#include "notes/repositories/media_assets_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::media {

// The new note's id, or none when the file was refused or a step failed.
Task<std::optional<std::int64_t>> createThoughtFromDroppedAttachment(
    notes::ThoughtsRepository* thoughts, notes::MediaAssetsRepository* assets,
    LocalMediaStore store, PickedAttachment file, std::optional<std::int64_t> folderId);

// A file dropped from the desktop, read in full: none when it is no regular file or empty;
// `tooLarge` (and not read) from 50 MiB on.
struct DroppedPathRead {
    std::optional<PickedAttachment> file;
    bool tooLarge = false;
};
DroppedPathRead readDroppedPath(const std::string& path);

struct DroppedNotesResult {
    std::vector<std::int64_t> created;  // the new notes, in drop order
    int tooLarge = 0;
};
// Every dropped path and picture becomes a note of its own in `folderId`, one after another;
// files are read on a worker.
Task<DroppedNotesResult> createThoughtsFromDroppedFiles(notes::ThoughtsRepository* thoughts,
                                                        notes::MediaAssetsRepository* assets,
                                                        LocalMediaStore store,
                                                        std::vector<std::string> paths,
                                                        std::vector<PickedAttachment> pictures,
                                                        std::optional<std::int64_t> folderId);

}  // namespace kestrova::media
