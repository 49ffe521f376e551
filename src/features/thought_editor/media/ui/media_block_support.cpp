/*
 * Looks up an asset's row, then finds its file on a worker and reads it when asked, and returns to
 * the main loop with whatever was found. Fields stay empty where a step gave nothing.
 */
#include "features/thought_editor/media/ui/media_block_support.h"

#include "core/async/main_loop.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"

namespace kestrova::media::detail {

Task<AssetFile> readAssetFile(notes::MediaAssetsRepository* assets, LocalMediaStore store,
                              std::string assetId, bool readBytes) {
    AssetFile out;
    if (assets != nullptr) {
        auto reading = assets->getByAssetId(assetId);
        out.asset = co_await std::move(reading);
    }
    if (!out.asset) {
        co_return out;
    }
    // Disk access stays off the main loop; the catch below keeps a failed read from skipping the
    // hop back to it.
    co_await onWorker();
    try {
        out.path = store.confinedPath(out.asset->localPath);
        if (!out.path && out.asset->fileExtension) {
            out.path = store.assetPath(assetId, *out.asset->fileExtension);
        }
        // A directory or a vanished file is dropped here, so a returned path named a regular file
        // when it was checked.
        if (out.path && !std::filesystem::is_regular_file(*out.path)) {
            out.path.reset();
        }
        if (out.path && readBytes) {
            gchar* uri = g_filename_to_uri(out.path->c_str(), nullptr, nullptr);
            out.bytes = store.readLocalFileBytes(uri != nullptr ? std::string(uri) : "");
            g_free(uri);
        }
    } catch (const std::exception& e) {
        debugLog("Could not read a media file", {}, e.what());
    }
    co_await onMain();
    co_return out;
}

void markMissing(notes::MediaAssetsRepository* assets, const std::string& assetId) {
    if (assets != nullptr) {
        spawn(assets->markAssetMissing(assetId), "mark media missing");
    }
}

}  // namespace kestrova::media::detail
