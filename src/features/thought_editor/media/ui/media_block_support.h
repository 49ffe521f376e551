// What the media block widgets share: reading an asset's row and file off the main loop, and
// marking a file that is gone as missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/thought_editor/media/local_media_store.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::media::detail {

struct AssetFile {
    std::optional<db::MediaAsset> asset;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::filesystem::path> path;
};

// The asset's row and, read off the main loop, its file (confined to the store) when asked.
Task<AssetFile> readAssetFile(notes::MediaAssetsRepository* assets, LocalMediaStore store,
                              std::string assetId, bool readBytes);
// An empty or missing file marks the asset missing so that sync fetches it again.
void markMissing(notes::MediaAssetsRepository* assets, const std::string& assetId);

}  // namespace kestrova::media::detail
