// Where the composer's image and voice notes keep their files: "media_assets" in the
// application-support folder, one file per asset named by the asset id and extension. Files are
// written whole and atomically on a worker; a recording is streamed in, never read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"

namespace kestrova::composer {

struct StoredMediaFile {
    std::string uri;   // file:// address of the stored file
    std::string path;  // the same file as a path (what the media rows record)
    std::uint64_t byteSize = 0;
};

class CaptureMediaStore {
  public:
    virtual ~CaptureMediaStore() = default;
    virtual Task<StoredMediaFile> writeBytes(std::string assetId, std::vector<std::uint8_t> bytes,
                                             std::optional<std::string> extension,
                                             std::optional<std::string> mimeType) = 0;
    virtual Task<StoredMediaFile> copyFile(std::string assetId, std::filesystem::path source,
                                           std::optional<std::string> extension) = 0;
    // Removes a stored file; a missing file is not an error.
    virtual Task<void> deleteFile(std::string uri) = 0;
};

class LocalCaptureMediaStore : public CaptureMediaStore {
  public:
    // `root` defaults to <application support>/media_assets, read when a file is written.
    explicit LocalCaptureMediaStore(std::optional<std::filesystem::path> root = std::nullopt)
        : root_(std::move(root)) {}
    Task<StoredMediaFile> writeBytes(std::string assetId, std::vector<std::uint8_t> bytes,
                                     std::optional<std::string> extension,
                                     std::optional<std::string> mimeType) override;
    Task<StoredMediaFile> copyFile(std::string assetId, std::filesystem::path source,
                                   std::optional<std::string> extension) override;
    Task<void> deleteFile(std::string uri) override;

  private:
    std::filesystem::path folder() const;
    std::optional<std::filesystem::path> root_;
};

// The extension a MIME type gets when the name gave none ("bin" when unknown).
std::string extensionForMimeType(std::string_view mimeType);

}  // namespace kestrova::composer
