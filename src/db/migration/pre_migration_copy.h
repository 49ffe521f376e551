// The copy of the database taken before any upgrade step touches it, so that a failed or
// interrupted upgrade leaves the data as it was. It is written by "VACUUM INTO" to a partial
// file with a name of its own per attempt, checked to be a complete SQLite file, flushed, and
// only then published under its final name; the first published copy wins and later attempts
// reuse it. All of it runs on the database's worker, outside any transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::db {

class Session;

// "a.sqlite" → "a.pre_migration.sqlite"; any other path (also "a.SQLITE") gets
// ".pre_migration.sqlite" appended.
std::string preMigrationCopyPathFor(const std::string& databasePath);

// The copy path, ".partial-", the process id and a random 32-bit value in lower-case hex.
std::string preMigrationPartialPathFor(const std::string& copyPath);

// The marker beside a copy that must outlive the next successful start-up (see startup_open.h).
std::string preMigrationRetainMarkerFor(const std::string& copyPath);

// The file the connection has open as "main", or nullopt for a database without a file.
std::optional<std::string> mainDatabaseFile(Session& session);

// "VACUUM INTO ?" with the path bound.
void vacuumInto(Session& session, const std::string& path);

// Fails (std::runtime_error "<path> is not a complete SQLite database") unless the file starts
// with the 16-byte SQLite header; otherwise flushes it to stable storage. Open and read failures
// throw FileSystemError with their errno.
void verifyCopyHeader(const std::filesystem::path& file);

// Under the write lock (BEGIN IMMEDIATE): renames the partial file to the copy path unless a copy
// is there already. True when this attempt published.
bool publishPreMigrationCopy(Session& session, const std::filesystem::path& partial,
                             const std::filesystem::path& copy);

// Deletes the file when it exists; failures are logged, never thrown.
void deletePartialCopy(const std::filesystem::path& file) noexcept;

// Deletes the copy of `databasePath`, its partial leftovers and its retain marker from the
// copy's folder (files only; folders and other files stay). A failed delete throws.
void deletePreMigrationCopies(const std::string& databasePath);

struct PreMigrationCopyHooks {
    // Runs after the partial file is written, before its header is checked.
    std::function<void(const std::string& partialPath)> afterVacuum{};
};

// Makes (or reuses) the copy of the database `session` has open. nullopt for a database without
// a file. Throws DatabaseUpgradeFailure: noRoomForDatabaseCopy when the disk is full, else
// databaseCopyFailed; the partial file is gone and the database unchanged in both cases.
std::optional<std::string> makePreMigrationCopy(Session& session,
                                                const PreMigrationCopyHooks& hooks = {});

}  // namespace kestrova::db
