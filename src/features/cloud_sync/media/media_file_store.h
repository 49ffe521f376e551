// MediaFileStore: the local folder that holds one file per media asset. File names come from rows
// other devices wrote, so they are built only from a sanitised asset id and extension and always
// stay inside the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::cloud_sync {

class MediaFileStore {
  public:
    explicit MediaFileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The bytes of a stored file (a path or a file URI); none when it is missing, empty or
    // outside the folder.
    std::optional<std::vector<std::uint8_t>> read(const std::string& location) const;
    // Writes the file atomically (temporary file, fsync, rename) and returns its path.
    std::string write(const std::string& assetId, const std::optional<std::string>& extension,
                      const std::vector<std::uint8_t>& bytes) const;

    // Letters, digits, "-" and "_" kept, anything else "_", at most 100 characters; "asset" when
    // nothing is left.
    static std::string safeName(const std::string& assetId);
    // 1 to 10 letters or digits, lower-cased; none otherwise.
    static std::optional<std::string> safeExtension(const std::optional<std::string>& extension);

    const std::filesystem::path& folder() const noexcept { return folder_; }

  private:
    std::filesystem::path folder_;
};

}  // namespace kestrova::cloud_sync
