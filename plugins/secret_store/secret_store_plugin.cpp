/*
 * Provides the keyring-backed store to the registrar under the SecretStore interface, using the
 * default schema name.
 */
#include "secret_store/secret_store_plugin.h"

#include "secret_store/keyring_secret_store.h"

void kestrova_secret_store_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::SecretStore>(
        std::make_shared<kestrova::platform::plugin::KeyringSecretStore>());
}
