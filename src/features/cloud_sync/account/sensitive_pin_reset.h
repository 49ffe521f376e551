// Removing another account's notes from this device takes the sensitive-notes PIN with them: the
// PIN and its retry throttle live in the secret store under these keys.
#pragma once

#include <memory>

#include "core/async/task.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::cloud_account {

inline constexpr const char* kSensitivePinKey = "sensitive_pin_v1";
inline constexpr const char* kSensitivePinThrottleKey = "sensitive_pin_throttle_v1";

// Deletes the PIN and its throttle; a store that fails on one key still gets the other removed,
// and the first failure is thrown afterwards.
Task<void> clearSensitivePin(std::shared_ptr<services::SecretStore> secrets);

}  // namespace kestrova::cloud_account
