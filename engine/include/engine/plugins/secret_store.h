// The desktop's secret store: text values under text keys, kept across restarts in the user's
// keyring. Every answer arrives on the main loop. A missing key is not an error: `read` answers
// none. Values are never written to any log.
#pragma once

#include "engine/plugins/platform_types.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kestrova::platform {

class SecretStore {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.secret_store";

    using StatusCallback = std::function<void(PlatformStatus)>;
    using ReadCallback = std::function<void(PlatformResult<std::optional<std::string>>)>;
    using ContainsCallback = std::function<void(PlatformResult<bool>)>;
    using ReadAllCallback = std::function<void(PlatformResult<std::map<std::string, std::string>>)>;

    virtual ~SecretStore() = default;

    // Keys must not be empty (error "invalid_argument"). Platform failures have the code
    // "platform" with the keyring's message, and "duplicate_item" when the keyring reports that
    // an item already exists.
    virtual void read(std::string key, ReadCallback callback) = 0;
    // Stores the value, replacing an older one under the same key.
    virtual void write(std::string key, std::string value, StatusCallback callback) = 0;
    // Removes the key; removing a key that is absent succeeds.
    virtual void deleteKey(std::string key, StatusCallback callback) = 0;
    virtual void containsKey(std::string key, ContainsCallback callback) = 0;
    // Every key and value this application holds.
    virtual void readAll(ReadAllCallback callback) = 0;
    // Removes every entry this application holds, and nothing else of the keyring.
    virtual void deleteAll(StatusCallback callback) = 0;
};

}  // namespace kestrova::platform
