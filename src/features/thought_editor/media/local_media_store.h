// LocalMediaStore: the one file of every media asset, in the folder "media_assets" of the
// application-support directory, named by the asset id and its stored extension. Locations are
// file URIs; a location that does not name a file directly inside that folder is never read or
// deleted, whatever a row or a note body holds. Also the media link that names an asset in a
// note body, and the content hash stored with every new asset.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::media {

inline constexpr std::string_view kMediaFolderName = "media_assets";

// The hint cleaned to a-z0-9, else the store's MIME table (no row for image/png), else "bin".
std::string storedFileExtension(const std::optional<std::string>& extensionHint,
                                const std::optional<std::string>& mimeType);
// kestrova-media://asset/<id>; empty for a blank id.
std::string mediaUriForAsset(std::string_view assetId);
// The asset id of a media link (scheme and host in any case, leading slashes dropped,
// percent-escapes decoded); none for anything else.
std::optional<std::string> assetIdFromMediaUri(const std::optional<std::string>& value);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
// True for an id usable as one file-name component.
bool isValidAssetId(std::string_view assetId);

// File work is blocking: callers run it off the main loop.
class LocalMediaStore {
  public:
    // The folder of the application-support directory in force now.
    LocalMediaStore();
    explicit LocalMediaStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    // Writes (replacing) the asset's file, synced to disk, and answers its location (file URI).
    // Throws std::invalid_argument for an id that is not one file-name component, and the file
    // system's error when writing fails.
    std::string writeAsset(std::string_view assetId, std::span<const std::uint8_t> bytes,
                           const std::optional<std::string>& extensionHint,
                           const std::optional<std::string>& mimeType) const;
    // The bytes of the file a location names; none when it is absent, not a file URI (or an
    // absolute path, the form older rows hold), outside the folder, or missing.
    std::optional<std::vector<std::uint8_t>> readLocalFileBytes(
        const std::optional<std::string>& location) const;
    // Deletes that file; anything else is no error and deletes nothing.
    void deleteLocalFile(const std::optional<std::string>& location) const;
    // The file a location names when it lies directly inside the folder.
    std::optional<std::filesystem::path> confinedPath(
        const std::optional<std::string>& location) const;
    // The path an asset's file has, from its id and stored extension alone.
    std::optional<std::filesystem::path> assetPath(std::string_view assetId,
                                                   std::string_view extension) const;

    // Removes files whose asset id is not in `knownAssetIds` and that are older than `minAge`
    // (a write whose row is still being created is younger). Answers how many went.
    std::size_t sweepOrphanFiles(const std::set<std::string>& knownAssetIds,
                                 std::chrono::seconds minAge) const;

  private:
    std::filesystem::path folder_;
};

}  // namespace kestrova::media
