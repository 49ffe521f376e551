// The words a user reads when a sync could not finish: what kind of trouble it was (the server
// out of reach, an answer that could not be read, the server failing), never an internal code
// or an exception's own text, which go to the log and the stored error instead.
#pragma once

#include <exception>
#include <string>

namespace kestrova::cloud_sync {

inline constexpr const char* kServerUnreachableText =
    "Can't reach the sync server. Check your internet connection; sync tries again by itself.";
inline constexpr const char* kAnswerNotUnderstoodText =
    "The sync server sent an answer this app couldn't read. Sync tries again later.";
inline constexpr const char* kServerTroubleText =
    "The sync server is having trouble right now. Sync tries again later.";
inline constexpr const char* kSyncUnfinishedText =
    "Sync couldn't finish. It tries again by itself.";
// The cloud account was found deleted from another device: the session ends here and the notes
// stay.
inline constexpr const char* kAccountDeletedText =
    "This cloud account was deleted on another device. You're signed out here; your notes stay "
    "on this device.";
// A pass whose key no longer opens the cloud copy because another device sealed it again.
inline constexpr const char* kPasswordChangedElsewhereText =
    "The encryption password was changed on another device. Enter the new password to keep "
    "syncing.";

std::string syncFailureText(const std::exception_ptr& failure);

// A failure of reaching or reading the server, the two generic failure texts included: an
// answer from the server makes such an issue stale.
bool isServerFailureMessage(const std::string& message);

}  // namespace kestrova::cloud_sync
