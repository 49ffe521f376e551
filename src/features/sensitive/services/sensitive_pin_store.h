// SensitivePinStore: the six-digit PIN that guards the showing of sensitive notes, kept on this
// device only as a salted Argon2id hash in the secret store, with a throttle that locks further
// tries for growing periods after five misses. Its operations run one at a time in arrival
// order: a check reads, counts and writes the throttle, and two of those must never interleave.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "features/sensitive/services/sensitive_secrets.h"
#include "notes/sensitive/sensitive_vault.h"
#include "services/encryption/key_derivation_service.h"

namespace kestrova::sensitive {

inline constexpr const char* kPinRecordKey = "sensitive_pin_v1";
inline constexpr const char* kPinThrottleKey = "sensitive_pin_throttle_v1";

using PinCheck = PinCheckResult;

struct PinHashParams {
    int memorySize = 1024;  // KiB
    int iterations = 2;
    int parallelism = 1;
};

// The throttle record: misses since the last success, set or removal, and the lock-out end.
struct PinThrottle {
    int failures = 0;
    std::optional<DateTime> lockedUntil;
};

enum class PinResetResult { reset, wrongPassword, noPasswordOnDevice };

struct SensitivePinStoreOptions {
    std::shared_ptr<SensitiveSecrets> secrets;
    // The encryption password this device holds, or none.
    std::function<Task<std::optional<std::string>>()> readEncryptionPassword;
    std::shared_ptr<services::KeyDerivationService> keyDerivation;
    PinHashParams params{};
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};

class SensitivePinStore {
  public:
    explicit SensitivePinStore(SensitivePinStoreOptions options);

    Task<bool> isPinSet();
    Task<PinCheck> check(std::string pin);
    // Throws PinArgumentError ("newPin", "must be six digits") for anything but six digits.
    Task<PinCheck> setPin(std::string newPin, std::optional<std::string> currentPin = std::nullopt);
    Task<std::optional<DateTime>> lockedUntil();
    Task<PinResetResult> resetWithPassword(std::string password);
    Task<void> clear();
    DateTime now() const { return options_.clock(); }

  private:
    struct Turn;
    // Waits for the operations before this one; the turn ends when the returned guard goes.
    Task<std::shared_ptr<Turn>> takeTurn();

    Task<PinCheck> checkUnqueued(std::string pin);
    // The lock-out end as it counts now; an end beyond the longest lock-out is written back
    // bounded.
    Task<std::optional<DateTime>> boundLockout(PinThrottle throttle, DateTime now);
    Task<void> clearUnqueued();

    SensitivePinStoreOptions options_;
    std::shared_ptr<Completer<void>> tail_;
};

// The argument error setPin raises: the argument's name and what is wrong with it.
class PinArgumentError : public std::invalid_argument {
  public:
    PinArgumentError(std::string name, std::string message)
        : std::invalid_argument("Invalid argument (" + name + "): " + message),
          name_(std::move(name)),
          message_(std::move(message)) {}
    const std::string& name() const noexcept { return name_; }
    const std::string& message() const noexcept { return message_; }

  private:
    std::string name_;
    std::string message_;
};

}  // namespace kestrova::sensitive
