// The one-time move of a database that earlier versions kept in the user's documents folder
// into the application-support folder, and the file names it moves.
#pragma once

#include <filesystem>

namespace kestrova::db {

inline constexpr const char* kDatabaseFileName = "kestrova_db.sqlite";

// Moves "kestrova_db.sqlite" with its "-wal" and "-shm" files (in that order, the main file
// last) from the documents folder into `supportDirectory`, when the documents folder differs,
// holds the database and the target does not. Nothing moves when the documents folder cannot be
// found. A failed move is logged and rethrown (FileSystemError); files already moved stay moved.
// A rename across file systems becomes copy, fsync and unlink.
void moveLegacyDatabaseFile(const std::filesystem::path& supportDirectory);

// Moves one file: rename, or on EXDEV a copy that is synced before the source is unlinked.
// Throws FileSystemError with errno.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kestrova::db
