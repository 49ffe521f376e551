// MediaFileStore: the local folder that holds one file per media asset. File names come from rows
// other devices wrote, so a file is named only after an asset id that is a plain file name, and
// always stays inside the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/gen/media_assets.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::cloud_sync {

class MediaFileStore {
  public:
    // `extensionForMime`: the extension a MIME type is stored under, for rows that carry none of
    // their own (none: such files get no extension).
    explicit MediaFileStore(std::filesystem::path folder,
                            db::MimeExtensionLookup extensionForMime = {})
        : folder_(std::move(folder)), extensionForMime_(std::move(extensionForMime)) {}

    // The bytes of a stored file (a path or a file URI); none when it is missing, empty or
    // outside the folder.
    std::optional<std::vector<std::uint8_t>> read(const std::string& location) const;
    // Writes the asset's file atomically (temporary file, fsync, rename) under its id and
    // extension and returns its path. Throws db::UnsafeAssetIdError for an id that is no plain
    // file name.
    std::string write(const db::MediaAsset& asset, const std::vector<std::uint8_t>& bytes) const;

    const std::filesystem::path& folder() const noexcept { return folder_; }

  private:
    std::filesystem::path folder_;
    db::MimeExtensionLookup extensionForMime_;
};

}  // namespace kestrova::cloud_sync
