// The closed family of outcomes of a failed schema upgrade that the start-up failure screen
// understands, and the tests that classify an error as one of them. The open reports errors
// raised on the database's worker either as they are or wrapped (std::nested_exception); the
// "error chain" is the error followed by what each wrapper holds, and every test here walks it.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::db {

class DatabaseUpgradeFailure : public std::runtime_error {
  public:
    enum class Kind {
        // An upgrade step failed for a reason other than a full disk.
        databaseMigrationFailed,
        // The pre-migration copy failed for a reason other than a full disk.
        databaseCopyFailed,
        // An upgrade step failed because the disk is full.
        noRoomToMigrate,
        // The pre-migration copy failed because the disk is full.
        noRoomForDatabaseCopy,
        // The file was written by a newer build (user_version above ours). It is left exactly as
        // it is: upgrading it "down" would lose whatever the newer schema holds.
        newerDatabase,
    };

    static DatabaseUpgradeFailure migrationFailed(std::exception_ptr cause, int fromVersion,
                                                  int toVersion,
                                                  std::optional<std::string> copyPath);
    static DatabaseUpgradeFailure copyFailed(std::exception_ptr cause);
    static DatabaseUpgradeFailure noRoomToMigrate(std::exception_ptr cause,
                                                  std::int64_t bytesNeeded,
                                                  std::optional<std::string> copyPath);
    static DatabaseUpgradeFailure noRoomForCopy(std::exception_ptr cause, std::int64_t bytesNeeded);
    static DatabaseUpgradeFailure newerDatabase(int storedVersion, int supportedVersion);

    Kind kind() const noexcept { return kind_; }
    // The error that made the upgrade fail (null only for newerDatabase).
    const std::exception_ptr& cause() const noexcept { return cause_; }
    int fromVersion() const noexcept { return fromVersion_; }
    int toVersion() const noexcept { return toVersion_; }
    const std::optional<std::string>& copyPath() const noexcept { return copyPath_; }
    std::int64_t bytesNeeded() const noexcept { return bytesNeeded_; }

    // what() is the text form used in logs, e.g. "DatabaseMigrationFailed: schema 91 → 92
    // (copy: /x/kestrova_db.pre_migration.sqlite): <cause>".

  private:
    DatabaseUpgradeFailure(Kind kind, std::exception_ptr cause, int fromVersion, int toVersion,
                           std::optional<std::string> copyPath, std::int64_t bytesNeeded);

    Kind kind_;
    std::exception_ptr cause_;
    int fromVersion_;
    int toVersion_;
    std::optional<std::string> copyPath_;
    std::int64_t bytesNeeded_;
};

// The error followed by the errors its wrappers hold (std::nested_exception), outermost first.
std::vector<std::exception_ptr> errorChain(const std::exception_ptr& error);

// The first upgrade failure of the chain, or nullopt.
std::optional<DatabaseUpgradeFailure> findDatabaseUpgradeFailure(const std::exception_ptr& error);

// True when an element of the chain is an SQLite error whose primary code is SQLITE_FULL, or a
// file-system error (FileSystemError, std::system_error, std::filesystem errors) or an SQLite
// error whose errno is ENOSPC. Never throws.
bool isDiskFullError(const std::exception_ptr& error) noexcept;

// True when the error's text, lower-cased, contains "corrupt", "malformed" or "fts". Broad on
// purpose: a needless rebuild of the full-text index costs little, a missed one fails the
// upgrade. Never throws.
bool isFtsDamageError(const std::exception_ptr& error) noexcept;

// The size of `path` plus the size of `path` + "-wal"; a file that cannot be measured counts 0.
std::int64_t databaseMigrationBytesNeeded(const std::filesystem::path& path) noexcept;

}  // namespace kestrova::db
