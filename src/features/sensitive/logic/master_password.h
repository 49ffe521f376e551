// The master password a PIN needs first: a PIN is reset with the encryption password of cloud
// sync, so a device without one gets one before its first PIN. The ports reach the cloud
// account's services; the app connects them (without them the device counts as offline).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::sensitive {

enum class MasterPasswordMode { checking, create, existing, offline };

struct MasterPasswordResult {
    MasterPasswordMode mode = MasterPasswordMode::create;
    std::string password;
    // The sheet stored it already (through `savePassword`).
    bool stored = false;
};

struct MasterPasswordPorts {
    std::function<Task<bool>()> hasPassword;
    std::function<Task<void>(std::string)> savePassword;
    std::function<bool()> isSignedIn = [] { return false; };
    // Whether the account keeps rows in the cloud; none when the backend could not be asked (no
    // client, no network, an error answer, an expired session).
    std::function<Task<std::optional<bool>>()> cloudHoldsRows;
    // Whether `password` opens what the account keeps (its salt, and a row decrypted with the
    // derived key). Throws when the backend could not be asked.
    std::function<Task<bool>(std::string)> opensCloudRows;
    std::function<void()> raiseSyncSetup = [] {};
};

// create when signed out or the cloud holds no rows, existing when it holds some, offline when
// the backend could not be asked: a device must not invent a new password for an account that
// already keeps encrypted notes.
Task<MasterPasswordMode> findMasterPasswordMode(MasterPasswordPorts ports);

// The refusal of a submitted form, or none: the encryption-password rule, then (creating) the
// two entries must match.
std::optional<std::string> masterPasswordFormError(MasterPasswordMode mode,
                                                   const std::string& password,
                                                   const std::string& confirmation);

inline constexpr const char* kWrongExistingPassword =
    "That password doesn't open the notes in your cloud. Check it and try again.";
inline constexpr const char* kPasswordNotStored =
    "Couldn't store the password on this device. Unlock your keyring and press Continue again.";
inline constexpr const char* kExistingPasswordUnchecked =
    "Couldn't check the password with your account. Connect to the internet and try again.";

}  // namespace kestrova::sensitive
