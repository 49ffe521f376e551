// SecretStore over the desktop keyring (libsecret, Secret Service over D-Bus). Entries are
// passwords of our own schema with the attributes "application" = "app.kestrova" and "key", in
// the default collection. The blocking libsecret calls run on a worker, never on the main loop.
#pragma once

#include "services/secure_storage/secret_store.h"

namespace kestrova::services {

class LibsecretStore final : public SecretStore {
  public:
    Task<std::optional<std::string>> read(std::string key) override;
    Task<void> write(std::string key, std::string value) override;
    Task<void> remove(std::string key) override;
    Task<void> removeAll() override;
};

}  // namespace kestrova::services
