#include "core/error_report/error_report_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"

namespace kestrova::error_report {
namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<FileErrorReportStore> FileErrorReportStore::open() noexcept {
    try {
        const auto folder = applicationSupportDirectory() / "error_log";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            return nullptr;
        }
        return std::make_unique<FileErrorReportStore>(folder);
    } catch (...) {
        return nullptr;
    }
}

std::optional<std::string> FileErrorReportStore::read() {
    return readFileIfExists(folder_ / "reports.json");
}

void FileErrorReportStore::write(std::string_view text) {
    // The fixed ".tmp" name lets a later clear() find a leftover of an interrupted write.
    const auto tmp = folder_ / "reports.json.tmp";
    {
        const Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            throw FileSystemError(errno, tmp, "open");
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw FileSystemError(errno, tmp, "write");
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fsync(fd.get()) != 0) {
            throw FileSystemError(errno, tmp, "fsync");
        }
    }
    const auto target = folder_ / "reports.json";
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        throw FileSystemError(errno, target, "rename");
    }
}

void FileErrorReportStore::clear() {
    for (const char* name : {"reports.json", "reports.json.tmp"}) {
        const auto path = folder_ / name;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw FileSystemError(errno, path, "unlink");
        }
    }
}

}  // namespace kestrova::error_report
