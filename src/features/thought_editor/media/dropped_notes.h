// Files dropped onto the note list: each becomes a new note, titled after the file, holding only
// that file's block, in the selected folder. All or nothing: a failure removes the note, the row
// and the file again.
#pragma once

#include <cstdint>
#include <optional>

#include "core/async/task.h"
#include "features/home_screen/providers/media_assets_repository.h"
#include "features/home_screen/providers/thoughts_repository.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_insertion.h"

namespace kestrova::media {

// The new note's id, or none when the file was refused or a step failed.
Task<std::optional<std::int64_t>> createThoughtFromDroppedAttachment(
    notes::ThoughtsRepository* thoughts, notes::MediaAssetsRepository* assets,
    LocalMediaStore store, PickedAttachment file, std::optional<std::int64_t> folderId);

}  // namespace kestrova::media
