/*
 * Snapshots the database before migration through a temporary file that is renamed into place once
 * checked. The last function drives the rest: it asks the session for its file, derives the final
 * name, and returns at once if that name is taken. Otherwise it vacuums into a partial file,
 * checks and flushes it, and publishes it under the database write lock. The final name is the
 * only state that attempts share, so nothing may be given that name before the check and flush
 * have passed. Errors on the way remove the partial file and leave as a DatabaseUpgradeFailure.
 */
#include "db/migration/pre_migration_copy.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "core/platform/file_system_error.h"
#include "core/platform/unique_fd.h"
#include "db/query/session.h"
#include "db/startup/upgrade_failure.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// The closing NUL belongs to the 16 header bytes, so this is compared by size with memcmp and not
// as a C string.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

std::uint32_t secureRandom32() {
    std::uint32_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
        throw std::runtime_error("The random generator failed");
    }
    return value;
}

}  // namespace

std::string preMigrationCopyPathFor(const std::string& databasePath) {
    static constexpr std::string_view kExtension = ".sqlite";
    std::string base = databasePath;
    // The length test comes first because the subtraction would wrap for a shorter name.
    // "notes.sqlite" has 12 characters, loses 7, and "notes" becomes "notes.pre_migration.sqlite".
    if (base.size() >= kExtension.size() &&
        base.compare(base.size() - kExtension.size(), kExtension.size(), kExtension) == 0) {
        base.resize(base.size() - kExtension.size());
    }
    return base + ".pre_migration" + ".sqlite";
}

std::string preMigrationPartialPathFor(const std::string& copyPath) {
    // A 32-bit value needs at most 8 hex digits plus the NUL, so the text is never cut. It is not
    // zero-padded: 31 gives "1f".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", secureRandom32());
    return copyPath + ".partial-" + std::to_string(::getpid()) + "-" + hex;
}

std::string preMigrationRetainMarkerFor(const std::string& copyPath) {
    return copyPath + ".retain";
}

std::optional<std::string> mainDatabaseFile(Session& session) {
    const std::vector<ResultRow> rows =
        session.select("SELECT file FROM pragma_database_list WHERE name = 'main'");
    if (rows.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> file = rows.front().readNullable<std::string>("file");
    // SQLite reports no file name for an in-memory or temporary database, and both forms of "no
    // name" become nullopt.
    if (!file || file->empty()) {
        return std::nullopt;
    }
    return file;
}

void vacuumInto(Session& session, const std::string& path) {
    // SQLite refuses this inside a transaction, or when the target exists and is not empty; the
    // per-attempt partial name meets the second condition. Binding the path means quotes in it
    // need no escaping.
    session.runUpdate("VACUUM INTO ?", {SqlValue(path)});
}

void verifyCopyHeader(const fs::path& file) {
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileSystemError(errno, file, "open");
    }
    char header[sizeof kSqliteHeader] = {};
    std::size_t got = 0;
    // One read may return fewer bytes than asked, so the loop gathers them and repeats an
    // interrupted call. For a 10-byte file, got stops at 10, the next read returns 0, and the size
    // test below rejects the file.
    while (got < sizeof header) {
        const ssize_t n = ::read(fd.get(), header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileSystemError(errno, file, "read");
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got != sizeof header || std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
        throw std::runtime_error(file.string() + " is not a complete SQLite database");
    }
    // The contents must be on disk before the rename; otherwise a crash could leave the final name
    // on a file with missing data, and later attempts would reuse it.
    if (::fsync(fd.get()) != 0) {
        throw FileSystemError(errno, file, "fsync");
    }
}

bool publishPreMigrationCopy(Session& session, const fs::path& partial, const fs::path& copy) {
    // The write lock makes the existence test and the rename one step between competing attempts.
    // Without it two could both see no copy, and the second rename would silently replace the
    // first file.
    session.execute("BEGIN IMMEDIATE");
    bool published = false;
    try {
        if (!fs::exists(copy)) {
            fs::rename(partial, copy);
            published = true;
        }
    } catch (...) {
        // The transaction has written nothing, so COMMIT merely releases the lock. A failure here
        // is swallowed so that the rename's own error reaches the caller.
        try {
            session.execute("COMMIT");
        } catch (...) {
        }
        throw;
    }
    session.execute("COMMIT");
    if (published) {
        // The rename changes the folder, not the file, so the folder needs its own flush for the
        // new name to survive a crash.
        flushFolder(fs::path(copy).parent_path());
    }
    return published;
}

void deletePartialCopy(const fs::path& file) noexcept {
    std::error_code ec;
    // A file that is already gone leaves ec clear, so an attempt that failed before writing
    // anything logs no error.
    if (fs::exists(file, ec)) {
        fs::remove(file, ec);
    }
    if (ec) {
        debugLog("Could not delete " + file.string() + ": ", "DB_COPY", ec.message());
    }
}

void deletePreMigrationCopies(const std::string& databasePath) {
    const fs::path copy = preMigrationCopyPathFor(databasePath);
    // A bare file name has an empty parent path, which is not a directory; "." keeps the clean-up
    // from returning early.
    const fs::path folder = copy.parent_path().empty() ? fs::path(".") : copy.parent_path();
    if (!fs::is_directory(folder)) {
        return;
    }
    const std::string name = copy.filename().string();
    const std::string partialPrefix = name + ".partial-";
    const std::string marker = fs::path(preMigrationRetainMarkerFor(copy.string())).filename();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // is_regular_file follows links, so links need the second test to be left alone.
        if (!entry.is_regular_file() || entry.is_symlink()) {
            continue;
        }
        const std::string entryName = entry.path().filename().string();
        // Partial files are matched by prefix because their process id and random part differ per
        // attempt.
        if (entryName == name || entryName == marker || entryName.starts_with(partialPrefix)) {
            fs::remove(entry.path());
            debugLog("\U0001F5D1\uFE0F Deleted " + entry.path().string(), "DB_COPY");
        }
    }
}

std::optional<std::string> makePreMigrationCopy(Session& session,
                                                const PreMigrationCopyHooks& hooks) {
    const std::optional<std::string> mainFile = mainDatabaseFile(session);
    if (!mainFile) {
        return std::nullopt;
    }
    const std::string copy = preMigrationCopyPathFor(*mainFile);
    if (fs::exists(copy)) {
        // Made before any step of the first failed attempt ran, so it is the one to keep.
        debugLog("Keeping the copy an earlier attempt left: " + copy, "DB_COPY");
        return copy;
    }
    const auto started = std::chrono::steady_clock::now();
    std::string partial;
    bool published = false;
    try {
        partial = preMigrationPartialPathFor(copy);
        // Waits up to 10 seconds for another connection's lock instead of failing at once. The
        // setting stays on this connection after the function returns.
        session.execute("PRAGMA busy_timeout=10000");
        vacuumInto(session, partial);
        if (hooks.afterVacuum) {
            hooks.afterVacuum(partial);
        }
        verifyCopyHeader(partial);
        published = publishPreMigrationCopy(session, partial, copy);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // An empty name means that generating it failed, so there is no file to remove.
        if (!partial.empty()) {
            deletePartialCopy(partial);
        }
        if (isDiskFullError(error)) {
            throw DatabaseUpgradeFailure::noRoomForCopy(error,
                                                        databaseMigrationBytesNeeded(*mainFile));
        }
        throw DatabaseUpgradeFailure::copyFailed(error);
    }
    // Two attempts can both pass the early existence test. The one that takes the lock second
    // finds the other's copy, gets false, and discards its own partial file.
    if (!published) {
        deletePartialCopy(partial);
        debugLog("Another attempt published its copy first; keeping it: " + copy, "DB_COPY");
        return copy;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    debugLog("Copied the database before migrating in " + std::to_string(elapsed.count()) + " ms",
             "DB_COPY");
    return copy;
}

}  // namespace kestrova::db
