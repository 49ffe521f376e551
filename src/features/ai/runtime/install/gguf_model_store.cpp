/*
 * Downloads a model file over HTTP into a partial file beside its final path, resuming from
 * whatever bytes are already there. The size on disk drives the flow: it decides whether a request
 * is sent, which range is asked for, whether the file is truncated or appended to, and whether the
 * result may take its final name. Size is the only test made here; checking the digest is left to
 * the verification functions, which the caller runs afterwards. Failures leave by exception and
 * keep the partial file for the next attempt.
 */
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

// Closes the descriptor on every way out of its scope, including an exception thrown between two
// chunks. Don't copy it: both copies would close the same descriptor.
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Returns only once the whole buffer is written, since write() may take just part of it: if 6 of
// 10 bytes go out, the next pass starts at the seventh with 4 left.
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
    // An empty factory gets the default here, so download() and newClient() can call it without a
    // test.
    if (!clientFactory_) {
        clientFactory_ = [] { return std::make_shared<backend::SoupHttpClient>(); };
    }
}

// An empty partial file counts as none, because there is nothing in it to resume.
std::optional<std::int64_t> GgufModelStore::partialBytes(const std::string& fileName) const {
    const auto have =
        fileSizeIfExists(fs::path(modelPath(fileName).string() + kPartialDownloadSuffix));
    return have && *have > 0 ? have : std::nullopt;
}

Task<fs::path> GgufModelStore::download(std::int64_t size, std::string fileName,
                                        std::function<void(int)> progress, std::string address,
                                        CancellationToken cancel) {
    cancel.throwIfCancelled();
    const fs::path finalPath = modelPath(fileName);
    const fs::path partial = fs::path(finalPath.string() + kPartialDownloadSuffix);
    fs::create_directories(partial.parent_path());
    std::int64_t have = fileSizeIfExists(partial).value_or(0);
    // More bytes than the published size cannot be the start of this file, so they are dropped.
    // Exactly the right size skips the request below and goes straight to the rename.
    if (have > size) {
        fs::remove(partial);
        have = 0;
    }
    auto client = clientFactory_();
    if (have < size) {
        backend::HttpRequest request;
        request.url = address;
        request.abortTrigger = cancel;
        // With 400 of 1000 bytes on disk this asks for "bytes=400-"; a 206 answer then brings the
        // last 600, which are appended.
        if (have > 0) {
            request.headers.emplace_back("range", "bytes=" + std::to_string(have) + "-");
        }
        auto sending = client->send(std::move(request));
        std::optional<backend::HttpResponse> answered;
        try {
            answered.emplace(co_await std::move(sending));
        } catch (...) {
            // The client's abort error says nothing a user asked for: a cancel is a cancel.
            cancel.throwIfCancelled();
            throw;
        }
        auto& response = *answered;
        if (response.statusCode == 200 && have > 0) {
            have = 0;  // the server ignored the range: start over
        } else if (response.statusCode != 200 && response.statusCode != 206) {
            // Nothing of a refusal's body is wanted: let the reader close the transfer.
            response.body.listen([](const backend::Bytes&) {}).cancel();
            throw ModelDownloadRefused(response.statusCode, address);
        }
        // `have` must already be settled here: zero, also after an ignored range, empties the old
        // file, and anything else appends to it.
        OpenFile file{::open(partial.c_str(),
                             O_WRONLY | O_CREAT | O_CLOEXEC | (have == 0 ? O_TRUNC : O_APPEND),
                             0644)};
        if (file.fd < 0) {
            throw fs::filesystem_error("Could not open", partial,
                                       std::error_code(errno, std::generic_category()));
        }
        // No percentage equals -1, so even a first 0 is reported; later chunks report only when
        // the whole number changes.
        int reported = -1;
        auto it = response.body.iterator();
        while (co_await it.moveNext(cancel)) {
            const auto& chunk = it.current();
            // A server sending past the announced size would grow the file without end.
            if (have + static_cast<std::int64_t>(chunk.size()) > size) {
                throw backend::HttpClientException("The download sent more than " +
                                                       formatDownloadedBytes(size) +
                                                       ". Retry to download it again.",
                                                   address);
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
    // Measured again on disk, which also covers a partial file that was already complete and
    // needed no request.
    const auto length = fileSizeIfExists(partial).value_or(0);
    if (length != size) {
        // The partial file stays, so a retry asks only for the rest.
        throw backend::HttpClientException(
            "The download stopped at " + formatDownloadedBytes(length) + " of " +
                formatDownloadedBytes(size) + ". Retry to go on from there.",
            address);
    }
    // Both paths are in the same folder, so the rename swaps the complete file in at once,
    // replacing an older one.
    fs::rename(partial, finalPath);
    if (progress) {
        progress(100);
    }
    co_return finalPath;
}

// The verification marker is not touched; a caller removing a model clears it separately.
Task<void> GgufModelStore::deleteFiles(std::string fileName) {
    co_await deleteLlamaModelFiles(modelPath(fileName));
}

}  // namespace kestrova::ai
