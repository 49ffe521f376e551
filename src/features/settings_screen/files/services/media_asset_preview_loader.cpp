/*
 * Prepares one stored asset for preview: it finds the local path, reads the bytes on a worker and,
 * for text and Word files, extracts the text to show. The loader's coroutine checks the path
 * first, hands the blocking work to `prepareMediaPreviewFile`, and marks the asset missing in the
 * repository when that yields nothing. An unsupported kind is still a result, so it does not lead
 * to that mark. The repository is held by reference and used after a suspension, so both it and
 * the loader must outlive a running `prepare`.
 */
#include "features/settings_screen/files/services/media_asset_preview_loader.h"

#include <fstream>
#include <system_error>

#include "core/async/worker_pool.h"
#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/media_browser_search.h"
#include "features/thought_editor/media/media_preview.h"

namespace kestrova::settings_files {
namespace {

// At most `limit` bytes of the file; `cut` tells whether more followed.
std::optional<std::vector<std::uint8_t>> readCapped(const std::string& path, std::uint64_t limit,
                                                    bool& cut) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a full buffer proves that the file goes on.
    // With a limit of 1048576, reading 1048577 bytes sets `cut`, and the extra byte is dropped
    // below.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(limit) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read early; `gcount` gives what really arrived, and
    // the zero-filled rest is cut off.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    cut = bytes.size() > limit;
    if (cut) {
        bytes.resize(static_cast<std::size_t>(limit));
    }
    return bytes;
}

// Drops a character the cap cut in two, so the preview does not end in a replacement mark.
void trimPartialCharacter(std::vector<std::uint8_t>& bytes) {
    std::size_t back = 0;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the byte that starts the last
    // character. For a tail of E2 82, `back` is 1 and the lead E2 needs 3 bytes but has 2, so both
    // go; E2 82 AC is complete and stays.
    while (back < 4 && back < bytes.size() && (bytes[bytes.size() - 1 - back] & 0xC0) == 0x80) {
        ++back;
    }
    if (back < bytes.size()) {
        const std::uint8_t lead = bytes[bytes.size() - 1 - back];
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > back + 1) {
            bytes.resize(bytes.size() - back - 1);
        }
    }
}

}  // namespace

MediaAssetPreviewKind mediaPreviewKind(const db::MediaAsset& asset) {
    const std::string type = text::toLower(text::trim(asset.mediaType));
    if (type == "image") {
        return MediaAssetPreviewKind::image;
    }
    if (type == "audio") {
        return MediaAssetPreviewKind::audio;
    }
    // Types other than image and audio are judged by extension and MIME type.
    switch (media::attachmentPreviewKind(asset.fileExtension, asset.mimeType)) {
        case media::AttachmentPreviewKind::pdf:
            return MediaAssetPreviewKind::pdf;
        case media::AttachmentPreviewKind::plainText:
            return MediaAssetPreviewKind::plainText;
        case media::AttachmentPreviewKind::docxText:
            return MediaAssetPreviewKind::docxText;
        case media::AttachmentPreviewKind::unsupported:
            break;
    }
    return MediaAssetPreviewKind::unsupported;
}

std::optional<PreparedMediaAssetPreview> prepareMediaPreviewFile(const db::MediaAsset& asset,
                                                                 const std::string& path) {
    std::error_code error;
    // The `error_code` form reports a missing file through `error` instead of throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        return std::nullopt;
    }
    PreparedMediaAssetPreview out;
    out.asset = asset;
    out.displayName = asset.displayName && !text::trim(*asset.displayName).empty()
                          ? std::string(text::trim(*asset.displayName))
                          : mediaEntryTitle({asset, std::nullopt, std::nullopt});
    out.kind = mediaPreviewKind(asset);
    out.path = path;
    // Decided from the size alone, before any byte is loaded; the result keeps its name and path
    // but has empty `bytes`.
    if (out.kind == MediaAssetPreviewKind::docxText && size > kMaxDocxFileBytes) {
        out.kind = MediaAssetPreviewKind::unsupported;  // not read at all
        return out;
    }
    bool cut = false;
    // Other kinds are read whole, up to the size measured above, so a file that grows meanwhile is
    // not read past it.
    const std::uint64_t limit =
        out.kind == MediaAssetPreviewKind::plainText ? kMaxTextPreviewBytes : size;
    auto bytes = readCapped(path, limit, cut);
    // The file can vanish or be emptied after the size check, so the read is tested again.
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    out.bytes = std::move(*bytes);
    if (out.kind == MediaAssetPreviewKind::plainText) {
        if (cut) {
            trimPartialCharacter(out.bytes);
        }
        out.text = media::textOfBytes(out.bytes);
        out.textCut = cut;
    } else if (out.kind == MediaAssetPreviewKind::docxText) {
        out.text = media::extractDocxText(out.bytes);
        // A Word file that yields no text, or only white space, has nothing to show and becomes
        // unsupported.
        if (!out.text || text::trim(*out.text).empty()) {
            out.kind = MediaAssetPreviewKind::unsupported;
            out.text.reset();
        }
    }
    return out;
}

Task<std::optional<PreparedMediaAssetPreview>> MediaAssetPreviewLoader::prepare(
    db::MediaAsset asset) {
    const auto location = asset.localPath ? std::string(text::trim(*asset.localPath)) : "";
    // An asset with no recorded path was never stored here, so it returns without being marked
    // missing.
    if (location.empty()) {
        co_return std::nullopt;
    }
    const auto path = store_.confinedPath(location);
    std::optional<PreparedMediaAssetPreview> prepared;
    if (path) {
        // The lambda owns copies of the asset and path, so the worker does not reach into this
        // coroutine's variables.
        auto preparing = runOnWorker(
            [asset, file = path->string()] { return prepareMediaPreviewFile(asset, file); });
        prepared = co_await std::move(preparing);
    }
    // Reached both when the store gives no path and when the file was absent, empty or unreadable.
    if (!prepared) {
        auto marking = repository_.markAssetMissing(asset.assetId);
        co_await std::move(marking);
    }
    co_return prepared;
}

}  // namespace kestrova::settings_files
