/*
 * Replaces a file through a temporary sibling: the constructor creates it, append fills it, and
 * commit syncs, closes and renames it, then syncs the folder. Until the rename the destination is
 * untouched, and a writer destroyed earlier unlinks its temporary file. A non-empty tempPath_
 * means there is still something to remove. Failures are thrown with their errno, except in
 * flushFolder, which ignores them.
 */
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

// Reads errno, so it has to be called right after the failing call, before anything else can
// overwrite it.
[[noreturn]] void fail(const std::filesystem::path& path, std::string_view operation) {
    throw FileSystemError(errno, path, operation);
}

// write may take fewer bytes than offered, so the view shrinks by what was taken: if 4 of 10 bytes
// are written, the next round offers the last 6. EINTR retries with nothing dropped.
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

AtomicFileWriter::AtomicFileWriter(std::filesystem::path path, mode_t mode)
    : path_(std::move(path)), fd_(-1) {
    if (path_.filename().empty()) {
        throw FileSystemError(EISDIR, path_, "write");
    }
    const std::filesystem::path folder =
        path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    // The temporary file shares the destination's folder because rename cannot cross file systems.
    // For "a/b.txt" the pattern is "a/.b.txt.tmp-XXXXXX"; mkostemp fills in the X's in place,
    // hence the writable, null-terminated copy.
    std::string pattern = (folder / ("." + path_.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(path_, "create temporary file for");
    }
    tempPath_ = name.data();
    fd_.reset(fd);
    if (::fchmod(fd, mode) != 0) {
        // unlink may overwrite errno, and the destructor does not run when the constructor throws,
        // so the cleanup happens here.
        const int error = errno;
        ::unlink(tempPath_.c_str());
        throw FileSystemError(error, tempPath_, "chmod");
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    fd_.close();
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
    }
}

void AtomicFileWriter::append(std::string_view bytes) {
    writeAll(fd_.get(), bytes, tempPath_);
    size_ += bytes.size();
}

void AtomicFileWriter::commit() {
    if (::fsync(fd_.get()) != 0) {
        fail(tempPath_, "fsync");
    }
    if (fd_.close() != 0) {
        fail(tempPath_, "close");
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        fail(path_, "rename onto");
    }
    // Cleared before the folder sync, so that if the sync throws, the destructor has no stale name
    // to unlink.
    tempPath_.clear();
    syncFolder(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path("."));
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    AtomicFileWriter writer(path, mode);
    writer.append(bytes);
    writer.commit();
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
        // content never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 20000
        // and 16384 bytes held, 3616 more pass and 3617 throw.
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
