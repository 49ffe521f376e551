// One process writes a profile's files, however it was started: the first start holds an
// exclusive lock on "<application-support folder>/.lock" for its whole life (the lock goes with
// the process, also when it is killed). The session bus hands a later start over to the running
// instance only on the same bus; this lock also catches a start on another bus or none.
#pragma once

#include <string>

namespace kestrova::launcher {

inline constexpr const char* kProfileLockFileName = ".lock";

// The application-support folder the application library uses: $XDG_DATA_HOME/app.kestrova
// (a relative XDG_DATA_HOME is ignored, as the XDG rules say), else ~/.local/share/app.kestrova.
std::string profileDirectory();

enum class ProfileLock {
    taken,          // this process holds it now (or already did)
    heldElsewhere,  // another process holds it
    unavailable,    // the lock file cannot be made (a read-only or missing home): not checked
};

// Tries once, without waiting. Once taken, the lock is held until the process ends; a later call
// for the same folder answers `taken` again. `detail` receives the reason of `unavailable`.
ProfileLock takeProfileLock(const std::string& folder, std::string* detail = nullptr);

// The process id the holder wrote into the lock file; 0 when there is none to read.
long profileLockHolder(const std::string& folder);

}  // namespace kestrova::launcher
