/*
 * Keeps the reporter's state as one text file that is read, replaced or removed whole. open
 * prepares the folder and turns every failure into a null store, while the other operations let
 * their errors reach the caller. The text is not interpreted here: a caller that cannot use it
 * calls moveAside, after which read finds no file.
 */
#include "core/error_report/error_report_store.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/damaged_file.h"
#include "core/platform/file_system_error.h"

namespace kestrova::error_report {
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
    return readFileIfExists(folder_ / "reports.json", kMaxBytes);
}

void FileErrorReportStore::write(std::string_view text) {
    // Temporary file, fsync, rename, folder fsync: a crash leaves the old state or the new one.
    writeFileAtomically(folder_ / "reports.json", text);
}

void FileErrorReportStore::clear() {
    for (const char* name : {"reports.json", "reports.json.tmp"}) {
        const auto path = folder_ / name;
        // A missing file counts as cleared, so clear may be repeated.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw FileSystemError(errno, path, "unlink");
        }
    }
}

void FileErrorReportStore::moveAside() {
    const auto path = folder_ / "reports.json";
    // The rename comes before clear, which would otherwise delete the damaged state instead of
    // keeping it; if it throws, clear does not run.
    if (::access(path.c_str(), F_OK) == 0) {
        moveDamagedFileAside(path);
    }
    clear();  // the temporary file, if a write was cut short
}

}  // namespace kestrova::error_report
