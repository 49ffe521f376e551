// The PIN holders of the app-wide container: where the store keeps its records and finds the
// encryption password, the store itself, whether a PIN is set, and the gate through which the
// vault checks the PIN. Tests replace sensitivePinEnvironmentProvider with an in-memory store.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/providers.h"
#include "features/sensitive/logic/master_password.h"
#include "features/sensitive/services/sensitive_pin_store.h"
#include "services/encryption/key_derivation_service.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::sensitive {

struct SensitivePinEnvironment {
    std::shared_ptr<services::SecretStore> secrets;
    std::shared_ptr<services::KeyDerivationService> keyDerivation;
    std::function<Task<std::optional<std::string>>()> readEncryptionPassword;
    // The time the throttle and the prompts' countdowns go by.
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};

// The desktop keyring, a key-derivation worker of its own, and the encryption password that
// cloud sync keeps in the same keyring.
extern const Provider<SensitivePinEnvironment> sensitivePinEnvironmentProvider;
extern const Provider<std::shared_ptr<SensitivePinStore>> sensitivePinStoreProvider;
extern const FutureProvider<bool> sensitivePinSetProvider;

// What the sensitive-notes flows reach outside this feature. The app fills in the cloud
// account's services after it has built them; until then the device holds no password it can
// save and counts as offline when signed in.
struct SensitivePorts {
    MasterPasswordPorts masterPassword;
    // The app's toast over the whole window (the marking's follow-ups outlive the marking view).
    std::function<void(const std::string&)> toast = [](const std::string&) {};
};
extern const Provider<std::shared_ptr<SensitivePorts>> sensitivePortsProvider;

// The vault's view of the store; the app puts it in place of the default "no PIN".
std::shared_ptr<SensitivePinGate> pinGateOver(std::shared_ptr<SensitivePinStore> store);
ProviderOverride sensitivePinGateOverride();

}  // namespace kestrova::sensitive
