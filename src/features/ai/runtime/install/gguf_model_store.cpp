#include "features/ai/runtime/install/gguf_model_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "core/async/stream_iterator.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "services/backend/soup_http_client.h"

namespace kestrova::ai {
namespace fs = std::filesystem;
namespace {

// Megabytes as the model cards show them; small files in kilobytes.
std::string shownSize(std::int64_t bytes) {
    return bytes >= 1048576 ? formatModelBytes(bytes)
                            : std::to_string((bytes + 1023) / 1024) + " KB";
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

void writeAll(int fd, const std::uint8_t* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fs::filesystem_error("Could not write", path,
                                       std::error_code(errno, std::generic_category()));
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

}  // namespace

GgufModelStore::GgufModelStore(fs::path folder, ClientFactory clientFactory)
    : folder_(std::move(folder)), clientFactory_(std::move(clientFactory)) {
    if (!clientFactory_) {
        clientFactory_ = [] { return std::make_shared<backend::SoupHttpClient>(); };
    }
}

Task<fs::path> GgufModelStore::download(std::int64_t size, std::string fileName,
                                        std::function<void(int)> progress, std::string address) {
    const fs::path finalPath = modelPath(fileName);
    const fs::path partial = fs::path(finalPath.string() + kPartialDownloadSuffix);
    fs::create_directories(partial.parent_path());
    std::int64_t have = fileSizeIfExists(partial).value_or(0);
    if (have > size) {
        fs::remove(partial);
        have = 0;
    }
    auto client = clientFactory_();
    if (have < size) {
        backend::HttpRequest request;
        request.url = address;
        if (have > 0) {
            request.headers.emplace_back("range", "bytes=" + std::to_string(have) + "-");
        }
        auto sending = client->send(std::move(request));
        auto response = co_await std::move(sending);
        if (response.statusCode == 200 && have > 0) {
            have = 0;  // the server ignored the range: start over
        } else if (response.statusCode != 200 && response.statusCode != 206) {
            // Nothing of a refusal's body is wanted: let the reader close the transfer.
            response.body.listen([](const backend::Bytes&) {}).cancel();
            throw ModelDownloadRefused(response.statusCode, address);
        }
        OpenFile file{::open(partial.c_str(),
                             O_WRONLY | O_CREAT | O_CLOEXEC | (have == 0 ? O_TRUNC : O_APPEND),
                             0644)};
        if (file.fd < 0) {
            throw fs::filesystem_error("Could not open", partial,
                                       std::error_code(errno, std::generic_category()));
        }
        int reported = -1;
        auto it = response.body.iterator();
        while (co_await it.moveNext()) {
            const auto& chunk = it.current();
            // A server sending past the announced size would grow the file without end.
            if (have + static_cast<std::int64_t>(chunk.size()) > size) {
                throw backend::HttpClientException(
                    "Download sent more than " + std::to_string(size) + " bytes", address);
            }
            writeAll(file.fd, chunk.data(), chunk.size(), partial);
            have += static_cast<std::int64_t>(chunk.size());
            const int percent =
                static_cast<int>(std::clamp<std::int64_t>(have * 100 / size, 0, 100));
            if (percent != reported && progress) {
                reported = percent;
                progress(percent);
            }
        }
    }
    const auto length = fileSizeIfExists(partial).value_or(0);
    if (length != size) {
        // The partial file stays, so a retry asks only for the rest.
        throw backend::HttpClientException("The download stopped at " + shownSize(length) + " of " +
                                               shownSize(size) + ". Retry to go on from there.",
                                           address);
    }
    fs::rename(partial, finalPath);
    if (progress) {
        progress(100);
    }
    co_return finalPath;
}

Task<void> GgufModelStore::deleteFiles(std::string fileName) {
    co_await deleteLlamaModelFiles(modelPath(fileName));
}

}  // namespace kestrova::ai
