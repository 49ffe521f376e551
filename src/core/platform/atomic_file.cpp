#include "core/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>
#include "core/platform/unique_fd.h"

namespace kestrova {
namespace {

// Removes the temporary file unless the rename went through.
class TempFileGuard {
  public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (!released_) {
            ::unlink(path_.c_str());
        }
    }
    void release() noexcept { released_ = true; }

  private:
    std::string path_;
    bool released_ = false;
};

[[noreturn]] void fail(const std::filesystem::path& path, std::string_view operation) {
    throw FileSystemError(errno, path, operation);
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(path, "write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void syncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        fail(folder, "open folder");
    }
    // Some file systems cannot sync a folder at all; the rename itself has still happened.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(folder, "fsync folder");
    }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    if (path.filename().empty()) {
        throw FileSystemError(EISDIR, path, "write");
    }
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        fail(path, "create temporary file for");
    }
    const std::string tempPath(name.data());
    TempFileGuard guard(tempPath);

    if (::fchmod(fd.get(), mode) != 0) {
        fail(tempPath, "chmod");
    }
    writeAll(fd.get(), bytes, tempPath);
    if (::fsync(fd.get()) != 0) {
        fail(tempPath, "fsync");
    }
    if (fd.close() != 0) {
        fail(tempPath, "close");
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        fail(path, "rename onto");
    }
    guard.release();
    syncFolder(folder);
}

std::optional<std::string> readFileIfExists(const std::filesystem::path& path,
                                            std::size_t maxBytes) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail(path, "open");
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(path, "read");
        }
        if (got == 0) {
            break;
        }
        if (static_cast<std::size_t>(got) > maxBytes - content.size()) {
            // Checked while reading, not by the size up front: the file may still be growing.
            throw FileSystemError(EFBIG, path, "read");
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

void flushFolder(const std::filesystem::path& folder) noexcept {
    const UniqueFd dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

}  // namespace kestrova
