/*
 * Decides whether a model file on disk is the published one and keeps a marker beside it until
 * that is proven. The blocking work sits in plain functions, and the Task functions at the end
 * wrap it in jobs for the worker pool. A caller writes the marker before the bytes arrive and
 * verifies afterwards; only a check that passes in full removes the marker, so an interrupted or
 * failed one leaves the file marked as unproven. The paths of the marker and the partial download
 * are both derived from the model path by adding a suffix.
 */
#include "features/ai/runtime/install/model_file_verification.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <system_error>
#include <vector>

#include "core/async/worker_pool.h"
#include "features/ai/runtime/models/local_model_failures.h"

namespace kestrova::ai {
namespace fs = std::filesystem;
namespace {

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct MdFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// A file that is already gone counts as removed, so deletions can be repeated; any other error
// throws.
void removeIfPresent(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("Could not delete", path, error);
    }
}

}  // namespace

// The suffix goes after the whole name, extension included: "a.gguf" gives
// "a.gguf.kestro-verification-pending", so each model has its own marker.
fs::path verificationPendingMarker(const fs::path& modelPath) {
    return fs::path(modelPath.string() + kVerificationPendingSuffix);
}

// No value means only that the file is missing. An empty file gives 0, and other failures throw,
// so an unreadable path is not taken for an absent one.
std::optional<std::int64_t> fileSizeIfExists(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        throw fs::filesystem_error("Could not read the size of", path, error);
    }
    return static_cast<std::int64_t>(size);
}

// Every failure, from opening to the final digest step, gives no value, so callers can't tell an
// unreadable file from an OpenSSL error.
std::optional<std::string> sha256OfFile(const fs::path& path) {
    // OpenSSL keeps state per thread; the pool's threads live on, so give it back afterwards.
    struct ThreadStateRelease {
        // Declared before the digest context and so destroyed after it: the context is freed
        // first, then the thread's OpenSSL state.
        ~ThreadStateRelease() { OPENSSL_thread_stop(); }
    } release;
    const FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return std::nullopt;
    }
    ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    // One 1 MiB buffer is reused for each read, so memory use stays the same however large the
    // model is.
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        // Only the `got` bytes just read are hashed; the rest of the buffer may still hold data
        // from an earlier read.
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            return std::nullopt;
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two digits, high half first: 0xAF becomes "af". The 32 bytes of SHA-256 make
    // 64 characters; the rest of the array is unused.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

namespace {

// Creates the model folder if needed, since the marker is written before the download. Writing it
// again just replaces the old one.
void writeMarkerNow(const fs::path& modelPath) {
    const fs::path marker = verificationPendingMarker(modelPath);
    if (marker.has_parent_path()) {
        fs::create_directories(marker.parent_path());
    }
    const FdCloser file{::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0) {
        throw fs::filesystem_error("Could not write", marker,
                                   std::error_code(errno, std::generic_category()));
    }
    static constexpr std::string_view kPending = "pending\n";
    // The fsync makes the marker's content reach the disk before the caller goes on to fetch the
    // model.
    if (::write(file.fd, kPending.data(), kPending.size()) !=
            static_cast<ssize_t>(kPending.size()) ||
        ::fsync(file.fd) != 0) {
        throw fs::filesystem_error("Could not write", marker,
                                   std::error_code(errno, std::generic_category()));
    }
}

void verifyNow(const fs::path& modelPath, const std::string& displayName,
               const std::string& publishedSha256, std::int64_t publishedSize) {
    const auto size = fileSizeIfExists(modelPath);
    // A missing file and one of the wrong size, longer or shorter, are both reported as
    // incomplete.
    if (!size || *size != publishedSize) {
        throw ModelFileVerificationException(displayName, ModelFileVerificationProblem::incomplete);
    }
    const auto digest = sha256OfFile(modelPath);
    if (!digest) {
        throw ModelFileVerificationException(displayName,
                                             ModelFileVerificationProblem::checksumUnavailable);
    }
    // A plain string comparison, so the published digest must be lower-case hex like the one
    // computed here.
    if (*digest != publishedSha256) {
        throw ModelFileVerificationException(displayName,
                                             ModelFileVerificationProblem::checksumMismatch);
    }
    // Must stay last: every failure above throws first and leaves the marker in place.
    removeIfPresent(verificationPendingMarker(modelPath));
}

}  // namespace

// Each runs on the shared pool and comes back to the main loop. The jobs are named locals:
// g++ 12 mishandles temporaries inside co_await expressions.
Task<void> writeVerificationPendingMarker(fs::path modelPath) {
    // The job holds its own copy of the path, as it runs on another thread.
    auto job = [modelPath] { writeMarkerNow(modelPath); };
    co_await runOnWorker(std::move(job));
}

Task<void> clearVerificationPendingMarker(fs::path modelPath) {
    auto job = [modelPath] { removeIfPresent(verificationPendingMarker(modelPath)); };
    co_await runOnWorker(std::move(job));
}

Task<void> verifyModelFile(fs::path modelPath, std::string displayName, std::string publishedSha256,
                           std::int64_t publishedSize) {
    auto job = [=] { verifyNow(modelPath, displayName, publishedSha256, publishedSize); };
    co_await runOnWorker(std::move(job));
}

// If removing the model file throws, the partial download is not tried. The marker is left for
// clearVerificationPendingMarker().
Task<void> deleteLlamaModelFiles(fs::path modelPath) {
    auto job = [modelPath] {
        removeIfPresent(modelPath);
        removeIfPresent(fs::path(modelPath.string() + kPartialDownloadSuffix));
    };
    co_await runOnWorker(std::move(job));
}

}  // namespace kestrova::ai
