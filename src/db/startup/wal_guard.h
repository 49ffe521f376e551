// The check the start-up open makes when a write-ahead file lies beside the database. SQLite
// replays any "-wal" whose checksums hold, even one that belongs to another database (a restore
// from a backup or a sync tool can leave such a file), and the replay then takes the notes with
// it. SQLite cannot tell; this check can: it reads the database through the frames and the file
// alone, on connections that can only read (so nothing is written while it looks), and when the
// frames do not continue the file, or damage it, while the file on its own is sound, it moves
// the "-wal" aside, under a name the user is told, instead of letting the open apply it.
#pragma once

#include <string>

namespace kestrova::db {

struct WalGuardOutcome {
    enum class Kind {
        nothingToCheck,  // no "-wal", or one without a single frame: nothing would be replayed
        sound,           // the frames continue the file and read soundly: the open applies them
        setAside,        // the frames belong elsewhere or damage the file: moved to setAsidePath
        damaged,         // the file alone is damaged too: the "-wal" stays where it was, for
                         // the app's own damage handling
        notChecked,      // the check could not run (busy, unreadable): the open goes on as before
    };
    Kind kind = Kind::nothingToCheck;
    std::string setAsidePath;  // only for setAside
    bool operator==(const WalGuardOutcome&) const = default;
};

// What becomes of a "-wal" that is set aside: "<main file>-wal.not-applied-<UTC stamp>" in the
// same folder, with "-2", "-3", ... when that name is taken.
std::string walSetAsidePathFor(const std::string& mainFile, const std::string& utcStamp);

// Runs before the first open of `mainFile` by any connection of the process (the start-up
// open): no other connection may have it open, since the check may move its "-wal" and "-shm".
// The frames are applied when the file read through them is sound, keeps every table of the file
// alone, has no older user_version and, with `identitySql` (one text answer, e.g. the device id),
// the same answer where the file alone has one. Never throws; a failure to check is notChecked.
WalGuardOutcome guardAgainstForeignWal(const std::string& mainFile,
                                       const std::string& identitySql = {});

}  // namespace kestrova::db
