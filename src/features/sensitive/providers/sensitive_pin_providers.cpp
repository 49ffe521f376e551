/*
 * Wires the PIN feature together from one environment. The environment supplies secret storage,
 * key derivation, the password reader and the clock; the store provider builds the PIN store from
 * it, and the ports provider builds the password functions over the same secret storage. The gate
 * override then puts that PIN store behind the vault's PIN checks.
 */
#include "features/sensitive/providers/sensitive_pin_providers.h"

#include "notes/sensitive/sensitive_providers.h"
#include "services/encryption/encryption_password_service.h"
#include "services/secure_storage/libsecret_store.h"

namespace kestrova::sensitive {

namespace {

// Forwards the vault's two questions to the store unchanged, so tries made through the gate share
// the store's queue and throttle. The shared pointer keeps the store alive as long as the gate.
class StorePinGate final : public SensitivePinGate {
  public:
    explicit StorePinGate(std::shared_ptr<SensitivePinStore> store) : store_(std::move(store)) {}
    Task<bool> isPinSet() override { return store_->isPinSet(); }
    Task<PinCheckResult> check(std::string pin) override { return store_->check(std::move(pin)); }

  private:
    std::shared_ptr<SensitivePinStore> store_;
};

}  // namespace

const Provider<SensitivePinEnvironment> sensitivePinEnvironmentProvider(
    [](Ref&) {
        SensitivePinEnvironment environment;
        environment.secrets = std::make_shared<services::LibsecretStore>();
        environment.keyDerivation = std::make_shared<services::KeyDerivationService>();
        auto passwords = std::make_shared<services::EncryptionPasswordService>(
            environment.secrets, environment.keyDerivation);
        // The closure owns the password service, which would otherwise end with this function.
        environment.readEncryptionPassword = [passwords] { return passwords->getPassword(); };
        return environment;
    },
    {.name = "sensitivePinEnvironmentProvider"});

const Provider<std::shared_ptr<SensitivePinStore>> sensitivePinStoreProvider(
    [](Ref& ref) {
        const SensitivePinEnvironment& environment = ref.watch(sensitivePinEnvironmentProvider);
        SensitivePinStoreOptions options;
        options.secrets = std::make_shared<KeychainSensitiveSecrets>(
            std::make_shared<services::SecureStorageService>(environment.secrets));
        options.keyDerivation = environment.keyDerivation
                                    ? environment.keyDerivation
                                    : std::make_shared<services::KeyDerivationService>();
        options.readEncryptionPassword = environment.readEncryptionPassword;
        // An environment with an empty clock leaves the store's default in place; copying the
        // empty function would make the first call of it throw.
        if (environment.clock) {
            options.clock = environment.clock;
        }
        return std::make_shared<SensitivePinStore>(std::move(options));
    },
    {.name = "sensitivePinStoreProvider"});

const FutureProvider<bool> sensitivePinSetProvider(
    [](Ref ref) -> Task<bool> {
        // The local pointer holds the store in this coroutine until the reading is over, since the
        // reading works on the store's members.
        auto store = ref.read(sensitivePinStoreProvider);
        auto reading = store->isPinSet();
        co_return co_await std::move(reading);
    },
    {.name = "sensitivePinSetProvider"});

const Provider<std::shared_ptr<SensitivePorts>> sensitivePortsProvider(
    [](Ref& ref) {
        auto ports = std::make_shared<SensitivePorts>();
        // The ports use the environment's secret storage, so a password saved through them lands
        // where the environment's default reader looks. The key derivation falls back to a new
        // service, as it does for the store.
        const SensitivePinEnvironment environment = ref.read(sensitivePinEnvironmentProvider);
        auto passwords = std::make_shared<services::EncryptionPasswordService>(
            environment.secrets, environment.keyDerivation
                                     ? environment.keyDerivation
                                     : std::make_shared<services::KeyDerivationService>());
        ports->masterPassword.hasPassword = [passwords] { return passwords->hasPassword(); };
        ports->masterPassword.savePassword = [passwords](std::string password) {
            return passwords->savePassword(std::move(password));
        };
        return ports;
    },
    {.name = "sensitivePortsProvider"});

std::shared_ptr<SensitivePinGate> pinGateOver(std::shared_ptr<SensitivePinStore> store) {
    return std::make_shared<StorePinGate>(std::move(store));
}

ProviderOverride sensitivePinGateOverride() {
    return sensitivePinGateProvider.overrideWith(
        [](Ref& ref) { return pinGateOver(ref.read(sensitivePinStoreProvider)); });
}

}  // namespace kestrova::sensitive
