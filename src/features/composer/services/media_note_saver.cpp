/*
 * Turns a pending image or recording into a note in a fixed order: create the row, store the file,
 * record the asset, then write the body that links to it. Each step notes what it made in a
 * Written, and on any exception undo uses that to take the work back. Both save functions return
 * the new note's id, or rethrow the first error once the undoing is over.
 */
#include "features/composer/services/media_note_saver.h"

#include <exception>
#include <stdexcept>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/document.h"
#include "features/composer/logic/composer_rules.h"
#include "features/composer/services/voice_note_transcription_service.h"

namespace kestrova::composer {

namespace te = thought_editor;

namespace {

// Adds one paragraph block for each string, converted to UTF-16 for the editor; an empty list adds
// nothing.
void appendParagraphs(std::vector<te::BlockPtr>& blocks, const std::vector<std::string>& texts) {
    for (const auto& t : texts)
        blocks.push_back(te::makeParagraph(te::AttributedText(text::toUtf16(t))));
}

// What one save wrote so far, undone newest first when a later step fails.
struct Written {
    std::optional<std::int64_t> thoughtId;
    // Set before the file or the asset record exists, so undo may ask to delete an asset that was
    // never created.
    std::optional<std::string> assetId;
    std::optional<std::string> fileUri;
};

// Each deletion has its own try block, so one that fails does not keep the others from running.
// Errors are swallowed because the caller is about to rethrow the one that caused the undo. For
// example, if storing the file fails, fileUri is empty and only the asset and thought deletions
// are attempted.
Task<void> undo(MediaNoteDeps deps, Written written) {
    if (written.fileUri) {
        try {
            auto deleting = deps.store->deleteFile(*written.fileUri);
            co_await std::move(deleting);
        } catch (...) {
        }
    }
    if (written.assetId) {
        try {
            auto deleting = deps.assets->deleteAsset(*written.assetId);
            (void)co_await std::move(deleting);
        } catch (...) {
        }
    }
    if (written.thoughtId) {
        try {
            auto deleting = deps.thoughts->deleteThought(*written.thoughtId);
            co_await std::move(deleting);
        } catch (...) {
        }
    }
}

// `written` belongs to the caller, which waits for this before it reads it.
Task<db::Thought> createAndRead(MediaNoteDeps deps, std::string title,
                                notes::NewThoughtFields fields, Written& written) {
    auto creating = deps.thoughts->create(title, fields);
    const std::int64_t id = co_await std::move(creating);
    // Noted before the row is read back, so that a failed or empty read still leaves undo the id
    // to delete.
    written.thoughtId = id;
    auto reading = deps.thoughts->getThoughtById(id);
    auto row = co_await std::move(reading);
    if (!row)
        throw std::runtime_error("Created thought " + std::to_string(id) + " was not found");
    co_return std::move(*row);
}

Task<void> writeBody(MediaNoteDeps deps, db::Thought row, std::string title,
                     te::Document document) {
    // Must be copied before the edits below, since the update is given both the edited row and the
    // untouched one.
    const db::Thought base = row;
    row.body = "";
    row.bodyFormat = "superdoc";
    row.bodyJson = te::documentToJson(document);
    // Both forms come from the same document, so the stored JSON and the plain text agree.
    row.bodyPlaintext = te::documentToPlaintext(document);
    row.preview = title;
    auto writing = deps.thoughts->updateThoughtFields(std::move(row), base);
    (void)co_await std::move(writing);
}

}  // namespace

Task<std::int64_t> saveImageNote(MediaNoteDeps deps, std::string text,
                                 notes::NewThoughtFields fields, PendingImageThought image) {
    const auto headline =
        image.extractedHeadline ? std::string(text::trim(*image.extractedHeadline)) : std::string();
    const std::string displayTitle = imageDisplayTitle(image.name);
    // The first non-empty choice wins: the typed text, then the trimmed headline, then the title
    // made from the file name. With no text and the headline "  Receipt ", the title is "Receipt".
    const std::string title = !text.empty() ? text : (!headline.empty() ? headline : displayTitle);
    Written written;
    std::exception_ptr failure;
    try {
        auto creating = createAndRead(deps, title, fields, written);
        db::Thought row = co_await std::move(creating);
        const std::string assetId = te::newNodeId();
        written.assetId = assetId;
        const auto extension = imageFileExtension(image.name, image.mimeType);
        const std::uint64_t size = image.bytes.size();
        auto storing = deps.store->writeBytes(assetId, image.bytes, extension, image.mimeType);
        auto stored = co_await std::move(storing);
        // Noted as soon as the file is stored, so a failure in any later step removes it again.
        written.fileUri = stored.uri;
        notes::NewMediaAsset asset;
        asset.assetId = assetId;
        asset.thoughtId = row.id;
        asset.mediaType = "image";
        const std::string trimmedName(text::trim(image.name));
        asset.displayName = trimmedName.empty() ? displayTitle : trimmedName;
        asset.mimeType = image.mimeType;
        asset.fileExtension = extension;
        asset.localPath = stored.path;
        asset.byteSize = static_cast<std::int64_t>(size);
        // Both dimensions are needed and must be positive; 0 by 600 leaves both unset rather than
        // storing half a size.
        if (image.width && image.height && *image.width > 0 && *image.height > 0) {
            asset.intrinsicWidth = *image.width;
            asset.intrinsicHeight = *image.height;
        }
        auto recording = deps.assets->createAsset(asset);
        (void)co_await std::move(recording);

        std::vector<te::BlockPtr> blocks;
        // The body starts with the typed text, then any extracted text, and ends with the image.
        appendParagraphs(blocks, captureBodyParagraphs(text));
        appendParagraphs(blocks, transcriptParagraphs(image.extractedText));
        auto block = std::make_shared<te::Block>();
        block->id = te::newNodeId();
        block->kind = te::BlockKind::Image;
        block->url = te::mediaLinkForAsset(assetId);
        // Goes by the asset's width, not the image's, so the pointer-like read of image.width
        // happens only when the check above has passed.
        block->metadata["displayWidth"] = imageDisplayWidth(
            asset.intrinsicWidth ? std::optional<int>(*image.width) : std::nullopt);
        blocks.push_back(std::move(block));
        te::Document document(std::move(blocks));
        auto writing = writeBody(deps, std::move(row), title, document);
        co_await std::move(writing);
        // The row was moved into writeBody, so the id comes from the record kept in written.
        co_return *written.thoughtId;
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept here and
        // the undo runs after the block.
        failure = std::current_exception();
    }
    auto undoing = undo(deps, written);
    co_await std::move(undoing);
    // Only failures get this far, because success returns from inside the try block.
    std::rethrow_exception(failure);
}

Task<std::int64_t> saveVoiceNote(MediaNoteDeps deps, std::string text,
                                 notes::NewThoughtFields fields, PendingVoiceThought voice) {
    const std::string headline =
        voice.transcriptHeadline ? std::string(text::trim(*voice.transcriptHeadline)) : "";
    // Unlike an image, a voice note has no file name to fall back on, so without text or headline
    // the title stays empty.
    const std::string title = !text.empty() ? text : headline;
    Written written;
    std::exception_ptr failure;
    try {
        auto creating = createAndRead(deps, title, fields, written);
        db::Thought row = co_await std::move(creating);
        const std::string assetId = te::newNodeId();
        written.assetId = assetId;
        // Copies the recording and leaves the source in place; deleting it is up to the caller
        // once the save has succeeded. The extension matches the one recorded on the asset below.
        auto storing = deps.store->copyFile(assetId, voice.file, std::string("m4a"));
        auto stored = co_await std::move(storing);
        written.fileUri = stored.uri;
        notes::NewMediaAsset asset;
        asset.assetId = assetId;
        asset.thoughtId = row.id;
        asset.mediaType = "audio";
        // Takes the title up to its first line break, or all of it if there is none: "Shop
        // list\nmilk" gives "Shop list". A blank result falls back to the fixed name.
        const std::string firstLine(text::trim(title.substr(0, title.find('\n'))));
        asset.displayName = firstLine.empty() ? kVoiceNoteAssetName : firstLine;
        asset.mimeType = "audio/mp4";
        asset.fileExtension = "m4a";
        asset.localPath = stored.path;
        // Uses the number of bytes actually copied, not the size measured when recording stopped.
        asset.byteSize = static_cast<std::int64_t>(stored.byteSize);
        auto recording = deps.assets->createAsset(asset);
        (void)co_await std::move(recording);

        std::vector<te::BlockPtr> blocks;
        appendParagraphs(blocks, captureBodyParagraphs(text));
        auto block = std::make_shared<te::Block>();
        block->id = te::newNodeId();
        block->kind = te::BlockKind::Audio;
        block->url = te::mediaLinkForAsset(assetId);
        block->metadata["blockType"] = "audio";
        block->metadata["isDeletable"] = false;
        blocks.push_back(std::move(block));
        // Added after the audio block, so the transcript reads below the player and the typed text
        // above it.
        appendParagraphs(blocks, transcriptParagraphs(voice.transcriptText));
        te::Document document(std::move(blocks));
        auto writing = writeBody(deps, std::move(row), title, document);
        co_await std::move(writing);
        co_return *written.thoughtId;
    } catch (...) {
        failure = std::current_exception();
    }
    // As with images, this is reached only on failure, and the undo finishes before the caller
    // sees the error.
    auto undoing = undo(deps, written);
    co_await std::move(undoing);
    std::rethrow_exception(failure);
}

}  // namespace kestrova::composer
