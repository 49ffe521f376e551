// The backend's file storage ("/storage/v1"): upload (optionally replacing an object), remove,
// download through the signed-in user's token, and signed links that work without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/backend/backend_transport.h"

namespace kestrova::backend {

class StorageClient {
  public:
    explicit StorageClient(std::shared_ptr<BackendTransport> transport)
        : transport_(std::move(transport)) {}

    // Throws StorageException (status and the backend's code, e.g. "409" for an existing
    // object without upsert, "413" for a refused size).
    Task<void> upload(std::string bucket, std::string path, Bytes bytes,
                      std::string contentType = "application/octet-stream",
                      bool upsert = false) const;
    Task<void> remove(std::string bucket, std::vector<std::string> paths) const;
    // The object in memory, for small objects; a body past kStorageObjectCap fails.
    Task<Bytes> download(std::string bucket, std::string path) const;
    // Streams the object into `destination` (a temporary file beside it, renamed into place when
    // whole). The body may not pass `declaredSize`, the size recorded with the object: a longer
    // body or a larger Content-Length fails with ResponseTooLargeException and leaves nothing.
    Task<void> downloadToFile(std::string bucket, std::string path,
                              std::filesystem::path destination, std::uint64_t declaredSize) const;
    // An absolute address that reads the object for `expiresInSeconds` without a token.
    Task<std::string> createSignedUrl(std::string bucket, std::string path,
                                      int expiresInSeconds) const;

  private:
    std::string objectPath(const std::string& prefix, const std::string& bucket,
                           const std::string& path) const;
    std::shared_ptr<BackendTransport> transport_;
};

}  // namespace kestrova::backend
