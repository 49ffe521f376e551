// The path by which a picked, pasted or dropped file becomes a block of the open note: size
// check, kind, file into the local media store, asset row, block at the caret; a block that
// cannot be placed takes its file and row away again. Order matters: file, then row, then block,
// so a failure leaves at most a file without row, which the orphan sweep removes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "document/editor.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_types.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::media {

inline constexpr std::int64_t kMaxSyncableFileBytes = 52'428'800;  // 50 MiB

// One file ready for insertion.
struct PickedAttachment {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> mimeType;
    std::optional<std::string> fileName;
};

struct MediaInsertionPorts {
    thought_editor::Editor* editor = nullptr;
    notes::MediaAssetsRepository* assets = nullptr;
    LocalMediaStore store;
    // The open note, none while no note is loaded.
    std::function<std::optional<std::int64_t>()> openNoteId;
    // Answers false (after telling the user) for a file too large to sync; default: the limit.
    std::function<Task<bool>(std::int64_t byteCount)> confirmSize;
    std::function<void(const std::string& message, bool isError)> toast;
    // The clean-up of unreferenced media, after a block was placed.
    std::function<void()> scheduleReconcile;
    // Where a placed block's location is remembered (the resolved media map).
    std::function<void(const std::string& assetId, const std::optional<std::string>& location)>
        rememberLocation;
    // Runs blocking file work; default: the shared worker pool.
    bool fileWorkOnWorker = true;
    // False once the editor is gone: the block step is skipped (the note's next clean-up removes
    // the file and row nobody refers to).
    std::shared_ptr<bool> editorAlive;
};

// What insertion answers: the placed block's id, or none.
using InsertedBlock = std::optional<std::string>;

// The caret the media goes to: the selection's extent when it is in a text block, else the end
// of the last text block; none when the document has no text block.
std::optional<thought_editor::DocumentPosition> mediaInsertionPoint(
    const thought_editor::Document& document,
    const std::optional<thought_editor::DocumentSelection>& selection);

// Decides the kind and inserts; each one runs the whole pipeline.
Task<InsertedBlock> insertPickedAttachment(MediaInsertionPorts ports, PickedAttachment file);
Task<InsertedBlock> insertImageAttachment(MediaInsertionPorts ports, PickedAttachment file);
Task<InsertedBlock> insertAudioAttachment(MediaInsertionPorts ports, PickedAttachment file);
Task<InsertedBlock> insertFileAttachment(MediaInsertionPorts ports, PickedAttachment file);

// A picture stored (file and row) for a block placed later, with other blocks: pasted HTML's
// pictures go in with its text.
struct StoredImage {
    thought_editor::BlockPtr block;
    std::string assetId;
    std::string location;
};
Task<std::optional<StoredImage>> storeImageAttachment(MediaInsertionPorts ports,
                                                      PickedAttachment file);
// Takes a stored picture's file and row away again, for a block that could not be placed.
Task<void> discardStoredImage(MediaInsertionPorts ports, StoredImage image);

// Places an already stored block at the insertion point (an image only into a paragraph).
bool insertMediaBlockAtCaret(thought_editor::Editor& editor, const thought_editor::BlockPtr& block);

}  // namespace kestrova::media
