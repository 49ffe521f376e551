/*
 * Brings a database and its side files from the documents folder to the application-support
 * folder. moveLegacyDatabaseFile decides whether a move is due and goes through the files, and
 * moveFile moves each one. copyDurably steps in only when a rename would cross file systems. Which
 * files exist on either side is the only record of progress, so the order of the moves matters.
 */
#include "db/legacy_database_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"
#include "core/platform/stack_trace.h"
#include "core/platform/unique_fd.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// Copies `from` to `to` with its permission bits and syncs it; the source is left alone.
void copyDurably(const fs::path& from, const fs::path& to) {
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileSystemError(errno, from, "open");
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) {
        throw FileSystemError(errno, from, "stat");
    }
    // The mask drops the file-type bits: a regular file's 0100600 becomes 0600. O_TRUNC clears
    // what an interrupted copy may have left at this path.
    UniqueFd out(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777));
    if (out.get() < 0) {
        throw FileSystemError(errno, to, "create");
    }
    // Starts only after `to` was opened, so a failed open does not lead to the unlink below.
    try {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
            if (n == 0) {
                break;
            }
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw FileSystemError(errno, from, "read");
            }
            // write may accept less than it was given: with 65536 bytes read and 40000 written,
            // the next turn offers the remaining 25536.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    throw FileSystemError(errno, to, "write");
                }
                done += w;
            }
        }
        if (::fsync(out.get()) != 0) {
            throw FileSystemError(errno, to, "fsync");
        }
        // Closed by hand because a close can still report a write error, which must surface before
        // the caller removes the source.
        if (out.close() != 0) {
            throw FileSystemError(errno, to, "close");
        }
    } catch (...) {
        ::unlink(to.c_str());  // never leave half a database behind
        throw;
    }
    // The new name is an entry in the folder, which syncing the file alone does not make durable.
    flushFolder(to.parent_path());
}

}  // namespace

void moveFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return;
    }
    if (errno != EXDEV) {
        throw FileSystemError(errno, from, "rename");
    }
    // The source goes only after the copy has returned without an error, so a complete file exists
    // at every moment.
    copyDurably(from, to);
    if (::unlink(from.c_str()) != 0) {
        throw FileSystemError(errno, from, "unlink");
    }
    flushFolder(from.parent_path());
}

void moveLegacyDatabaseFile(const fs::path& supportDirectory) {
    fs::path documents;
    try {
        documents = documentsDirectory();
    } catch (...) {
        debugLog("Skipping database migration: ", {}, std::current_exception());
        return;
    }
    std::error_code ec;
    // The text comparison also works for folders that do not exist; `equivalent` catches two
    // spellings of one folder, such as through a symbolic link.
    if (documents.lexically_normal() == supportDirectory.lexically_normal() ||
        fs::equivalent(documents, supportDirectory, ec)) {
        return;
    }
    const fs::path legacy = documents / kDatabaseFileName;
    const fs::path target = supportDirectory / kDatabaseFileName;
    if (!fs::exists(legacy, ec)) {
        return;
    }
    // A rename would silently replace the database already in use there.
    if (fs::exists(target, ec)) {
        debugLog("Legacy database left in place: " + target.string() + " already exists");
        return;
    }
    // The main file is what both checks above look for, so it goes last. If a run stops after
    // "-wal", the next call still finds the legacy file and no target, skips the missing "-wal"
    // and moves the rest.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const fs::path source = legacy.string() + suffix;
        const fs::path destination = target.string() + suffix;
        if (!fs::exists(source, ec)) {
            continue;
        }
        try {
            moveFile(source, destination);
        } catch (...) {
            debugLog("Failed to move " + source.string() + ": ", "DB_MIGRATE",
                     std::current_exception(), captureStackTrace().text());
            // Leaving the loop keeps the main file from arriving without its "-wal", which can
            // hold committed changes not yet in the main file.
            throw;
        }
        debugLog("\U0001F4E6 Moved " + source.string() + " \u2192 " + target.string() + suffix);
    }
}

}  // namespace kestrova::db
