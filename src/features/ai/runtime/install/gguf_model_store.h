// The ranged downloader of GGUF model files: bytes go to "<file>.part" in the model folder, a
// later download resumes it with a range request, and the file gets its final name only once it
// has exactly the published size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

// A download the server refused, with the HTTP status it answered.
class ModelDownloadRefused : public backend::HttpClientException {
  public:
    ModelDownloadRefused(int status, std::string uri)
        : backend::HttpClientException("Download failed with HTTP " + std::to_string(status),
                                       std::move(uri)),
          status_(status) {}
    int status() const noexcept { return status_; }

  private:
    int status_;
};

class GgufModelStore {
  public:
    using ClientFactory = std::function<std::shared_ptr<backend::HttpClient>()>;

    // `folder` is "<application support>/llama_models".
    GgufModelStore(std::filesystem::path folder, ClientFactory clientFactory);

    std::filesystem::path modelPath(const std::string& fileName) const {
        return folder_ / fileName;
    }

    // The final path. Fails with backend::HttpClientException for a refused or short transfer
    // and with OperationCancelled once `cancel` fires; the partial file stays for a resume.
    Task<std::filesystem::path> download(std::int64_t size, std::string fileName,
                                         std::function<void(int)> progress, std::string address,
                                         CancellationToken cancel = {});
    // The bytes of an unfinished download of the file kept on the disk, when there are any.
    std::optional<std::int64_t> partialBytes(const std::string& fileName) const;
    Task<void> deleteFiles(std::string fileName);
    // A client for the hub's other requests (the published digest).
    std::shared_ptr<backend::HttpClient> newClient() const { return clientFactory_(); }

  private:
    std::filesystem::path folder_;
    ClientFactory clientFactory_;
};

}  // namespace kestrova::ai
