/*
 * Turns the bytes of one attachment into a stored file, an asset row and a block in the open note.
 * Each insert function goes through startInsertion, store, createRow and finish, handing a Stored
 * along; finish places the block or calls rollBack. Pictures share storeImage, so they can also be
 * stored now and placed later by the caller. Only hashing, probing and writing may run on a
 * worker; the rows, the editor and the callbacks are used after the return to the main loop. Most
 * ports may be empty, and their step is then skipped.
 */
#include "features/thought_editor/media/media_insertion.h"

#include <exception>

#include "core/async/main_loop.h"
#include "core/async/worker_pool.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "document/block_edit_requests.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_nodes.h"

namespace kestrova::media {

using thought_editor::BlockKind;
using thought_editor::BlockPtr;
using thought_editor::Document;
using thought_editor::DocumentPosition;
using thought_editor::DocumentSelection;

namespace {

// What the later steps need to know of a written file. The size is filled only when store was
// asked to probe, so audio and file rows carry no width or height.
struct Stored {
    std::string assetId;
    std::string location;
    std::string sha256;
    std::optional<ImageDimensions> size;
};

void toast(const MediaInsertionPorts& ports, const std::string& message, bool isError) {
    if (ports.toast) {
        ports.toast(message, isError);
    }
}

// Searches from the end, so media after the last text is passed over: with blocks "abc" then an
// image, the answer is offset 3 in "abc".
std::optional<DocumentPosition> lastTextPosition(const Document& document) {
    const auto& blocks = document.blocks();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if ((*it)->isTextBlock()) {
            return DocumentPosition{(*it)->id, (*it)->text.length()};
        }
    }
    return std::nullopt;
}

// The common start: bytes, size, an open note. Answers the note id.
Task<std::optional<std::int64_t>> startInsertion(const MediaInsertionPorts& ports,
                                                 const PickedAttachment& file, bool image) {
    // An empty file ends the insertion silently, before any question or toast.
    if (file.bytes.empty()) {
        co_return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(file.bytes.size());
    // The confirmSize port replaces the built-in limit entirely. Without it a file of exactly
    // 52,428,800 bytes is already refused, and 52,428,799 is the largest that passes.
    if (ports.confirmSize) {
        auto asking = ports.confirmSize(count);
        if (!co_await std::move(asking)) {
            co_return std::nullopt;
        }
    } else if (count >= kMaxSyncableFileBytes) {
        co_return std::nullopt;
    }
    // Asked only after the size question was answered, because that wait may be long and the row
    // must belong to the note open now. Nothing has been written yet, so leaving here needs no
    // clean-up.
    const auto note = ports.openNoteId ? ports.openNoteId() : std::nullopt;
    if (!note) {
        toast(ports,
              image ? "Open a thought before inserting images"
                    : "Open a thought before inserting attachments",
              false);
    }
    co_return note;
}

// Hashes and writes the file off the main loop; errors reach the caller on the main loop.
Task<Stored> store(const MediaInsertionPorts& ports, const PickedAttachment& file,
                   std::string extension, std::optional<std::string> mime, bool probeSize) {
    // The references to ports and file stay valid across the hops because the awaiting caller
    // keeps both in its own suspended frame.
    Stored out;
    out.assetId = thought_editor::newNodeId();
    // A coroutine cannot co_await inside a catch handler, so the error is carried out of it, the
    // hop back to the main loop runs in either case, and only then is it thrown again. Without
    // this, callers would go on to the row and the editor on a worker thread.
    std::exception_ptr failure;
    const bool hop = ports.fileWorkOnWorker;
    if (hop) {
        co_await onWorker();
    }
    try {
        if (probeSize) {
            out.size = readImageDimensions(file.bytes);
        }
        out.sha256 = sha256Hex(file.bytes);
        out.location = ports.store.writeAsset(out.assetId, file.bytes, extension, mime);
    } catch (...) {
        failure = std::current_exception();
    }
    if (hop) {
        co_await onMain();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return out;
}

// Undoes store, createRow and the remembered location. Only the asset id and location of the
// Stored are read, which lets discardStoredImage pass one with the rest left empty. An empty
// message means no toast.
Task<void> rollBack(MediaInsertionPorts ports, Stored stored, std::string message) {
    // A file that cannot be deleted must not keep the row from being removed, so the error ends
    // here.
    try {
        ports.store.deleteLocalFile(stored.location);
    } catch (...) {
        // The orphan sweep removes the file later.
    }
    if (ports.assets != nullptr) {
        auto deleting = ports.assets->deleteAsset(stored.assetId);
        co_await std::move(deleting);
    }
    if (ports.rememberLocation) {
        ports.rememberLocation(stored.assetId, std::nullopt);
    }
    if (!message.empty()) {
        toast(ports, message, true);
    }
}

// Takes its arguments by value, so they outlive the suspension in rollBack. The failure message
// may stay a plain pointer because the callers pass string literals.
Task<InsertedBlock> finish(MediaInsertionPorts ports, Stored stored, BlockPtr block,
                           const char* failureMessage) {
    // Must come before the first use of the editor pointer: the editor may have gone while the
    // file was written or the row created. A port without this flag counts as alive.
    if (ports.editorAlive && !*ports.editorAlive) {
        co_return std::nullopt;
    }
    // Done before the insert, so the location is already known when the block enters the document;
    // rollBack clears it again if the insert fails.
    if (ports.rememberLocation) {
        ports.rememberLocation(stored.assetId, stored.location);
    }
    if (!insertMediaBlockAtCaret(*ports.editor, block)) {
        co_await rollBack(ports, stored, failureMessage);
        co_return std::nullopt;
    }
    // Only after the block is in the document, since until then nothing in the note refers to the
    // asset.
    if (ports.scheduleReconcile) {
        ports.scheduleReconcile();
    }
    co_return block->id;
}

notes::NewMediaAsset row(const Stored& stored, std::int64_t note, const PickedAttachment& file,
                         std::string mediaType, std::optional<std::string> name,
                         std::optional<std::string> ext, std::optional<std::string> mime) {
    notes::NewMediaAsset asset;
    asset.assetId = stored.assetId;
    asset.thoughtId = note;
    asset.mediaType = std::move(mediaType);
    asset.displayName = std::move(name);
    asset.fileExtension = std::move(ext);
    asset.mimeType = std::move(mime);
    asset.localPath = stored.location;
    asset.sha256 = stored.sha256;
    asset.byteSize = static_cast<std::int64_t>(file.bytes.size());
    if (stored.size) {
        asset.intrinsicWidth = stored.size->width;
        asset.intrinsicHeight = stored.size->height;
    }
    return asset;
}

Task<void> createRow(const MediaInsertionPorts& ports, notes::NewMediaAsset asset) {
    if (ports.assets != nullptr) {
        auto creating = ports.assets->createAsset(std::move(asset));
        co_await std::move(creating);
    }
}

// Blank text counts as no value: " Image/PNG " gives "image/png", and "  " gives none.
std::optional<std::string> lowerTrimmedOrNone(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string out = text::toLower(text::trim(*value));
    return out.empty() ? std::nullopt : std::optional(out);
}

}  // namespace

std::optional<DocumentPosition> mediaInsertionPoint(
    const Document& document, const std::optional<DocumentSelection>& selection) {
    if (selection) {
        // Both ends must still exist in the document. A selection whose base block was removed is
        // ignored as a whole, even if its extent is fine, and the media goes to the end of the
        // text.
        const BlockPtr extent = document.byId(selection->extent.nodeId);
        if (extent && extent->isTextBlock() && document.byId(selection->base.nodeId)) {
            return selection->extent;
        }
    }
    return lastTextPosition(document);
}

bool insertMediaBlockAtCaret(thought_editor::Editor& editor, const BlockPtr& block) {
    const auto point = mediaInsertionPoint(editor.document(), editor.selection());
    if (!point) {
        return false;
    }
    // Checked before anything is executed, so a refusal leaves the document and the selection as
    // they were. A block can have the paragraph kind and still be code, hence the separate test.
    if (block->kind == BlockKind::Image) {
        // An image goes only into a plain paragraph, never a list item or task.
        const BlockPtr target = editor.document().byId(point->nodeId);
        if (!target || target->kind != BlockKind::Paragraph || target->isCodeBlock()) {
            return false;
        }
    }
    // The insert request names no position and works at the caret, so the selection is first
    // collapsed to the chosen point. Both travel in one execute call, in this order.
    auto select = std::make_shared<thought_editor::ChangeSelectionRequest>();
    select->selection = DocumentSelection::collapsed(*point);
    auto insert = std::make_shared<thought_editor::InsertBlockAtCaretRequest>();
    insert->block = block;
    try {
        editor.execute({select, insert});
    } catch (const std::exception&) {
        return false;
    }
    // A call that returns without throwing does not prove the block went in, so success is read
    // from the document: the same id with the same kind.
    const BlockPtr placed = editor.document().byId(block->id);
    return placed && placed->kind == block->kind;
}

Task<InsertedBlock> insertPickedAttachment(MediaInsertionPorts ports, PickedAttachment file) {
    switch (attachmentKind(file.bytes, file.mimeType, file.fileName)) {
        case AttachmentKind::image:
            co_return co_await insertImageAttachment(std::move(ports), std::move(file));
        case AttachmentKind::audio:
            co_return co_await insertAudioAttachment(std::move(ports), std::move(file));
        case AttachmentKind::file:
            break;
    }
    co_return co_await insertFileAttachment(std::move(ports), std::move(file));
}

namespace {

// The file and row of a picture, and its block, not yet placed.
Task<std::optional<std::pair<Stored, BlockPtr>>> storeImage(const MediaInsertionPorts& ports,
                                                            const PickedAttachment& file) {
    const auto note = co_await startInsertion(ports, file, true);
    if (!note) {
        co_return std::nullopt;
    }
    // The row keeps a missing extension as none, while the store takes an empty text for it.
    const auto ext = extensionForFileName(file.fileName, file.mimeType);
    const Stored stored =
        co_await store(ports, file, ext.value_or(""), lowerTrimmedOrNone(file.mimeType), true);
    co_await createRow(ports, row(stored, *note, file, "image", file.fileName, ext,
                                  lowerTrimmedOrNone(file.mimeType)));
    // The first display width follows from the probed pixels: 4000 gives 720, 90 gives 160, and an
    // unread size gives 360.
    const auto width =
        initialImageDisplayWidth(stored.size ? std::optional(stored.size->width) : std::nullopt);
    co_return std::pair(stored, makeImageNode(stored.assetId, width));
}

}  // namespace

Task<InsertedBlock> insertImageAttachment(MediaInsertionPorts ports, PickedAttachment file) {
    auto stored = co_await storeImage(ports, file);
    if (!stored) {
        co_return std::nullopt;
    }
    co_return co_await finish(ports, stored->first, stored->second,
                              "Could not insert image at current position");
}

// Leaves the editor alone and schedules no clean-up. The caller must place the returned block, or
// hand the result to discardStoredImage if it cannot.
Task<std::optional<StoredImage>> storeImageAttachment(MediaInsertionPorts ports,
                                                      PickedAttachment file) {
    auto stored = co_await storeImage(ports, file);
    if (!stored) {
        co_return std::nullopt;
    }
    if (ports.rememberLocation) {
        ports.rememberLocation(stored->first.assetId, stored->first.location);
    }
    co_return StoredImage{stored->second, stored->first.assetId, stored->first.location};
}

Task<void> discardStoredImage(MediaInsertionPorts ports, StoredImage image) {
    Stored stored;
    stored.assetId = std::move(image.assetId);
    stored.location = std::move(image.location);
    co_await rollBack(std::move(ports), std::move(stored), {});
}

Task<InsertedBlock> insertAudioAttachment(MediaInsertionPorts ports, PickedAttachment file) {
    const auto note = co_await startInsertion(ports, file, false);
    if (!note) {
        co_return std::nullopt;
    }
    const auto ext = extensionForFileName(file.fileName, file.mimeType);
    // A declared audio type wins, then the type known for the extension, and last whatever type
    // was declared, so a usable hint is not lost.
    auto mime = audioMimeOrNull(file.mimeType);
    if (!mime) {
        mime = mimeTypeForExtension(ext);
    }
    if (!mime) {
        mime = lowerTrimmedOrNone(file.mimeType);
    }
    const Stored stored = co_await store(ports, file, ext.value_or(""), mime, false);
    co_await createRow(ports, row(stored, *note, file, "audio", file.fileName, ext, mime));
    co_return co_await finish(ports, stored, makeAudioNode(mediaUriForAsset(stored.assetId)),
                              "Could not insert audio attachment at current position");
}

Task<InsertedBlock> insertFileAttachment(MediaInsertionPorts ports, PickedAttachment file) {
    const auto note = co_await startInsertion(ports, file, false);
    if (!note) {
        co_return std::nullopt;
    }
    // The extension is taken from the display name, not the raw file name, so the name shown and
    // the stored extension agree. Here the extension's type goes before the declared one, unlike
    // for audio.
    const std::string name = attachmentDisplayName(file.fileName, file.mimeType);
    const auto ext = extensionForFileName(name, file.mimeType);
    auto mime = mimeTypeForExtension(ext);
    if (!mime) {
        mime = lowerTrimmedOrNone(file.mimeType);
    }
    const Stored stored = co_await store(ports, file, ext.value_or(""), mime, false);
    co_await createRow(ports, row(stored, *note, file, "file", name, ext, mime));
    co_return co_await finish(ports, stored, makeFileNode(mediaUriForAsset(stored.assetId), name),
                              "Could not insert attachment at current position");
}

}  // namespace kestrova::media
