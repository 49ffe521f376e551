#include "core/error_log/error_log_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"
#include "core/platform/unique_fd.h"

namespace kestrova::error_log {
namespace {

// Size of a file, or nullopt when it does not exist; other failures throw.
std::optional<std::uint64_t> fileSize(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw FileSystemError(errno, path, "stat");
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// The file's last `limit` bytes, from the first whole line in them when the file is longer; empty
// when the file is missing. The log never grows past its limit by itself, so only a damaged or
// foreign file is cut, and reading it stays bounded.
std::string readTail(const std::filesystem::path& path, std::uint64_t limit) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw FileSystemError(errno, path, "open");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileSystemError(errno, path, "stat");
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t start = size > limit ? size - limit : 0;
    std::string out(static_cast<std::size_t>(size - start), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd.get(), out.data() + done, out.size() - done,
                                  static_cast<off_t>(start + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileSystemError(errno, path, "read");
        }
        if (n == 0) {
            break;  // the file shrank meanwhile
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    if (start > 0) {
        const std::size_t newline = out.find('\n');
        out.erase(0, newline == std::string::npos ? out.size() : newline + 1);
    }
    return out;
}

void removeIfPresent(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw FileSystemError(errno, path, "unlink");
    }
}

}  // namespace

std::unique_ptr<FileErrorLogStore> FileErrorLogStore::open() noexcept {
    try {
        const auto folder = applicationSupportDirectory() / "error_log";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            return nullptr;
        }
        return std::make_unique<FileErrorLogStore>(folder);
    } catch (...) {
        return nullptr;
    }
}

void FileErrorLogStore::append(std::string_view line) {
    std::string bytes(line);
    bytes += '\n';
    const auto current = currentFile();
    // Rotate before the file would pass the limit, so a line is never split over two files; a
    // line longer than the limit still goes whole into an empty file.
    if (const auto size = fileSize(current);
        size && *size > 0 && *size + bytes.size() > kMaxBytes) {
        if (::rename(current.c_str(), previousFile().c_str()) != 0) {
            throw FileSystemError(errno, current, "rename");
        }
    }
    const UniqueFd fd(::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        throw FileSystemError(errno, current, "open");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileSystemError(errno, current, "write");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string FileErrorLogStore::readAll() const {
    std::string out = readTail(previousFile(), kMaxReadBytes);
    out += readTail(currentFile(), kMaxReadBytes);
    return out;
}

std::uint64_t FileErrorLogStore::sizeInBytes() const {
    return fileSize(previousFile()).value_or(0) + fileSize(currentFile()).value_or(0);
}

void FileErrorLogStore::clear() {
    removeIfPresent(previousFile());
    removeIfPresent(currentFile());
}

}  // namespace kestrova::error_log
