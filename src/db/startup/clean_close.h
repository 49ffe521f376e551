// Whether the app's last run closed the database cleanly. A clean close checkpoints the
// write-ahead file into the database and removes it, so a "-wal" with frames found after one was
// not written by the app: it was put there (a backup restored over it, another computer's copied
// in). After a crash the "-wal" is the database's own and holds the last words typed.
//
// The answer lives in a marker file beside the database, never in the database itself (whose
// pages the "-wal" in question may replace): "<main file>.closed", written atomically once every
// connection of the process has closed, and taken (read and removed) by the start-up open before
// SQLite opens the file. A run that is killed, or ends with a connection still open, leaves no
// marker. The marker names the file it was written for (size, modification time, inode), so a
// database replaced since (a restore, another tool's writes) is not judged by it, and the
// "-wal" a clean close could not remove (another process still reading at the close) by its
// header and size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::db {

// What tells one state of a file from another without reading it.
struct FileStamp {
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// A "-wal" with frames, by its header (which carries the salts that change at every reset of the
// file) and its size.
struct WalFingerprint {
    std::uintmax_t size = 0;
    std::string headerHex;
    bool operator==(const WalFingerprint&) const = default;
};

struct CleanCloseRecord {
    FileStamp database;
    std::optional<WalFingerprint> wal;  // a "-wal" with frames that the close left
    bool operator==(const CleanCloseRecord&) const = default;
};

std::string cleanCloseMarkerPathFor(const std::string& mainFile);

// Nullopt when the file cannot be looked at (missing).
std::optional<FileStamp> fileStampOf(const std::string& path);
// Nullopt when the "-wal" is missing, unreadable or holds no frame SQLite would replay.
std::optional<WalFingerprint> walFingerprintOf(const std::string& walPath);

// Text form of the marker, and back (nullopt for anything not written by formatCleanClose).
std::string formatCleanClose(const CleanCloseRecord& record);
std::optional<CleanCloseRecord> parseCleanClose(const std::string& text);

// Writes the marker for the database as it lies now (write, flush, rename, flush the folder).
// False (logged) when it could not; the next start then does not know, as after a crash.
bool writeCleanCloseMarker(const std::string& mainFile);

// Reads and removes the marker. Nullopt when there is none, it cannot be read, or it cannot be
// removed (a marker left in place would speak for a run that may still crash).
std::optional<CleanCloseRecord> takeCleanCloseMarker(const std::string& mainFile);

// The database this process's start-up open checked; only that one gets a marker at exit.
void rememberStartedDatabase(const std::string& mainFile);
// At the process's exit, once every connection has closed: the marker for the started database
// (nothing when no start-up open ran). True when one was written.
bool markStartedDatabaseClosedCleanly();

}  // namespace kestrova::db
