// The check the start-up open makes when a write-ahead file lies beside the database. SQLite
// replays any "-wal" whose checksums hold, even one that belongs to another database or to an
// older state of this one (a restore from a backup or a sync tool can leave such a file), and
// the replay then takes the notes with it. SQLite cannot tell; this check can:
//  - whenever a "-wal" with frames is found, the database and that "-wal" are first copied into
//    a folder of their own beside the database, so nothing is lost whichever way it goes;
//  - after a clean close of the app's last run (clean_close.h) a "-wal" with frames is not the
//    app's: it is moved aside, under a name the user is told, instead of being applied;
//  - otherwise (a crash, or a run that left no marker) it reads the database through the frames
//    and the file alone, on connections that can only read, and moves the "-wal" aside when the
//    frames do not continue the file, or damage it, while the file on its own is sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/startup/clean_close.h"

namespace kestrova::db {

struct WalGuardOutcome {
    enum class Kind {
        nothingToCheck,  // no "-wal", or one without a frame to replay
        sound,           // the frames continue the file and read soundly: the open applies them
        setAside,        // the frames belong elsewhere or damage the file: moved to setAsidePath
        damaged,         // the file alone is damaged too: the "-wal" stays where it was, for
                         // the app's own damage handling
        notChecked,      // the check could not run (busy, unreadable): the open goes on as before
    };
    Kind kind = Kind::nothingToCheck;
    std::string setAsidePath;  // only for setAside
    // The folder holding the database and the "-wal" as they were found; empty when no frames
    // were found or the copy could not be made.
    std::string keptCopyPath;
    bool operator==(const WalGuardOutcome&) const = default;
};

// Where the frames of a "-wal" found at start come from, as far as the last close tells.
enum class WalOrigin {
    noFrames,          // nothing to replay (no file, zero length, header only, stale frames)
    unknown,           // the last run crashed, left no marker, or the file changed since
    leftAtCleanClose,  // the very "-wal" a clean close could not remove
    notTheApps,        // frames after a clean close that did not leave them
};

// What the read-only look through the frames found; asked only for an unknown origin or a
// "-wal" left at a clean close.
enum class ReplayCheck {
    continuesTheFile,  // sound, every table kept, no older schema, the same identity
    otherFrames,       // not this file's frames, or frames that damage it; the file alone is sound
    fileDamaged,       // the file alone is damaged too
    unreadable,        // busy, unreadable: nothing could be judged
};

// `lastClose`: the marker taken at this start; `database`: the file's stamp now; `frames`: how
// many frames SQLite would replay; `wal`: the "-wal"'s fingerprint now.
WalOrigin walOriginOf(const std::optional<CleanCloseRecord>& lastClose,
                      const std::optional<FileStamp>& database, std::int64_t frames,
                      const std::optional<WalFingerprint>& wal);
bool walNeedsReplayCheck(WalOrigin origin);
// `check` is read only when walNeedsReplayCheck(origin).
WalGuardOutcome::Kind decideWal(WalOrigin origin, ReplayCheck check);

// What becomes of a "-wal" that is set aside: "<main file>-wal.not-applied-<UTC stamp>" in the
// same folder, with "-2", "-3", ... when that name is taken.
std::string walSetAsidePathFor(const std::string& mainFile, const std::string& utcStamp);

// The folder that keeps the database and its "-wal" as found: "<main file>.kept-<UTC stamp>"
// beside it ("-2", ... when taken), holding both under their own names.
std::string keptCopyPathFor(const std::string& mainFile, const std::string& utcStamp);
inline constexpr int kKeptCopiesLimit = 3;
// Copies the file and its "-wal" into a new kept folder (made under a partial name, published by
// a rename) and lets go of all but the newest kKeptCopiesLimit. Nullopt (logged) when there is
// no room or the copy failed; nothing partial is left.
std::optional<std::string> keepDatabaseAndWalAside(const std::string& mainFile,
                                                   const std::string& utcStamp);

// Runs before the first open of `mainFile` by any connection of the process (the start-up
// open): no other connection may have it open, since the check may move its "-wal" and "-shm".
// Takes the clean-close marker. The frames are applied when they may be this file's own (no
// clean close since, or the "-wal" that close left) and the file read through them is sound,
// keeps every table of the file alone, has no older user_version and, with `identitySql` (one
// text answer, e.g. the device id), the same answer where the file alone has one. Never throws;
// a failure to check is notChecked.
WalGuardOutcome guardAgainstForeignWal(const std::string& mainFile,
                                       const std::string& identitySql = {});

}  // namespace kestrova::db
