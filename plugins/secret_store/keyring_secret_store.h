// The secret store over the desktop keyring (the Secret Service, through libsecret). Every entry
// is an item of the schema "app.kestrova.Secret" whose attribute "key" names it; its secret is
// the value. Operations use libsecret's asynchronous calls, started on the main loop.
#pragma once

#include "engine/plugins/secret_store.h"

#include <memory>
#include <string>

namespace kestrova::platform::plugin {

class KeyringSecretStore final : public SecretStore {
  public:
    static constexpr const char* kSchemaName = "app.kestrova.Secret";
    static constexpr const char* kKeyAttribute = "key";

    // `schemaName` is only for tests that need a store of their own beside the app's.
    explicit KeyringSecretStore(const std::string& schemaName = kSchemaName);

    void read(std::string key, ReadCallback callback) override;
    void write(std::string key, std::string value, StatusCallback callback) override;
    void deleteKey(std::string key, StatusCallback callback) override;
    void containsKey(std::string key, ContainsCallback callback) override;
    void readAll(ReadAllCallback callback) override;
    void deleteAll(StatusCallback callback) override;

    struct Schema;  // the libsecret schema, shared with the calls in flight

  private:
    std::shared_ptr<Schema> schema_;
};

}  // namespace kestrova::platform::plugin
