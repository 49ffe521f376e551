/*
 * Builds the errors that report a failed schema upgrade, and classifies errors that come out of
 * one. The factories all go through the one private constructor, which renders the what() text
 * from the same values it stores. On the classifying side, errorChain unwraps nested exceptions
 * from the outside in, and its callers rethrow an element to learn its type; the full-text test
 * searches the text describeError gives instead. isDiskFullError and isFtsDamageError turn a
 * failure of their own into false.
 */
#include "db/startup/upgrade_failure.h"

#include <cctype>
#include <cerrno>
#include <system_error>

#include "core/log/debug_log.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

constexpr int kSqliteFull = 13;
// The operating system's error numbers for a device without space.
constexpr int kNoSpaceErrnos[] = {ENOSPC};

bool isNoSpaceErrno(int number) {
    for (const int n : kNoSpaceErrnos) {
        if (n == number) {
            return true;
        }
    }
    return false;
}

std::string copyText(const std::optional<std::string>& copyPath) {
    return copyPath ? *copyPath : std::string("none");
}

std::string textOf(DatabaseUpgradeFailure::Kind kind, const std::exception_ptr& cause, int from,
                   int to, const std::optional<std::string>& copyPath, std::int64_t bytes) {
    using Kind = DatabaseUpgradeFailure::Kind;
    // newerDatabase carries no cause, so a null pointer becomes empty text here instead of being
    // handed to describeError.
    const std::string causeText = cause ? describeError(cause) : std::string();
    switch (kind) {
        case Kind::databaseMigrationFailed:
            return "DatabaseMigrationFailed: schema " + std::to_string(from) + " \u2192 " +
                   std::to_string(to) + " (copy: " + copyText(copyPath) + "): " + causeText;
        case Kind::noRoomToMigrate:
            return "NoRoomToMigrate: " + std::to_string(bytes) +
                   " bytes needed to finish the migration (copy: " + copyText(copyPath) +
                   "): " + causeText;
        case Kind::databaseCopyFailed:
            return "DatabaseCopyFailed: " + causeText;
        case Kind::noRoomForDatabaseCopy:
            return "NoRoomForDatabaseCopy: " + std::to_string(bytes) +
                   " bytes needed for the copy (" + causeText + ")";
        // For this kind from is the stored version and to the supported one: a file at 93 under an
        // app at 92 reads "schema 93 is newer than this app's schema 92".
        case Kind::newerDatabase:
            return "DatabaseNewerThanApp: schema " + std::to_string(from) +
                   " is newer than this app's schema " + std::to_string(to) +
                   "; the file was left untouched";
    }
    // Reached only by a value outside the enum, since each kind returns from the switch.
    return "DatabaseUpgradeFailure";
}

// The needles must be lower-case, because only the text is lowered. An exception on the way, even
// from allocating the string, counts as no match.
bool lowerTextContains(const std::exception_ptr& error,
                       std::initializer_list<std::string_view> needles) noexcept {
    try {
        std::string text = describeError(error);
        for (char& c : text) {
            // tolower is defined only for EOF and unsigned char values, so a byte above 127, as in
            // UTF-8 text, must not reach it as a negative char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const std::string_view needle : needles) {
            if (text.find(needle) != std::string::npos) {
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

// The element must not be null, which std::rethrow_exception does not allow; errorChain yields
// only non-null pointers. An error number counts only under the generic or system category,
// because the same integer means something else in another one.
bool elementIsDiskFull(const std::exception_ptr& element) {
    try {
        std::rethrow_exception(element);
    } catch (const SqliteException& e) {
        return e.primaryCode() == kSqliteFull || isNoSpaceErrno(e.systemErrno());
    } catch (const std::system_error& e) {
        // FileSystemError and std::filesystem::filesystem_error are system errors.
        return e.code().category() == std::generic_category() ||
                       e.code().category() == std::system_category()
                   ? isNoSpaceErrno(e.code().value())
                   : false;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The base class is built before the members, so textOf still reads cause and copyPath before the
// moves below empty them.
DatabaseUpgradeFailure::DatabaseUpgradeFailure(Kind kind, std::exception_ptr cause, int from,
                                               int to, std::optional<std::string> copyPath,
                                               std::int64_t bytesNeeded)
    : std::runtime_error(textOf(kind, cause, from, to, copyPath, bytesNeeded)),
      kind_(kind),
      cause_(std::move(cause)),
      fromVersion_(from),
      toVersion_(to),
      copyPath_(std::move(copyPath)),
      bytesNeeded_(bytesNeeded) {}

DatabaseUpgradeFailure DatabaseUpgradeFailure::migrationFailed(
    std::exception_ptr cause, int fromVersion, int toVersion, std::optional<std::string> copyPath) {
    return {Kind::databaseMigrationFailed,
            std::move(cause),
            fromVersion,
            toVersion,
            std::move(copyPath),
            0};
}

DatabaseUpgradeFailure DatabaseUpgradeFailure::copyFailed(std::exception_ptr cause) {
    return {Kind::databaseCopyFailed, std::move(cause), 0, 0, std::nullopt, 0};
}

DatabaseUpgradeFailure DatabaseUpgradeFailure::noRoomToMigrate(
    std::exception_ptr cause, std::int64_t bytesNeeded, std::optional<std::string> copyPath) {
    // The versions stay 0 for this kind; its text prints the byte count instead.
    return {Kind::noRoomToMigrate, std::move(cause), 0, 0, std::move(copyPath), bytesNeeded};
}

DatabaseUpgradeFailure DatabaseUpgradeFailure::noRoomForCopy(std::exception_ptr cause,
                                                             std::int64_t bytesNeeded) {
    return {Kind::noRoomForDatabaseCopy, std::move(cause), 0, 0, std::nullopt, bytesNeeded};
}

DatabaseUpgradeFailure DatabaseUpgradeFailure::newerDatabase(int storedVersion,
                                                             int supportedVersion) {
    return {Kind::newerDatabase, nullptr, storedVersion, supportedVersion, std::nullopt, 0};
}

// Rethrows each element to reach what it wraps: A holding B holding C gives {A, B, C}. An element
// that is no wrapper, or a wrapper that holds nothing, leaves next null and ends the loop; a null
// error gives an empty chain.
std::vector<std::exception_ptr> errorChain(const std::exception_ptr& error) {
    std::vector<std::exception_ptr> chain;
    std::exception_ptr current = error;
    // A wrapper that holds itself would loop; no real chain is this deep.
    while (current && chain.size() < 64) {
        chain.push_back(current);
        std::exception_ptr next;
        try {
            std::rethrow_exception(current);
        } catch (const std::nested_exception& wrapper) {
            next = wrapper.nested_ptr();
        } catch (...) {
        }
        current = next;
    }
    return chain;
}

std::optional<DatabaseUpgradeFailure> findDatabaseUpgradeFailure(const std::exception_ptr& error) {
    for (const std::exception_ptr& element : errorChain(error)) {
        try {
            std::rethrow_exception(element);
        } catch (const DatabaseUpgradeFailure& failure) {
            // Returned as a copy, so the result does not depend on the lifetime of the exception
            // object.
            return failure;
        } catch (...) {
        }
    }
    return std::nullopt;
}

bool isDiskFullError(const std::exception_ptr& error) noexcept {
    try {
        for (const std::exception_ptr& element : errorChain(error)) {
            if (elementIsDiskFull(element)) {
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool isFtsDamageError(const std::exception_ptr& error) noexcept {
    return lowerTextContains(error, {"corrupt", "malformed", "fts"});
}

std::int64_t databaseMigrationBytesNeeded(const std::filesystem::path& path) noexcept {
    std::int64_t total = 0;
    try {
        for (const std::filesystem::path& file :
             {path, std::filesystem::path(path.string() + "-wal")}) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            // On failure file_size returns the largest uintmax_t, which must not enter the sum. A
            // 4,000,000-byte database with a 120,000-byte "-wal" gives 4,120,000; without the
            // "-wal" it gives 4,000,000.
            if (!ec) {
                total += static_cast<std::int64_t>(size);
            }
        }
    } catch (...) {
    }
    return total;
}

}  // namespace kestrova::db
