/*
 * Turns dropped pictures and files into notes, one note for each item.
 * createThoughtsFromDroppedFiles takes the pictures first, whose bytes are already in memory, then
 * the paths, which readDroppedPath loads into the same PickedAttachment form.
 * createThoughtFromDroppedAttachment then makes the note, writes the bytes to the local store,
 * records the asset row and last saves the body that points at it. An item that fails adds no id
 * to the result, and the loop goes on with the next one.
 */
#include "features/thought_editor/media/dropped_notes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_transfer.h"

namespace kestrova::media {
namespace {

// Blank text counts as absent, so callers store no MIME type rather than an empty one; " Image/PNG
// " becomes "image/png".
std::optional<std::string> lowerTrimmed(const std::optional<std::string>& value) {
    if (!value || text::trim(*value).empty()) {
        return std::nullopt;
    }
    return text::toLower(text::trim(*value));
}

}  // namespace

// The store and the file are taken by value, so they live in the coroutine's frame across its
// suspensions; the two repositories are plain pointers and must outlive the task.
Task<std::optional<std::int64_t>> createThoughtFromDroppedAttachment(
    notes::ThoughtsRepository* thoughts, notes::MediaAssetsRepository* assets,
    LocalMediaStore store, PickedAttachment file, std::optional<std::int64_t> folderId) {
    // Refused before anything is written, so there is nothing to undo. A file of exactly the limit
    // is refused too, as in readDroppedPath; pictures meet the limit only here.
    if (file.bytes.empty() ||
        static_cast<std::int64_t>(file.bytes.size()) >= kMaxSyncableFileBytes) {
        co_return std::nullopt;
    }
    const std::string title = attachmentTitleFromFileName(file.fileName.value_or(""));
    // These three stand outside the try so that the cleanup below can see how far the work got.
    std::optional<std::int64_t> noteId;
    std::optional<std::string> location;
    std::string assetId;
    try {
        notes::NewThoughtFields fields;
        fields.riverId = folderId;
        auto creating = thoughts->create(title, fields);
        noteId = co_await std::move(creating);
        // Read back because the final update takes a whole record; only the body fields and the
        // preview are changed on it.
        auto reading = thoughts->getThoughtById(*noteId);
        std::optional<db::Thought> note = co_await std::move(reading);
        if (!note) {
            co_return std::nullopt;
        }
        // Made here because the stored file, the block and the row must all carry the same id.
        assetId = thought_editor::newNodeId();
        notes::NewMediaAsset asset;
        asset.assetId = assetId;
        asset.thoughtId = *noteId;
        asset.byteSize = static_cast<std::int64_t>(file.bytes.size());
        asset.sha256 = sha256Hex(file.bytes);
        thought_editor::BlockPtr block;
        // The kinds differ in where the MIME type comes from: a file goes by its extension and
        // then the declared type, audio by a declared audio type, then the extension, then
        // whatever was declared, and an image by the declared type alone.
        switch (attachmentKind(file.bytes, file.mimeType, file.fileName)) {
            case AttachmentKind::file: {
                const std::string name = attachmentDisplayName(file.fileName, file.mimeType);
                // Taken from the display name, not the raw file name, so that the name shown and
                // the extension go together.
                asset.fileExtension = extensionForFileName(name, file.mimeType);
                asset.mimeType = mimeTypeForExtension(asset.fileExtension);
                if (!asset.mimeType) {
                    asset.mimeType = lowerTrimmed(file.mimeType);
                }
                asset.displayName = name;
                asset.mediaType = "file";
                block = makeFileNode(mediaUriForAsset(assetId), name);
                break;
            }
            case AttachmentKind::audio:
                asset.fileExtension = extensionForFileName(file.fileName, file.mimeType);
                asset.mimeType = audioMimeOrNull(file.mimeType);
                if (!asset.mimeType) {
                    asset.mimeType = mimeTypeForExtension(asset.fileExtension);
                }
                if (!asset.mimeType) {
                    asset.mimeType = lowerTrimmed(file.mimeType);
                }
                asset.displayName = file.fileName;
                asset.mediaType = "audio";
                block = makeAudioNode(mediaUriForAsset(assetId));
                break;
            case AttachmentKind::image:
                // A header that cannot be read only leaves the size unset; the note is still made.
                if (const auto size = readImageDimensions(file.bytes)) {
                    asset.intrinsicWidth = size->width;
                    asset.intrinsicHeight = size->height;
                }
                asset.fileExtension = extensionForFileName(file.fileName, file.mimeType);
                asset.mimeType = lowerTrimmed(file.mimeType);
                asset.displayName = file.fileName;
                asset.mediaType = "image";
                block = makeImageNode(assetId, std::nullopt);
                break;
        }
        // From here on a set location tells the cleanup that there is a file to remove. If the
        // write throws, it stays empty and the store and row steps are skipped.
        location = store.writeAsset(assetId, file.bytes, asset.fileExtension, asset.mimeType);
        asset.localPath = location;
        auto recording = assets->createAsset(asset);
        co_await std::move(recording);
        // JSON and plain text come from the same document, so they agree. The body is saved after
        // the row exists, so the saved block refers to a recorded asset.
        const thought_editor::Document document({block});
        note->body = "";
        note->bodyFormat = "superdoc";
        note->bodyJson = thought_editor::documentToJson(document);
        note->bodyPlaintext = thought_editor::documentToPlaintext(document);
        note->preview = title;
        auto saving = thoughts->updateThought(*note);
        co_await std::move(saving);
        co_return noteId;
    } catch (const std::exception& e) {
        // The handler only logs and falls through, since C++ allows no co_await inside a catch
        // block.
        debugLog("Failed to create thought from dropped attachment: ", {}, e.what());
    }
    // All or nothing: what was made is removed again; failures here change nothing more.
    try {
        if (location) {
            store.deleteLocalFile(location);
            auto deleting = assets->deleteAsset(assetId);
            co_await std::move(deleting);
        }
        if (noteId) {
            auto deleting = thoughts->deleteThought(*noteId);
            co_await std::move(deleting);
        }
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

DroppedPathRead readDroppedPath(const std::string& path) {
    DroppedPathRead read;
    std::error_code ec;
    // With an error code, a missing or unreadable path gives false here instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return read;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // The error must be tested before the size: a failed file_size returns the largest value,
    // which would otherwise pass for a file that is too large.
    if (ec || size == 0) {
        return read;
    }
    // Checked from the size alone, so a huge file is never loaded into memory.
    if (size >= static_cast<std::uintmax_t>(kMaxSyncableFileBytes)) {
        read.tooLarge = true;
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    PickedAttachment file;
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end bit, and ends here with
    // no file.
    if (!in.good() && !in.eof()) {
        return read;
    }
    file.fileName = std::filesystem::path(path).filename().string();
    // A path brings no declared type, so the name alone decides it.
    file.mimeType = effectiveMimeType(std::nullopt, file.fileName);
    if (!file.bytes.empty()) {
        read.file = std::move(file);
    }
    return read;
}

// Each note is finished before the next begins, so `created` lists pictures and then paths.
// `tooLarge` counts paths only; other items that yield no note are skipped without a count.
Task<DroppedNotesResult> createThoughtsFromDroppedFiles(notes::ThoughtsRepository* thoughts,
                                                        notes::MediaAssetsRepository* assets,
                                                        LocalMediaStore store,
                                                        std::vector<std::string> paths,
                                                        std::vector<PickedAttachment> pictures,
                                                        std::optional<std::int64_t> folderId) {
    DroppedNotesResult result;
    for (auto& picture : pictures) {
        auto creating = createThoughtFromDroppedAttachment(thoughts, assets, store,
                                                           std::move(picture), folderId);
        if (const auto id = co_await std::move(creating)) {
            result.created.push_back(*id);
        }
    }
    for (const std::string& path : paths) {
        // Only the read runs on the worker; the result and the repositories are used again after
        // the return to the main thread. `path` stays valid across both hops because the vector
        // belongs to this coroutine.
        co_await onWorker();
        DroppedPathRead read = readDroppedPath(path);
        co_await onMain();
        if (read.tooLarge) {
            ++result.tooLarge;
            continue;
        }
        if (!read.file) {
            continue;
        }
        auto creating = createThoughtFromDroppedAttachment(thoughts, assets, store,
                                                           std::move(*read.file), folderId);
        if (const auto id = co_await std::move(creating)) {
            result.created.push_back(*id);
        }
    }
    co_return result;
}

}  // namespace kestrova::media
